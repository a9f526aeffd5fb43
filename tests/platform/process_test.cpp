// Child programs: exit codes, signals, and programs that cannot start.
#include <gtest/gtest.h>

#include <csignal>

#include "platform/files.h"
#include "platform/process.h"

namespace rova {
namespace {

TEST(Process, ShellCommandsReportTheirExit) {
    struct Case {
        const char* command;
        int exit_code;
    };
    const Case cases[] = {
        {"true", 0}, {"exit 3", 3}, {"kill -TERM $$", 128 + 15}, {"no-such-command-here 2>/dev/null", 127},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        ProcessResult r = process_run_shell(c.command);
        EXPECT_TRUE(r.started);
        EXPECT_EQ(r.exit_code, c.exit_code);
    }
}

TEST(Process, ProgramsRunWithoutAShell) {
    ProcessResult r = process_run({"sh", "-c", "exit $#", "x", "a;b", "$(c)"});
    EXPECT_TRUE(r.started);
    EXPECT_EQ(r.exit_code, 2);  // the arguments stay whole, nothing is expanded
    r = process_run({"/nonexistent/program"});
    EXPECT_FALSE(r.started);
    EXPECT_FALSE(process_run({}).started);
}

// ROVA ignores the file-size signal (a write past `ulimit -f` fails like a
// full disk); a child starts with the default action, as if run from a shell.
TEST(Process, ChildrenGetTheDefaultFileSizeSignal) {
    DosFile f;
    ASSERT_TRUE(f.open("/dev/null", FileMode::append_binary));  // the first write-open ignores it
    struct sigaction now {};
    ::sigaction(SIGXFSZ, nullptr, &now);
    EXPECT_EQ(now.sa_handler, SIG_IGN);
    // SigIgn is a hex mask; SIGXFSZ (25) is bit 24, the 7th hex digit from the right.
    const char* probe = "m=$(sed -n 's/^SigIgn:\\t*//p' /proc/self/status); "
                        "[ $(( 0x$m & 0x1000000 )) -eq 0 ]";
    EXPECT_EQ(process_run_shell(probe).exit_code, 0);
}

}  // namespace
}  // namespace rova
