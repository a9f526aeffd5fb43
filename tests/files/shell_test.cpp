// The DOS shell through a stand-in for the user's shell, and the change
// watch after it.
#include <gtest/gtest.h>

#include "files/files_fixture.h"
#include "files/shell.h"
#include "persist/change_watch.h"

namespace rova {
namespace {

// Runs dos_shell() against small scripts put in SHELL and checks its result, message line and
// output. SetUp makes TEST.LOG the current and only listed log and records its time, the state a
// later change is measured against.
class ShellTest : public FilesScreen {
protected:
    void SetUp() override {
        FilesScreen::SetUp();
        make_file("TEST.LOG");
        log_files_set_current(path("TEST.LOG").c_str());
        log_files.file_count = 1;
        log_files.current_index = 1;
        record_log_time();
    }
};

TEST_F(ShellTest, TheChangeWatchRunsWhenTheShellEnds) {
    struct Case {
        const char* what;
        std::string body;  // "" : no shell there at all
        int start_mode;
        int result;
        const char* message;  // the start of the message line afterwards
    };
    const std::string log = path("TEST.LOG");
    // The exit status is not the result: "exit 3" still expects 0. A deleted log gives -2 in start
    // mode 0, but 0 and no message in mode 8.
    const Case cases[] = {
        {"untouched", "exit 3", 0, 0, ""},
        {"appended to", "printf 'T more\\r\\n' >> '" + log + "'", 0, -1, "TEST.LOG ﾌｧｲﾙが変更されたので，読み直します"},
        {"deleted", "rm -f '" + log + "'", 0, -2, "TEST.LOG ﾌｧｲﾙが削除されたので，終了します"},
        {"deleted, all files in one list", "rm -f '" + log + "'", 8, 0, ""},
        {"not startable", "", 0, 0, "ﾒﾓﾘ不足でｺﾏﾝﾄﾞ起動できません。"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Earlier cases append to or delete the log, so it is made anew and its time recorded
        // again.
        make_file("TEST.LOG");
        record_log_time();
        settings.start_mode = static_cast<int16_t>(c.start_mode);
        con.clear_output();
        con_clear_message_line();
        screen_state.message_shown = 0;
        const std::string script = path(c.body.empty() ? "missing-shell" : "shell.sh");
        StandInShell shell(path("shell.sh"), c.body);
        // StandInShell has written shell.sh even for an empty body, so SHELL is pointed at a name
        // that was never created.
        if (c.body.empty()) env_set("SHELL", script.c_str());
        if (c.result < 0) con.key(TermKey::enter);  // the message waits for a key
        EXPECT_EQ(dos_shell(), c.result);
        if (*c.message) EXPECT_EQ(message_row().rfind(c.message, 0), 0u) << message_row();
        else EXPECT_EQ(message_row(), "");
        EXPECT_NE(con.stdout_text().find("exitで元に戻ります。"), std::string::npos);
        // Fails if the queued Enter was not consumed.
        EXPECT_TRUE(con.script_done());
    }
}

}  // namespace
}  // namespace rova
