// Child programs: exit codes, signals, and programs that cannot start.
#include <gtest/gtest.h>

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

}  // namespace
}  // namespace rova
