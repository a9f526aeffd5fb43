// Child programs with the terminal handed over, print files, and log text
// that tries to take over a command line.
#include <gtest/gtest.h>

#include "output_fixture.h"

namespace rova {
namespace {

// Runs real child programs through run_external_command and makes and removes print files, all
// inside the fixture's temporary directory. Proof comes from outside the call: files the child
// left behind, its exit status, and the console as it stands afterwards. Helper scripts are
// written and made executable by the tests themselves.
class ExternalCommandTest : public OutputScreen {};

TEST_F(ExternalCommandTest, HostileLogTextRunsOnlyTheIntendedCommand) {
    // Each touch sits behind a different piece of shell syntax, so the file that appears names the
    // one that got through. Byte 83h and the '|' after it form one double-byte character, and the
    // last backslash would escape the closing quote of the template.
    const std::string title =
        "x;touch P1 `touch P2` $(touch P3) \"q' |touch P4 &touch P5 \x83|touch P6 \\";
    open_bytes("T " + title + "\r\nbody\r\n");
    TitleRecord* rec = record(1);
    ASSERT_EQ(load_content(rec, 0), 3);
    set_title_values(rec);
    free_content_lines();
    const std::string command = Template("printf '%%s\\n' \"$t\" > OUT").render(TemplateUse::command);
    const std::string here = dos_current_dir();
    // OUT and P1 to P6 are relative names, so the child must start in the temporary directory.
    ASSERT_TRUE(dos_change_dir(dir_.c_str()));
    EXPECT_EQ(run_external_command(command.c_str(), ""), 0);
    EXPECT_TRUE(dos_change_dir(here.c_str()));
    for (const char* p : {"P1", "P2", "P3", "P4", "P5", "P6"}) EXPECT_FALSE(exists(path(p))) << p;
    // Blanking is one for one in bytes: "` $(" leaves four spaces between P2 and touch P3.
    EXPECT_EQ(read(path("OUT")), "x touch P1  touch P2    touch P3   q   touch P4  touch P5   touch P6  \n");
}

TEST_F(ExternalCommandTest, ScreenHandedBackAndTakenAgain) {
    const int lines = screen_state.screen_lines;
    const std::string here = dos_current_dir();
    // The cd happens in the child, which is why the directory checked next has not moved.
    EXPECT_EQ(run_external_command("cd / && exit 3", "\nbefore\n"), 3);
    EXPECT_EQ(dos_current_dir(), here);
    EXPECT_EQ(screen_state.screen_lines, lines);
    EXPECT_NE(con.stdout_text().find("before"), std::string::npos);
    EXPECT_TRUE(con.active());  // the console is set up again
}

TEST_F(ExternalCommandTest, EmptyCommandStartsTheShellAndAFailedStartIsReported) {
    const char* shell = env_get("SHELL");
    const std::string saved = shell ? shell : "";
    const std::string fake = path("shell.sh");
    write(fake, "#!/bin/sh\necho ran > " + path("shell-ran") + "\n");
    ASSERT_EQ(std::system(("chmod +x " + fake).c_str()), 0);
    env_set("SHELL", fake.c_str());
    EXPECT_EQ(run_external_command("", "\nexit\n"), 0);
    EXPECT_EQ(read(path("shell-ran")), "ran\n");
    env_set("SHELL", path("missing").c_str());
    EXPECT_EQ(run_external_command("", ""), -1);
    EXPECT_EQ(message_row(), "ﾒﾓﾘ不足でｺﾏﾝﾄﾞ起動できません。");
    env_set("SHELL", shell ? saved.c_str() : nullptr);
}

TEST_F(ExternalCommandTest, PrintFilesLandInTheTemporaryDirectoryAndGoAtTheEnd) {
    char a[256], b[256];
    ASSERT_TRUE(make_print_temp_name(a, sizeof a));  // TMP without a trailing '/'
    ASSERT_TRUE(make_print_temp_name(b, sizeof b));
    EXPECT_EQ(std::string(a).rfind(dir_ + "/$PR", 0), 0u);
    // Ten is the '/', the three characters of "$PR" and six more.
    EXPECT_EQ(std::strlen(a), dir_.size() + 10);
    EXPECT_STRNE(a, b);
    EXPECT_TRUE(exists(a) && exists(b));
    // Same prefix but not made by make_print_temp_name, so removal by name pattern alone would
    // fail here.
    write(path("$PRKEEP1"), "not ours");
    remove_print_files();
    EXPECT_FALSE(exists(a) || exists(b));
    EXPECT_TRUE(exists(path("$PRKEEP1")));  // only the run's own files go
}

TEST_F(ExternalCommandTest, PrintCommandQuotesTheFileName) {
    const std::string script = path("p.sh");
    // A '|' after each argument shows where the shell split the line.
    write(script, "#!/bin/sh\nprintf '%s|' \"$@\" > " + path("args") + "\n");
    ASSERT_EQ(std::system(("chmod +x " + script).c_str()), 0);
    set_text(settings.print_command, sizeof settings.print_command, script + " -P x");
    EXPECT_EQ(print_file(path("a $b;c").c_str()), 0);
    EXPECT_EQ(read(path("args")), "-P|x|" + path("a $b;c") + "|");
    settings.print_command[0] = 0;
    EXPECT_EQ(print_command_in_force(), "lpr");
}

}  // namespace
}  // namespace rova
