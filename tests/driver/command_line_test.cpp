// The two passes over the arguments, the name test, the sort orders of the
// file list and the list file.
#include "driver/command_line.h"

#include <cstring>

#include "driver_fixture.h"

namespace rova::testing {
namespace {

using CommandLineTest = DriverTest;

TEST_F(CommandLineTest, FirstPassTakesScriptAndBatchSwitches) {
    struct Row {
        std::vector<std::string> args;
        int level;
        const char* script;
        int batch;
    } rows[] = {
        {{"-l", "A.SCR"}, 1, "A.SCR", 0},
        {{"-L", "B.SCR", "x.log"}, 2, "B.SCR", 0},
        {{"-l", "A.SCR", "-L", "B.SCR"}, 3, "B.SCR", 0},  // the later file is the one loaded
        {{"-o"}, 0, "", 1},
        {{"-O", "-P"}, 0, "", 2},
        {{"-a", "-o"}, 0, "", 0},                         // "-o" is the value of -a
        {{"-l"}, 0, "", 0},                               // no value: as if absent
        {{"-lx", "-o1"}, 0, "", 0},                       // not two characters: file names
    };
    for (const Row& r : rows) {
        run_options_reset();
        Args args(r.args);
        command_line_first_pass(args.argc(), args.argv());
        EXPECT_EQ(run_options.script_level, r.level) << r.args[0];
        EXPECT_STREQ(run_options.script_path, r.script) << r.args[0];
        EXPECT_EQ(run_options.batch_mode, r.batch) << r.args[0];
    }
}

TEST_F(CommandLineTest, SecondPassSwitchesOverrideTheConfiguration) {
    struct Row {
        std::vector<std::string> args;
        int start_mode_before;
        int start_mode;
        int tracking;  // read_tracking_mode after the pass (2 before)
        int flags;
        int files;
    } rows[] = {
        {{"-C"}, 1, 5, 2, 0, 0},  // bit 0 of "起" is kept
        {{"-c"}, 1, 7, 2, 0, 0},
        {{"-C"}, 0, 4, 2, 0, 0},
        {{"-c", "a", "b"}, 2, 6, 2, 0, 2},
        {{"-X"}, 1, 8, 0, 0, 0},  // joined files keep no read state
        {{"-x", "-C"}, 0, 4, 2, 0, 0},  // the last switch wins
        {{"-M", "-m"}, 0, 0, 2, 3, 0},
        {{"-l", "s", "-L", "t", "log"}, 0, 0, 2, 0, 1},  // values are not file names
        {{"-Z", "-o", "-p", "f"}, 0, 0, 2, 0, 1},
    };
    for (const Row& r : rows) {
        settings_reset();
        run_options_reset();
        settings.start_mode = static_cast<int16_t>(r.start_mode_before);
        settings.read_tracking_mode = 2;
        Args args(r.args);
        command_line_second_pass(args.argc(), args.argv());
        SCOPED_TRACE(r.args[0]);
        EXPECT_EQ(settings.start_mode, r.start_mode);
        EXPECT_EQ(settings.read_tracking_mode, r.tracking);
        EXPECT_EQ(run_options.option_flags, r.flags);
        EXPECT_EQ(driver_state.file_arg_count, r.files);
    }

    Args args{"-t", "-J", "1234", "-D", "x:\\LOGS", "-a", "LIST.TXT"};
    command_line_second_pass(args.argc(), args.argv());
    EXPECT_EQ(settings.title_split, 1);
    EXPECT_EQ(run_options.start_msg_no, 1234);
    EXPECT_EQ(settings.log_drive, 'X' - 'A');
    EXPECT_STREQ(settings.log_dir, "\\LOGS");
    EXPECT_TRUE(run_options.has_list_path);
    EXPECT_STREQ(run_options.list_path, "LIST.TXT");

    driver_state.saved_drive = 2;
    Args rel{"-d", "logs/old"};
    command_line_second_pass(rel.argc(), rel.argv());
    EXPECT_EQ(settings.log_drive, 2);
    EXPECT_STREQ(settings.log_dir, "logs/old");
}

TEST_F(CommandLineTest, ValueSwitchAsLastArgumentIsAbsent) {
    run_options.start_msg_no = 0;
    Args j{"a.log", "-J"};
    command_line_second_pass(j.argc(), j.argv());
    EXPECT_EQ(run_options.start_msg_no, 0);
    EXPECT_EQ(driver_state.file_arg_count, 1);
    Args a{"-a"};
    command_line_second_pass(a.argc(), a.argv());
    EXPECT_FALSE(run_options.has_list_path);
    Args d{"-D"};
    std::strcpy(settings.log_dir, "KEEP");
    command_line_second_pass(d.argc(), d.argv());
    EXPECT_STREQ(settings.log_dir, "KEEP");
}

// The name stays as given: it is what the file is opened by. A name typed
// the DOS way still finds its file when no file has it exactly.
TEST_F(CommandLineTest, CheckLogNameKeepsTheNameAndClassifies) {
    file("data.log", "x");
    file("twin.log", "x");
    file("TWIN.LOG", "");
    file("empty.log", "");
    fs::create_directories(dir_ / "sub.log");
    struct Row {
        std::string name;
        int result;
    } rows[] = {
        {path("data.log"), 1},
        {path("Data.Log"), 1},  // found through the case-insensitive lookup
        {path("twin.log"), 1},  // beside TWIN.LOG, each is its own file
        {path("TWIN.LOG"), -1},
        {path("empty.log"), -1},
        {path("sub.log"), 0},
        {path("none.log"), 0},
        {path("*.log"), 0},     // wildcards are not expanded
        {"", 0},
        {std::string(200, 'a'), 0},  // longer than any path the run can hold
    };
    for (Row& r : rows) EXPECT_EQ(check_log_name(r.name.c_str()), r.result) << r.name;
}

TEST_F(CommandLineTest, CompareLogNamesCountsAPairAsOneCode) {
    struct Row {
        const char* a;
        const char* b;
        int sign;
    } rows[] = {
        {"A.LOG", "B.LOG", -1},
        {"A.LOG", "A.LOG", 0},
        {"A", "A.LOG", -1},
        {"\xb1.LOG", "\x83\x41.LOG", -1},  // half-width ｱ (B1h) before ア (8341h), unlike a byte compare
        {"\x83\x41", "\x83\x42", -1},
        {"Z", "\x83\x41", -1},
    };
    for (const Row& r : rows) {
        int c = compare_log_names(r.a, r.b);
        EXPECT_EQ((c > 0) - (c < 0), r.sign) << r.a << " " << r.b;
        int d = compare_log_names(r.b, r.a);
        EXPECT_EQ((d > 0) - (d < 0), -r.sign) << r.b << " " << r.a;
    }
}

TEST_F(CommandLineTest, SortModesWithEqualNamesAndEqualTimes) {
    // Arrival order 1..5; 1 and 3 share a name, 2 and 5 share name and time.
    const std::vector<std::pair<std::string, int64_t>> files = {
        {"d1/b.log", 300}, {"d1/a.log", 100}, {"d2/b.log", 100}, {"d1/c.log", 200}, {"d3/a.log", 100}};
    for (auto& [name, t] : files) file(name, "x", 1600000000 + t);
    const std::vector<std::vector<std::string>> expected = {
        {"d1/b.log", "d1/a.log", "d2/b.log", "d1/c.log", "d3/a.log"},  // 0: as given
        {"d1/a.log", "d3/a.log", "d1/b.log", "d2/b.log", "d1/c.log"},  // 1: names up, ties as given
        {"d1/c.log", "d2/b.log", "d1/b.log", "d3/a.log", "d1/a.log"},  // 2: names down, ties reversed
        {"d1/a.log", "d3/a.log", "d2/b.log", "d1/c.log", "d1/b.log"},  // 3: oldest first
        {"d1/b.log", "d1/c.log", "d2/b.log", "d3/a.log", "d1/a.log"},  // 4: newest first
    };
    for (int mode = 0; mode <= 4; ++mode) {
        log_files_reset();
        settings.file_list_sort_mode = static_cast<int16_t>(mode);
        for (auto& f : files) {
            std::string p = path(f.first);
            ASSERT_EQ(check_log_name(p.c_str()), 1);
            ASSERT_EQ(add_log_file(p.c_str()), 0);
        }
        EXPECT_EQ(move_log_list(), 5);
        EXPECT_EQ(log_file_list.head, nullptr);
        EXPECT_EQ(list_names(), expected[mode]) << "mode " << mode;
    }
}

TEST_F(CommandLineTest, AddLogFileResults) {
    file("e.log", "");
    EXPECT_EQ(add_log_file(path("none.log").c_str()), -2);
    EXPECT_EQ(add_log_file(path("e.log").c_str()), -3);
    file("d.log");
    heap_set_limit(heap_in_use() + 8);
    EXPECT_EQ(add_log_file(path("d.log").c_str()), -1);
    heap_set_limit(0);
    EXPECT_EQ(log_file_list.count, 0);
}

TEST_F(CommandLineTest, FileArguments) {
    file("a.log");
    file("b.log");
    file("empty.log", "");
    fs::create_directories(dir_ / "dir.log");

    // One name: it is the current log, found or not.
    {
        Args args{"-m", path("a.log")};
        command_line_second_pass(args.argc(), args.argv());
        EXPECT_EQ(build_file_list(args.argc(), args.argv()), FileListResult::ready);
        EXPECT_EQ(log_files.file_count, 1);
        EXPECT_FALSE(driver_state.no_file_named);
        EXPECT_EQ(std::string(log_files.current_log), path("a.log"));
        EXPECT_STREQ(log_files.current_base, "a.log");
    }
    for (const char* name : {"none.log", "dir.log", "*.LOG"}) {
        log_files_reset();
        Args args{path(name)};
        command_line_second_pass(args.argc(), args.argv());
        EXPECT_EQ(build_file_list(args.argc(), args.argv()), FileListResult::ready);
        EXPECT_TRUE(driver_state.no_file_named) << name;  // the prompt opens, filled with the name
        EXPECT_EQ(std::string(log_files.current_log), path(name));
    }
    {
        log_files_reset();
        Args args{path("empty.log")};  // loaded, and then reported as having no data
        command_line_second_pass(args.argc(), args.argv());
        build_file_list(args.argc(), args.argv());
        EXPECT_FALSE(driver_state.no_file_named);
    }
    {
        log_files_reset();
        Args args{"-C"};
        command_line_second_pass(args.argc(), args.argv());
        EXPECT_EQ(build_file_list(args.argc(), args.argv()), FileListResult::ready);
        EXPECT_TRUE(driver_state.no_file_named);
        EXPECT_EQ(log_files.file_count, 1);
    }
    // Several names: missing files, directories and empty files are left out.
    {
        log_files_reset();
        Args args{path("none.log"), path("b.log"), path("empty.log"), path("dir.log"), path("a.log")};
        command_line_second_pass(args.argc(), args.argv());
        EXPECT_EQ(build_file_list(args.argc(), args.argv()), FileListResult::ready);
        EXPECT_EQ(list_names(), (std::vector<std::string>{"b.log", "a.log"}));
    }
    {
        log_files_reset();
        ::testing::internal::CaptureStdout();
        run_options.batch_mode = 1;
        Args args{path("none.log"), path("empty.log")};
        command_line_second_pass(args.argc(), args.argv());
        EXPECT_EQ(build_file_list(args.argc(), args.argv()), FileListResult::prompt);
        EXPECT_EQ(::testing::internal::GetCapturedStdout(), "\n\x1b[31m指定ﾌｧｲﾙがありません。\x1b[0m\n");
        EXPECT_TRUE(driver_state.no_file_named);
        EXPECT_STREQ(log_files.current_log, "");
        EXPECT_EQ(log_files.file_count, 1);
    }
}

TEST_F(CommandLineTest, ListFile) {
    run_options.batch_mode = 1;  // errors on standard output
    file("a.log");
    file("b.log");
    file("c.log");
    file("empty.log", "");
    const std::string list = file("list.txt",
                                  path("a.log") + " a comment after a blank\r\n" +
                                      path("none.log") + "\r\n" +
                                      path("empty.log") + "\r\n" +
                                      std::string(1024, 'x') + path("c.log") + "\r\n" +  // too long: passed over whole
                                      "\r\n" + path("b.log") + "\r\n");
    {
        // With -a the list file alone decides, whatever the arguments say.
        Args args{path("c.log"), "-a", list, path("c.log")};
        command_line_second_pass(args.argc(), args.argv());
        EXPECT_EQ(build_file_list(args.argc(), args.argv()), FileListResult::ready);
        EXPECT_EQ(list_names(), (std::vector<std::string>{"a.log", "b.log"}));
        EXPECT_FALSE(driver_state.no_file_named);
    }
    struct Row {
        std::string list_text;  // empty: no such list file
        const char* message;
    } rows[] = {
        {"", "\n\x1b[31m指定ﾌｧｲﾙﾘｽﾄがｵｰﾌﾟﾝできません。\x1b[0m\n"},
        {path("none.log") + "\r\n\r\n" + path("empty.log") + "\r\n", "\n\x1b[31m指定ﾌｧｲﾙがありません。\x1b[0m\n"},
    };
    for (const Row& r : rows) {
        log_files_reset();
        run_options_reset();
        run_options.batch_mode = 1;
        std::string lp = r.list_text.empty() ? path("missing.txt") : file("bad.txt", r.list_text);
        Args args{"-A", lp};
        command_line_second_pass(args.argc(), args.argv());
        ::testing::internal::CaptureStdout();
        EXPECT_EQ(build_file_list(args.argc(), args.argv()), FileListResult::end);
        EXPECT_EQ(::testing::internal::GetCapturedStdout(), r.message);
        EXPECT_EQ(log_files.file_count, 0);
    }
}

TEST_F(CommandLineTest, The257thFileIsIgnored) {
    std::string text;
    for (int i = 0; i < kMaxLogFiles + 1; ++i) text += file("f" + std::to_string(1000 + i) + ".log") + "\n";
    Args args{"-a", file("many.txt", text)};
    command_line_second_pass(args.argc(), args.argv());
    ASSERT_EQ(build_file_list(args.argc(), args.argv()), FileListResult::ready);
    EXPECT_EQ(log_files.file_count, kMaxLogFiles);
    EXPECT_EQ(list_names().back(), "f1255.log");

    // The same limit for file arguments.
    log_files_reset();
    std::vector<std::string> v;
    for (int i = 0; i < kMaxLogFiles + 1; ++i) v.push_back(path("f" + std::to_string(1000 + i) + ".log"));
    Args many(v);
    command_line_second_pass(many.argc(), many.argv());
    ASSERT_EQ(build_file_list(many.argc(), many.argv()), FileListResult::ready);
    EXPECT_EQ(log_files.file_count, kMaxLogFiles);
    EXPECT_EQ(list_names().front(), "f1000.log");
}

}  // namespace
}  // namespace rova::testing
