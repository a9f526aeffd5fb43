// User commands: their macros, the temporary file, the menu, the key wait
// and the change watch, run through the real command processor.
#include <gtest/gtest.h>

#include "config/script_file.h"
#include "output/posts_install.h"
#include "output/user_commands.h"
#include "output_fixture.h"

namespace rova {
namespace {

class UserCommandTest : public OutputScreen {
protected:
    void SetUp() override {
        OutputScreen::SetUp();
        posts_install();
        watch_result_ = 0;
        watch_calls_ = 0;
        list_actions.check_log_changed = [] {
            ++watch_calls_;
            return watch_result_;
        };
    }
    // A forum header and two messages; the first has numbers and an ID.
    void open_forum() {
        open_log("H FORUM\r\nT title 1\r\nbody 1\r\nT title 2\r\nbody 2\r\n");
        group_ = title_store.first_title;
        std::memcpy(title_info(group_)->id, "FORUMXYZ", 8);
        TitleInfo* t = title_info(record(2));
        t->msg_no = 42;
        t->ref_no = 7;
        std::memcpy(t->id, "SYS00001", 8);
    }
    void TearDown() override {
        script_work = nullptr;
        script_records = nullptr;
        OutputScreen::TearDown();
    }
    static void command(int i, const std::string& text) {
        set_text(settings.user_commands[i], sizeof settings.user_commands[i], text);
    }
    std::string build(const std::string& text, TitleRecord* title, int offset = 1, const char* temp = "/t/F.@_@") {
        command(0, text);
        return build_user_command(0, title, temp, offset, false);
    }

    static inline int watch_result_ = 0;
    static inline int watch_calls_ = 0;
    TitleRecord* group_ = nullptr;
};

TEST_F(UserCommandTest, MacrosForTheTitleTheLogAndTheDefaultFiles) {
    open_forum();
    group_->kind = title_kind::room_header;
    title_info(group_)->room = 13;
    set_text(settings.post_file, sizeof settings.post_file, "my post.txt");
    set_text(settings.cut_default_file, sizeof settings.cut_default_file, "CUT.TXT");
    set_text(settings.title_list_default_file, sizeof settings.title_list_default_file, "T.LST");
    TitleRecord* t = record(2);
    struct Case {
        std::string tmpl;
        std::string out;
        int offset = 1;
    } cases[] = {
        {"cmd $T", "cmd title 1"},
        {"$c/$C/$r/$R/$i", "42/00042/7/00006/SYS00001"},
        // The area: its ID, the short form of room headers, room code (a
        // shell word), room number in two forms; "$I" only for HP rooms.
        {"$F/$A/$B/$m/$b/[$I]", "FORUMXYZ/FORUYZ/'~3'/13/D/[]"},
        {"$l", "2"},
        {"$l", "6", 5},  // the content view's first shown line
        {"$X $x $f", "TEST.LOG TEST " + path("TEST.LOG")},
        {"$h $k $t", "'my post.txt' CUT.TXT T.LST"},
        {"cat $p $P", "cat /t/F.@_@ /t/F.@_@"},
        {"$$ $q $d$H$K.", "$ q ."},
        {"$(3)$F $(2,3)$F $(0)$F", "FOR ORU )FORUMXYZ"},
        {"%% && @@ ## ~~ #1x", "% & @ # ~ 1x"},  // no script: a lone prefix is dropped
        {"make &&&& cp a ~~/b", "make && cp a ~/b"},
    };
    for (const Case& c : cases) EXPECT_EQ(build(c.tmpl, t, c.offset), c.out) << c.tmpl;
    // Without a title the title macros give nothing; the log's stay.
    EXPECT_EQ(build("[$T$c$F$l]$X", nullptr), "[]TEST.LOG");
    // The menu preview shows the temporary file macros.
    EXPECT_EQ(build("cat $p $P", t, 1, nullptr), "cat $p $P");
}

TEST_F(UserCommandTest, HostileLogTextRunsOnlyTheIntendedCommand) {
    const std::string title = "x;touch P1 `touch P2` $(touch P3) \"q' |touch P4 &touch P5 \x83|touch P6 \\";
    open_bytes("H FORUM\r\nT " + title + "\r\nbody\r\n");
    std::memcpy(title_info(title_store.first_title)->id, "A;B`C|D", 7);
    // The capture variables of a script are log text as well.
    ScriptWork work{};
    ScriptRecord records[kScriptRecordRoom] = {};
    script_work = &work;
    script_records = records;
    records[0] = {title_kind::forum_message, 0, 0, "T {*80}", ""};
    command(0, "printf '%%s\\n' \"$T\" $F \"#0\" > '" + path("OUT") + "'$K");
    ASSERT_LT(std::strlen(settings.user_commands[0]), 80u);  // the template fits its 80 bytes
    EXPECT_EQ(user_command_action(record(2), 1, 0), 0);
    for (const char* p : {"P1", "P2", "P3", "P4", "P5", "P6"}) EXPECT_FALSE(exists(path(p))) << p;
    const std::string safe = "x touch P1  touch P2    touch P3   q   touch P4  touch P5   touch P6  ";
    EXPECT_EQ(read(path("OUT")), safe + "\nA\nB\nC\nD\nT " + safe + "\n");
}

TEST_F(UserCommandTest, CaptureVariablePrefixes) {
    open_log("H FORUM\r\nT   42 ab   :xyz\r\nbody\r\n");
    ScriptWork work{};
    ScriptRecord records[kScriptRecordRoom] = {};
    script_work = &work;
    script_records = records;
    records[0] = {title_kind::forum_message, 0, 0, "T {####} {?????}:{*80}", ""};
    ASSERT_EQ(extract_script_variables(record(2)), 1);
    EXPECT_EQ(build("[#1][%1][@1][&2][#2][~3][#Z][##]", record(2)), "[  42][0042][42][ab   ][ab][xyz][#Z][#]");
}

TEST_F(UserCommandTest, TemporaryFileWithTheSelectedTitles) {
    open_forum();
    set_text(settings.copy_header, sizeof settings.copy_header, "== $t");
    set_text(settings.copy_footer, sizeof settings.copy_footer, "-- end");
    select(2);
    select(3);
    command(0, "cp $p '" + path("COPY") + "'$H$K");
    EXPECT_EQ(user_command_action(record(2), 1, 0), 1);  // a file was made, the log unchanged
    EXPECT_EQ(read(path("COPY")), "== title 1\r\nT title 1\r\nbody 1\r\nT title 2\r\nbody 2\r\n-- end\r\n");
    EXPECT_FALSE(exists(path("FORUMXYZ.@_@")));  // removed after the command
    EXPECT_EQ(title_store.selected_count, 0);
    // Without "$H" the titles alone; the log form names the file after the log.
    command(0, "cp $P '" + path("COPY2") + "'$K");
    EXPECT_EQ(user_command_action(record(3), 1, 0), 1);
    EXPECT_EQ(read(path("COPY2")), "T title 2\r\nbody 2\r\n");
    EXPECT_FALSE(flag(3, title_flag::selected));
    // Nothing to write (the end of the list): nothing runs.
    command(0, "touch '" + path("RAN") + "' $p$K");
    EXPECT_EQ(user_command_action(title_store.last_title, 1, 0), 0);
    EXPECT_FALSE(exists(path("RAN")));
}

TEST_F(UserCommandTest, TemporaryFileNameStaysInTheTemporaryDirectory) {
    open_forum();
    const struct {
        const char* id;
        std::string name;
    } cases[] = {{"FORUMXYZ", "FORUMXYZ"}, {"../ETC", "..ETC"}, {"..", "ROVA"}, {"", "ROVA"}};
    for (const auto& c : cases) {
        char* id = title_info(group_)->id;
        std::memset(id, 0, 8);
        std::memcpy(id, c.id, std::strlen(c.id));
        EXPECT_EQ(user_command_temp_name(record(2), false), dir_ + "/" + c.name + ".@_@") << c.id;
    }
    EXPECT_EQ(user_command_temp_name(record(2), true), dir_ + "/TEST.@_@");
    EXPECT_EQ(user_command_temp_name(nullptr, false), dir_ + "/ROVA.@_@");
}

TEST_F(UserCommandTest, MenuChoosesByKeyAndEscapeRunsNothing) {
    open_forum();
    command(0, "echo $T $p");
    command(10, "touch '" + path("B-RAN") + "'$K");
    std::vector<std::string> shown;
    con.action([&] {
        for (int r = 2; r <= 4; ++r) shown.push_back(row(r));
    });
    con.text("2");  // no command there: cannot be chosen
    con.text("b");
    EXPECT_EQ(user_command_action(record(2), 0, 0), 0);
    EXPECT_TRUE(exists(path("B-RAN")));
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_NE(shown[0].find("起動ｺﾏﾝﾄﾞを選択してください"), std::string::npos) << shown[0];
    EXPECT_NE(shown[1].find(" 1 : echo title 1 $p"), std::string::npos) << shown[1];
    con.key(TermKey::esc);
    EXPECT_EQ(user_command_action(record(2), 0, 0), 0);
    EXPECT_EQ(watch_calls_, 1);  // only the command that ran is followed by the watch
}

TEST_F(UserCommandTest, ConfirmationEditsTheCommand) {
    open_forum();
    command(0, "touch '" + path("D1") + "'$d$K");
    std::string shown;
    con.action([&] { shown = message_row(); });
    con.key(TermKey::esc);
    EXPECT_EQ(user_command_action(record(2), 1, 0), 1);  // the command became empty
    EXPECT_FALSE(exists(path("D1")));
    EXPECT_EQ(shown, "コマンド = touch '" + path("D1") + "'");
    // Edited: the last character replaced before Return.
    con.key(TermKey::backspace);
    con.key(TermKey::backspace);
    con.text("2'");
    con.key(TermKey::enter);
    EXPECT_EQ(user_command_action(record(2), 1, 0), 0);
    EXPECT_TRUE(exists(path("D2")));
    EXPECT_FALSE(exists(path("D1")));
}

TEST_F(UserCommandTest, KeyWaitAfterTheCommand) {
    open_forum();
    const char* wait = "何かｷｰを押してください";
    struct Case {
        const char* tmpl;
        bool waits;
    } cases[] = {{"true", true}, {"true$K", false}, {"exit 3$K", true}};
    for (const Case& c : cases) {
        con.clear_output();
        command(0, c.tmpl);
        if (c.waits) con.text("x");
        EXPECT_EQ(user_command_action(record(2), 1, 0), 0) << c.tmpl;
        EXPECT_EQ(con.stdout_text().find(wait) != std::string::npos, c.waits) << c.tmpl;
        EXPECT_TRUE(con.script_done()) << c.tmpl;
        EXPECT_TRUE(con.active());
    }
    // An empty template runs nothing and asks nothing.
    EXPECT_EQ(user_command_action(record(2), 2, 0), 0);
    EXPECT_EQ(watch_calls_, 3);
}

TEST_F(UserCommandTest, ChangeWatchEndsTheList) {
    open_forum();
    command(0, "true$K");
    bind('u', 0x21);  // user command 1
    const struct {
        int watch;
        int list;
    } cases[] = {{-1, kListReload}, {-2, kListDeleted}};
    for (const auto& c : cases) {
        watch_result_ = c.watch;
        con.text("u");
        EXPECT_EQ(title_list_run(0), c.list);
    }
    // Unchanged: the list goes on.
    watch_result_ = 0;
    con.text("u");
    quit_keys();
    EXPECT_EQ(title_list_run(0), kListQuit);
    EXPECT_EQ(watch_calls_, 3);
}

}  // namespace
}  // namespace rova
