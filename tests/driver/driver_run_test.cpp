// Runs of the program without a screen: --dump-titles, batch runs through the
// file loop, and what becomes of a log after it was organized.
#include "driver/driver_run.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "config/config_file.h"
#include "config/version.h"
#include "driver/grep.h"
#include "driver/long_options.h"
#include "driver_fixture.h"
#include "platform/encoding.h"
#include "platform/files.h"
#include "platform/heap.h"
#include "platform/hooks.h"
#include "platform/text_codec.h"
#include "reader/log_file.h"
#include "reader/read_driver.h"
#include "reader/reader_state.h"
#include "reader/recognizers.h"
#include "reader/title_append.h"
#include "store/title_store.h"

namespace rova::testing {
namespace {

// A stand-in for the recognizers: "MSG text" is a forum message, "MSG! text"
// one that is read; "ID xxx" sets the author ID of the lines after it.
int test_items() {
    const char* line = reader.line_buf;
    if (std::strncmp(line, "ID ", 3) == 0) {
        std::memset(reader.cur_id, 0, sizeof reader.cur_id);
        for (int i = 0; i < 8 && line[3 + i] && line[3 + i] != '\n'; ++i) reader.cur_id[i] = line[3 + i];
        return kItemNone;
    }
    const bool read = std::strncmp(line, "MSG! ", 5) == 0;
    if (!read && std::strncmp(line, "MSG ", 4) != 0) return kItemNone;
    std::string text = line + (read ? 5 : 4);
    if (!text.empty() && text.back() == '\n') text.pop_back();
    reader.cur_start = reader.line_start;  // the title begins with this line
    reader.cur_line = reader.line_index;
    if (title_append_item(title_kind::forum_message, text.c_str()) != 0) return kItemFailed;
    if (read) title_store.last_title->flags |= title_flag::read;
    return kItemAppended;
}

class DriverRunTest : public DriverTest {
protected:
    void SetUp() override {
        DriverTest::SetUp();
        recognizers.item_line = test_items;
        config_ = path("rova.cfg");
        write_config("");
    }
    // ROVA.CFG beside the program path the tests give (dir/rova): a version
    // line and the settings given, written in UTF-8 here and stored in
    // Shift-JIS as the file is.
    void write_config(const std::string& settings_utf8) {
        std::string text = utf8_to_sjis(";1.80\r\n" + settings_utf8);
        std::ofstream(config_, std::ios::binary) << text;
    }
    int run(std::vector<std::string> args, std::string* out = nullptr, std::string* err = nullptr) {
        args.insert(args.begin(), path("rova"));
        std::vector<char*> ptrs;
        for (auto& s : args) ptrs.push_back(s.data());
        ptrs.push_back(nullptr);
        ::testing::internal::CaptureStdout();
        ::testing::internal::CaptureStderr();
        int rc = run_with_long_options(static_cast<int>(args.size()), ptrs.data(), handlers_);
        std::string o = ::testing::internal::GetCapturedStdout();
        std::string e = ::testing::internal::GetCapturedStderr();
        if (out) *out = o;
        if (err) *err = e;
        return rc;
    }
    std::string config_;
    LogHandlers handlers_ = kProgramHandlers;
};

std::vector<std::vector<std::string>> split_dump(const std::string& out) {
    std::vector<std::vector<std::string>> rows;
    std::stringstream lines(out);
    std::string line;
    while (std::getline(lines, line)) {
        std::vector<std::string> f;
        std::size_t i = 0;
        for (;;) {
            std::size_t t = line.find('\t', i);
            f.push_back(line.substr(i, t == std::string::npos ? std::string::npos : t - i));
            if (t == std::string::npos) break;
            i = t + 1;
        }
        rows.push_back(f);
    }
    return rows;
}

TEST_F(DriverRunTest, DumpTitlesPrintsEveryRecordInStoreOrder) {
    const std::string log = file("a.log", utf8_to_sjis("top line\r\nMSG first\r\nID ABCD1234\r\nMSG! 二番目の発言\r\n"));
    std::string out, err;
    ASSERT_EQ(run({"--dump-titles", log}, &out, &err), 0) << err;
    auto rows = split_dump(out);
    ASSERT_EQ(rows.size(), 3u) << out;
    for (auto& r : rows) ASSERT_EQ(r.size(), 11u);
    // number kind flags line_no start_pos end_pos id msg_no ref_no room text
    EXPECT_EQ(rows[0], (std::vector<std::string>{"1", "4", "0000", "2", "10", "34", "ID", "0", "0", "0", "first"}));
    EXPECT_EQ(rows[1], (std::vector<std::string>{"2", "4", "0010", "4", "34", "53", "ABCD1234", "0", "0", "0",
                                                 "二番目の発言"}));
    EXPECT_EQ(rows[2][1], "255");  // the end-of-data record closes the store
    EXPECT_EQ(rows[2][4], "53");
    EXPECT_NE(rows[2][10].find("データの終わり"), std::string::npos);
    EXPECT_EQ(err, "");
}

TEST_F(DriverRunTest, DumpTitlesReportsLogsThatCannotBeRead) {
    const std::string good = file("good.log", "MSG one\r\n");
    fs::create_directories(dir_ / "dir.log");
    ASSERT_EQ(::mkfifo(path("fifo.log").c_str(), 0600), 0);
    ::alarm(20);  // opening the FIFO would wait for a writer
    struct Row {
        std::vector<std::string> logs;
        int rc;
        std::size_t records;
        std::vector<std::string> named;  // messages on stderr (letters in any case)
    } rows[] = {
        {{path("none.log")}, 1, 0, {"NONE.LOGﾌｧｲﾙがｵｰﾌﾟﾝできません。"}},
        {{path("dir.log")}, 1, 0, {"DIR.LOGﾌｧｲﾙがｵｰﾌﾟﾝできません。"}},
        // the good one is still dumped
        {{path("none.log"), good}, 1, 2, {"none.logﾌｧｲﾙがｵｰﾌﾟﾝできません。"}},
        {{good, path("dir.log"), good}, 1, 4, {"dir.logﾌｧｲﾙがｵｰﾌﾟﾝできません。"}},
        {{good}, 0, 2, {}},
        {{path("fifo.log")}, 1, 0, {"fifo.logは通常のﾌｧｲﾙではありません。"}},
        {{good, path("fifo.log")}, 1, 2, {"fifo.logは通常のﾌｧｲﾙではありません。"}},
    };
    for (const Row& r : rows) {
        std::vector<std::string> args{"--dump-titles"};
        args.insert(args.end(), r.logs.begin(), r.logs.end());
        std::string out, err;
        EXPECT_EQ(run(args, &out, &err), r.rc) << r.logs[0];
        EXPECT_EQ(split_dump(out).size(), r.records) << r.logs[0];
        for (const std::string& n : r.named) {
            EXPECT_NE(upper(err).find(upper(n)), std::string::npos) << err;
        }
        if (r.named.empty()) {
            EXPECT_EQ(err, "");
        }
    }
    // Standard output stays clean for the records: a missing ROVA.CFG is
    // reported on standard error.
    fs::remove(config_);
    std::string out, err;
    EXPECT_EQ(run({"--dump-titles", good}, &out, &err), 0);
    EXPECT_EQ(split_dump(out).size(), 2u);
    EXPECT_NE(err.find("ROVA.CFGﾌｧｲﾙが見つかりません。"), std::string::npos);
    ::alarm(0);
}

// A load that stopped before the end of its log prints what it holds, says
// why on standard error and ends with the exit code of its reason.
TEST_F(DriverRunTest, DumpTitlesSaysWhenALoadStoppedEarly) {
    std::string many;
    for (int i = 0; i < kTitleLimit + 5; ++i) many += "MSG t" + std::to_string(i) + "\r\n";
    const std::string big = file("big.log", many);
    std::string some;
    for (int i = 0; i < 3000; ++i) some += "MSG m" + std::to_string(i) + "\r\n";
    const std::string log = file("some.log", some);
    struct Case {
        const char* name;
        std::string log;
        std::size_t heap;  // bytes above what is in use, 0: no limit
        int rc;
        const char* said;
    } cases[] = {
        {"the title limit", big, 0, kExitTitleLimit, "big.logﾌｧｲﾙはﾀｲﾄﾙが多すぎて途中までしか読めません。"},
        {"memory", log, 60000, kExitNoMemory, "メモリ獲得に失敗"},
        {"a whole load", log, 0, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.heap) heap_set_limit(heap_in_use() + c.heap);
        std::string out, err;
        EXPECT_EQ(run({"--dump-titles", c.log}, &out, &err), c.rc);
        heap_set_limit(0);
        if (c.said[0]) {
            EXPECT_NE(err.find(c.said), std::string::npos) << err;
            EXPECT_GT(split_dump(out).size(), 1u);  // what was read is printed
        } else {
            EXPECT_EQ(err, "");
        }
    }
    // A log cut shorter while it was read (another program truncated it).
    log_files_set_current(log.c_str());
    log_files.file_count = 1;
    ASSERT_EQ(log_open_file(1), 0);
    ASSERT_EQ(title_memory_setup(), 0);
    reader_reset();
    const long before = ui_errors_reported;
    read_titles(kTitleLimit, kReadSilent);
    EXPECT_EQ(load_stop_reason(before), 0);
    fs::resize_file(log, 100);
    EXPECT_EQ(load_stop_reason(before), kExitLogShrank);
    log_close();
    title_free_all();
    release_titles();
}

TEST_F(DriverRunTest, HelpVersionAndUnknownLongOptions) {
    std::string out, err;
    EXPECT_EQ(run({"--version"}, &out), 0);
    // The version of the screen's banner, "ＲＯＶＡ(V...)".
    const std::string banner = sjis_to_utf8(kProgramBanner);
    const std::size_t v = banner.find("(V");
    ASSERT_NE(v, std::string::npos) << banner;
    EXPECT_EQ(out, "ROVA " + banner.substr(v + 2, banner.find(')', v) - v - 2) + "\n");
    EXPECT_EQ(out, "ROVA 4.61H\n");
    EXPECT_EQ(run({"-m", "--help", "x.log"}, &out), 0);
    for (const char* s : {"-a", "-D", "-J", "-X", "-M", "--dump-titles", "--grep", "--log-encoding", "--output-encoding"})
        EXPECT_NE(out.find(s), std::string::npos) << s;
    EXPECT_EQ(run({"--frobnicate"}, &out, &err), 2);
    EXPECT_NE(err.find("--frobnicate"), std::string::npos);
    EXPECT_EQ(out, "");
}

// The organizer's view of a batch run: which log, which kind, in which
// directory.
struct OrganizeCall {
    std::string log;
    int kind;
    std::string cwd;
};
std::vector<OrganizeCall> g_calls;
int g_organize_result = 0;
int record_organize(int kind) {
    g_calls.push_back({log_files.current_log, kind, dos_current_dir()});
    return g_organize_result;
}

TEST_F(DriverRunTest, BatchRunOrganizesEveryFileInItsLogDirectory) {
    const std::string a = file("in/a.log", "MSG a\r\n"), b = file("in/b.log", "MSG b\r\n");
    const std::string out_dir = path("classes");
    handlers_.organize = record_organize;
    g_calls.clear();
    g_organize_result = 0;
    const std::string start = dos_current_dir();
    std::string out;
    EXPECT_EQ(run({"-p", "-D", out_dir, a, b}, &out), 0);
    ASSERT_EQ(g_calls.size(), 2u);
    EXPECT_EQ(g_calls[0].log, a);
    EXPECT_EQ(g_calls[1].log, b);
    EXPECT_EQ(g_calls[0].kind, 1);
    EXPECT_EQ(g_calls[0].cwd, dos_full_path(out_dir.c_str()));  // made when missing
    EXPECT_EQ(dos_current_dir(), start);
    EXPECT_NE(out.find(a + "ﾌｧｲﾙのﾛｸﾞを読み込み処理中です。\n"), std::string::npos);
    EXPECT_TRUE(fs::exists(a));  // "ﾊﾞｯﾁ" 0 keeps the logs
}

// A log named in UTF-8: the batch run's lines and its errors on standard
// error give the name as it is on disk, not its bytes read as Shift-JIS.
TEST_F(DriverRunTest, BatchRunNamesAUtf8NamedLogAsItIs) {
    const std::string a = file("in/五月.log", "MSG a\r\n");
    handlers_.organize = record_organize;
    g_calls.clear();
    g_organize_result = 0;
    std::string out, err;
    EXPECT_EQ(run({"-p", "-D", path("classes"), a}, &out, &err), 0);
    EXPECT_NE(out.find(a + "ﾌｧｲﾙのﾛｸﾞを読み込み処理中です。\n"), std::string::npos) << out;
    file("blocker", "a file, not a directory");
    write_config("ﾊﾞｯﾁ=1\r\n");
    EXPECT_EQ(run({"-o", "-D", path("blocker/分類"), a}, &out, &err), kExitNotDisposed);
    EXPECT_NE(err.find(path("blocker/分類")), std::string::npos) << err;
}

TEST_F(DriverRunTest, BatchRunSkipsFilesWithoutTitlesAndEndsAfterTheLast) {
    const std::string a = file("a.log", "no titles here\r\n"), b = file("b.log", "MSG b\r\n");
    const std::string c = file("c.log", "nothing\r\n");
    handlers_.organize = record_organize;
    g_calls.clear();
    std::string out;
    EXPECT_EQ(run({"-o", a, b, c}, &out), 0);
    ASSERT_EQ(g_calls.size(), 1u);
    EXPECT_EQ(g_calls[0].log, b);
    EXPECT_EQ(g_calls[0].kind, 0);
    std::size_t first = out.find("ﾛｸﾞﾃﾞｰﾀがありません。");
    ASSERT_NE(first, std::string::npos);
    EXPECT_NE(out.find("ﾛｸﾞﾃﾞｰﾀがありません。", first + 1), std::string::npos);  // a and c

    // A single log that is a directory: the open fails and the run ends.
    fs::create_directories(dir_ / "d.log");
    g_calls.clear();
    EXPECT_EQ(run({"-o", path("d.log")}, &out), 0);
    EXPECT_TRUE(g_calls.empty());
    EXPECT_NE(out.find("\x1b[31md.logﾌｧｲﾙがｵｰﾌﾟﾝできません。(ディレクトリです)\x1b[0m"), std::string::npos) << out;
}

// A log directory that cannot be made or entered: nothing is organized
// into the current directory in its place, the log is kept (whatever ﾊﾞｯﾁ
// says), the run says why on standard error and ends with its own code.
TEST_F(DriverRunTest, ALogDirectoryThatCannotBeEnteredKeepsTheLog) {
    const std::string log = file("e/a.log", "MSG e\r\n");
    file("blocker", "a file, not a directory");
    write_config("ﾊﾞｯﾁ=1\r\n");
    handlers_.organize = record_organize;
    g_calls.clear();
    g_organize_result = 0;
    std::string out, err;
    EXPECT_EQ(run({"-o", "-D", path("blocker/classes"), log}, &out, &err), kExitNotDisposed);
    EXPECT_TRUE(g_calls.empty());
    EXPECT_TRUE(fs::exists(log));
    EXPECT_NE(err.find(path("blocker/classes")), std::string::npos) << err;
}

TEST_F(DriverRunTest, DisposalAfterOrganizing) {
    struct Row {
        const char* config;
        const char* log;              // relative to dir_
        std::vector<std::string> exist;
        std::vector<std::string> gone;
    } rows[] = {
        {"ﾊﾞｯﾁ=0\r\n", "k/a.log", {"k/a.log"}, {}},
        {"ﾊﾞｯﾁ=1\r\n", "d/a.log", {}, {"d/a.log"}},
        {"ﾊﾞｯﾁ=2\r\n", "s/a.log", {"s/A.SAV"}, {"s/a.log"}},
        // a '.' in a directory name is not the extension
        {"ﾊﾞｯﾁ=2\r\nｻﾌ\r\n1=OLD\r\n2=NIF\r\n", "x.dir/a.b.log", {"x.dir/A.OLD"}, {"x.dir/a.b.log"}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.log);
        const std::string log = file(r.log, "MSG one\r\n");
        write_config(r.config);
        handlers_.organize = record_organize;
        g_organize_result = 0;
        EXPECT_EQ(run({"-o", log}), 0);
        for (auto& e : r.exist) EXPECT_TRUE(dos_stat(path(e).c_str(), nullptr)) << e;
        for (auto& g : r.gone) EXPECT_FALSE(fs::exists(path(g))) << g;
    }
    // An old backup of the same name (as DOS named it) is replaced; the new
    // one has the log's own name.
    {
        const std::string log = file("r/a.log", "MSG new\r\n");
        file("r/A.SAV", "old backup");
        write_config("ﾊﾞｯﾁ=2\r\n");
        EXPECT_EQ(run({"-o", log}), 0);
        EXPECT_EQ(read_file(path("r/a.SAV")), "MSG new\r\n");
        EXPECT_FALSE(fs::exists(path("r/A.SAV")));
    }
    // With a backup directory the log is copied there, then removed.
    {
        const std::string log = file("b/a.log", "MSG b\r\n");
        fs::create_directories(dir_ / "backup");
        write_config("バ=" + path("backup") + "/\r\nﾊﾞｯﾁ=2\r\n");
        EXPECT_EQ(run({"-o", log}), 0);
        EXPECT_EQ(read_file(path("backup/a.log")), "MSG b\r\n");
        EXPECT_FALSE(fs::exists(log));
    }
    // A backup directory that is missing is made.
    {
        const std::string log = file("m/a.log", "MSG m\r\n");
        write_config("バ=" + path("new/backups") + "/\r\nﾊﾞｯﾁ=2\r\n");
        EXPECT_EQ(run({"-o", log}), 0);
        EXPECT_EQ(read_file(path("new/backups/a.log")), "MSG m\r\n");
        EXPECT_FALSE(fs::exists(log));
    }
    // A backup that cannot be made keeps the log, says so on standard
    // error and gives the run its own exit code.
    {
        const std::string log = file("c/a.log", "MSG c\r\n");
        file("blocker", "a file, not a directory");
        write_config("バ=" + path("blocker") + "/\r\nﾊﾞｯﾁ=2\r\n");
        std::string out, err;
        EXPECT_EQ(run({"-o", log}, &out, &err), kExitNotDisposed);
        EXPECT_TRUE(fs::exists(log));
        EXPECT_NE(err.find("rova: " + path("blocker") + "/a.logﾌｧｲﾙの書き込みに失敗"), std::string::npos) << err;
    }
    // A failed organization disposes of nothing.
    {
        const std::string log = file("f/a.log", "MSG f\r\n");
        write_config("ﾊﾞｯﾁ=1\r\n");
        g_organize_result = -1;
        EXPECT_EQ(run({"-o", log}), 0);
        EXPECT_TRUE(fs::exists(log));
        g_organize_result = 0;
    }
}

// "lower.log" beside "LOWER.LOG": the one named is organized and disposed
// of, its case twin is left alone.
TEST_F(DriverRunTest, BatchRunOrganizesAndDeletesTheFileNamedNotItsCaseTwin) {
    const std::string lower = file("t/lower.log", "MSG lower\r\n");
    const std::string upper_twin = file("t/LOWER.LOG", "MSG upper\r\n");
    write_config("ﾊﾞｯﾁ=1\r\n");
    handlers_.organize = record_organize;
    g_calls.clear();
    g_organize_result = 0;
    EXPECT_EQ(run({"-o", lower}), 0);
    ASSERT_EQ(g_calls.size(), 1u);
    EXPECT_EQ(g_calls[0].log, lower);
    EXPECT_FALSE(fs::exists(lower));
    EXPECT_EQ(read_file(upper_twin), "MSG upper\r\n");
}

// Which encoding a log is read in: the switch, else ROVA_LOG_ENCODING, else
// ROVA.CFG's 文字コード, else what the log shows. The log is EUC-JP: read as
// anything else its title is not 日本語.
TEST_F(DriverRunTest, LogEncodingFromSwitchEnvironmentConfigOrDetection) {
    const std::string log = file("e.log", sjis_to_text(TextEncoding::euc_jp, utf8_to_sjis("MSG 日本語\r\n")));
    const char* old_env = env_get("ROVA_LOG_ENCODING");
    const std::optional<std::string> saved = old_env ? std::optional<std::string>(old_env) : std::nullopt;
    const struct {
        const char* name;
        const char* switch_arg;  // nullptr: none
        const char* env;
        const char* cfg;
        bool read_as_euc;
    } cases[] = {
        {"detected", nullptr, nullptr, "", true},
        {"ROVA.CFG", nullptr, nullptr, "文字コード=sjis\r\n", false},
        {"ROVA.CFG auto", nullptr, nullptr, "文字コード=auto\r\n", true},
        {"environment over ROVA.CFG", nullptr, "euc-jp", "文字コード=sjis\r\n", true},
        {"switch over both", "--log-encoding=sjis", "euc-jp", "文字コード=euc-jp\r\n", false},
        {"switch auto over both", "--log-encoding=auto", "sjis", "文字コード=sjis\r\n", true},
        {"switch, value apart", "--log-encoding", "sjis", "", true},  // followed by euc-jp
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        env_set("ROVA_LOG_ENCODING", c.env);
        write_config(c.cfg);
        std::vector<std::string> args{"--dump-titles"};
        if (c.switch_arg) args.push_back(c.switch_arg);
        if (c.switch_arg && std::strcmp(c.switch_arg, "--log-encoding") == 0) args.push_back("euc-jp");
        args.push_back(log);
        std::string out, err;
        ASSERT_EQ(run(args, &out, &err), 0) << err;
        const auto rows = split_dump(out);
        ASSERT_EQ(rows.size(), 2u) << out;
        EXPECT_EQ(rows[0][10] == "日本語", c.read_as_euc) << rows[0][10];
        EXPECT_EQ(err, "");
        EXPECT_EQ(log_forced_encoding(), std::nullopt) << "the run leaves nothing forced behind";
    }
    env_set("ROVA_LOG_ENCODING", saved ? saved->c_str() : nullptr);
}

TEST_F(DriverRunTest, BadEncodingValuesAreSaid) {
    const std::string log = file("a.log", "MSG one\r\n");
    std::string out, err;
    EXPECT_EQ(run({"--log-encoding=latin1", "--dump-titles", log}, &out, &err), 2);
    EXPECT_NE(err.find("--log-encoding=latin1"), std::string::npos) << err;
    EXPECT_EQ(run({"--output-encoding=ucs2", "--dump-titles", log}, &out, &err), 2);
    EXPECT_NE(err.find("--output-encoding=ucs2"), std::string::npos) << err;
    EXPECT_EQ(run({"--dump-titles", log, "--output-encoding"}, &out, &err), 2);
    EXPECT_NE(err.find("needs a value"), std::string::npos) << err;
    // In ROVA.CFG: said, and the run goes on as without the line.
    write_config("文字コード=latin1\r\n出力文字コード=ucs2\r\n");
    EXPECT_EQ(run({"--dump-titles", log}, &out, &err), 0);
    EXPECT_NE(err.find("文字コード=latin1"), std::string::npos) << err;
    EXPECT_NE(err.find("出力文字コード=ucs2"), std::string::npos) << err;
    EXPECT_EQ(split_dump(out).size(), 2u) << out;
}

// A log that cannot be read is said in one way by --dump-titles and --grep,
// with the reason.
TEST_F(DriverRunTest, UnreadableLogsSaidInTheSameWordsWithTheReason) {
    fs::create_directories(dir_ / "dir.log");
    ASSERT_EQ(::mkfifo(path("fifo.log").c_str(), 0600), 0);
    const std::string locked = file("locked.log", "MSG x\r\n");
    ::chmod(locked.c_str(), 0);
    const struct {
        std::string name;
        std::string words;
    } cases[] = {
        {path("none.log"), "ﾌｧｲﾙがｵｰﾌﾟﾝできません。 (not found)"},
        {path("dir.log"), "ﾌｧｲﾙがｵｰﾌﾟﾝできません。 (a directory)"},
        {path("fifo.log"), "は通常のﾌｧｲﾙではありません。 (not a regular file)"},
        {locked, "ﾌｧｲﾙがｵｰﾌﾟﾝできません。 (permission denied)"},
    };
    ::alarm(20);  // opening the FIFO would wait for a writer
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.name == locked && ::geteuid() == 0) continue;  // root reads it all the same
        const std::string line = "rova: " + c.name + c.words + "\n";
        EXPECT_EQ(unreadable_line(c.name.c_str()), line);
        std::string out, err;
        EXPECT_EQ(run({"--dump-titles", c.name}, &out, &err), 1);
        EXPECT_EQ(err, line);
        std::vector<std::string> g{"--grep", "x", c.name};
        std::vector<char*> argv{g[0].data(), g[1].data(), g[2].data(), nullptr};
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(grep_main(3, argv.data()), 2);
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), line);
    }
    ::alarm(0);
}

}  // namespace
}  // namespace rova::testing
