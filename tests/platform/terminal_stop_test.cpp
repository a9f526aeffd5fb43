// The program on a terminal of its own (a pseudo-terminal held by the test):
// stopped from outside, it gives the terminal back (the main screen, line
// mode with echo); continued, it takes it again and draws its screen anew.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

namespace rova {
namespace {

namespace fs = std::filesystem;

class TerminalStopTest : public testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/rova-stop-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        fs::copy_file(fs::path(ROVA_FIXTURES) / ".." / ".." / "samples" / "DEMO.LOG", dir_ / "DEMO.LOG");
        fs::create_directories(dir_ / "config" / "rova");
        fs::copy_file(fs::path(ROVA_FIXTURES) / ".." / ".." / "samples" / "ROVA.CFG", dir_ / "config" / "rova" / "ROVA.CFG");
    }
    void TearDown() override {
        if (pid_ > 0) {
            if (program_ > 0) ::kill(program_, SIGKILL);
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        if (master_ >= 0) ::close(master_);
        fs::remove_all(dir_);
    }

    // As a shell starts it: in a process group of its own in the
    // foreground of the terminal, with a parent in the same session that
    // waits for it (a stop of a group without one would be discarded).
    void start() {
        struct winsize ws {};
        ws.ws_row = 26;
        ws.ws_col = 80;
        pid_ = forkpty(&master_, nullptr, nullptr, &ws);
        ASSERT_GE(pid_, 0);
        if (pid_ == 0) {
            const pid_t child = ::fork();
            if (child == 0) {
                ::setpgid(0, 0);
                ::signal(SIGTTOU, SIG_IGN);
                ::tcsetpgrp(STDIN_FILENO, ::getpid());
                ::signal(SIGTTOU, SIG_DFL);
                const std::string home = dir_.string();
                ::setenv("HOME", home.c_str(), 1);
                ::setenv("XDG_CONFIG_HOME", (home + "/config").c_str(), 1);
                ::setenv("XDG_DATA_HOME", (home + "/data").c_str(), 1);
                ::setenv("TERM", "xterm-256color", 1);
                ::setenv("LANG", "C.UTF-8", 1);
                if (::chdir(home.c_str()) == 0)
                    ::execl(ROVA_BINARY, ROVA_BINARY, "DEMO.LOG", static_cast<char*>(nullptr));
                ::_exit(127);
            }
            int status = 0;
            while (::waitpid(child, &status, 0) == child && !WIFEXITED(status) && !WIFSIGNALED(status)) {
            }
            ::_exit(WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status));
        }
        // The foreground group of the terminal once the program has it
        // (0 before the terminal has a session, the parent's before the
        // program is in front).
        pid_t group = 0;
        for (int i = 0; i < 1000; ++i) {
            group = ::tcgetpgrp(master_);
            if (group > 0 && group != pid_) break;
            ::usleep(10000);
        }
        if (group > 0 && group != pid_) program_ = group;
    }

    // The program's state letter (R, S, T ...) once it is `want`, or the
    // last one seen after 10 s.
    char wait_state(char want) {
        char state = '?';
        for (int i = 0; i < 1000; ++i) {
            FILE* f = std::fopen(("/proc/" + std::to_string(program_) + "/stat").c_str(), "r");
            if (!f) return '?';
            char line[512] = {};
            const size_t n = std::fread(line, 1, sizeof line - 1, f);
            std::fclose(f);
            const char* close = std::strrchr(line, ')');
            if (n > 0 && close && close[1] == ' ') state = close[2];
            if (state == want) break;
            ::usleep(10000);
        }
        return state;
    }

    // Reads what the program writes until `want` has come and nothing more
    // comes for a moment (or 10 s have gone).
    std::string read_until(const std::string& want) {
        std::string out;
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < give_up) {
            struct pollfd p {master_, POLLIN, 0};
            const bool seen = out.find(want) != std::string::npos;
            if (::poll(&p, 1, seen ? 200 : 100) <= 0) {
                if (seen) break;
                continue;
            }
            char buf[4096];
            const ssize_t n = ::read(master_, buf, sizeof buf);
            if (n <= 0) break;
            out.append(buf, static_cast<size_t>(n));
        }
        return out;
    }

    tcflag_t local_modes() {
        struct termios t {};
        EXPECT_EQ(::tcgetattr(master_, &t), 0);  // the terminal's side, as the program sees it
        return t.c_lflag;
    }

    fs::path dir_;
    pid_t pid_ = -1;      // the parent that waits, as a shell would
    pid_t program_ = -1;  // the program
    int master_ = -1;
};

TEST_F(TerminalStopTest, AStopGivesTheTerminalBackAndContinuingTakesItAgain) {
    const std::string banner = "ＲＯＶＡ(V4.61H)";
    start();
    ASSERT_GT(program_, 0) << "the program did not take the terminal";
    ASSERT_NE(read_until(banner).find(banner), std::string::npos) << "no first screen";
    EXPECT_EQ(local_modes() & (ICANON | ECHO), 0u) << "raw mode while the screens run";

    ASSERT_EQ(::kill(program_, SIGTSTP), 0);
    ASSERT_EQ(wait_state('T'), 'T') << "not stopped";
    const std::string given_back = read_until("\x1b[?1049l");
    EXPECT_NE(given_back.find("\x1b[?1049l"), std::string::npos) << "the alternate screen is left";
    EXPECT_EQ(local_modes() & (ICANON | ECHO), static_cast<tcflag_t>(ICANON | ECHO)) << "line mode with echo";

    ASSERT_EQ(::kill(program_, SIGCONT), 0);
    const std::string again = read_until(banner);
    EXPECT_NE(again.find("\x1b[?1049h"), std::string::npos) << "the alternate screen again";
    EXPECT_NE(again.find(banner), std::string::npos) << "the screen drawn anew";
    EXPECT_EQ(local_modes() & (ICANON | ECHO), 0u) << "raw mode again";

    // It still runs the screens: SIGTERM ends it as at a quit, then as the
    // signal would.
    ASSERT_EQ(::kill(program_, SIGTERM), 0);
    read_until("\x1b[?1049l");
    int status = 0;
    ASSERT_EQ(::waitpid(pid_, &status, 0), pid_);
    pid_ = -1;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 128 + SIGTERM) << status;
}

}  // namespace
}  // namespace rova
