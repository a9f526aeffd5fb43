/*
 * Runs a child program and waits for it: both entry points build an argument vector for run_argv,
 * which forks, execs and turns the wait status into a ProcessResult. Interrupt and quit are
 * ignored from before the fork until the wait is over, then the earlier actions return. A
 * close-on-exec pipe tells a failed exec from a program that itself exits with 127.
 */
#include "platform/process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

namespace rova {
namespace {

ProcessResult run_argv(const char* file, char* const argv[]) {
    ProcessResult result;
    struct sigaction ignore {}, old_int {}, old_quit {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGINT, &ignore, &old_int);
    ::sigaction(SIGQUIT, &ignore, &old_quit);

    // The child reports a failed exec through this pipe; a successful exec
    // closes it.
    int report[2];
    // Without a pipe the run goes on, but a failed exec then counts as started, with exit code
    // 127.
    if (::pipe2(report, O_CLOEXEC) != 0) report[0] = report[1] = -1;
    const pid_t pid = ::fork();
    if (pid == 0) {
        // Ignored signals stay ignored across exec, so the child puts the defaults back first.
        struct sigaction dfl {};
        dfl.sa_handler = SIG_DFL;
        sigemptyset(&dfl.sa_mask);
        ::sigaction(SIGINT, &dfl, nullptr);
        ::sigaction(SIGQUIT, &dfl, nullptr);
        ::sigaction(SIGXFSZ, &dfl, nullptr);  // ROVA's own writes ignore it
        ::execvp(file, argv);
        const int err = errno;
        if (report[1] >= 0) [[maybe_unused]] ssize_t w = ::write(report[1], &err, sizeof err);
        ::_exit(127);
    }
    bool exec_failed = false;
    // The parent's write end must close first, or the read below would never see end of file after
    // a successful exec.
    if (report[1] >= 0) ::close(report[1]);
    if (pid > 0 && report[0] >= 0) {
        int err = 0;
        ssize_t n;
        do n = ::read(report[0], &err, sizeof err);
        while (n < 0 && errno == EINTR);
        exec_failed = n > 0;
    }
    if (report[0] >= 0) ::close(report[0]);
    if (pid > 0) {
        int status = 0;
        pid_t r;
        do r = ::waitpid(pid, &status, 0);
        while (r < 0 && errno == EINTR);
        if (r == pid) {
            if (WIFEXITED(status)) {
                result.exit_code = WEXITSTATUS(status);
                result.started = !exec_failed;
            } else if (WIFSIGNALED(status)) {
                result.exit_code = 128 + WTERMSIG(status);
                result.started = true;
            }
        }
    }
    ::sigaction(SIGINT, &old_int, nullptr);
    ::sigaction(SIGQUIT, &old_quit, nullptr);
    return result;
}

}  // namespace

ProcessResult process_run_shell(const char* command) {
    char sh[] = "/bin/sh";
    char dash_c[] = "-c";
    char* argv[] = {sh, dash_c, const_cast<char*>(command), nullptr};
    return run_argv("/bin/sh", argv);
}

ProcessResult process_run(const std::vector<std::string>& args) {
    // An empty list leaves started false and exit_code -1.
    if (args.empty()) return {};
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    return run_argv(argv[0], argv.data());
}

}  // namespace rova
