// The worker pool of --export and batch organization (see batch_jobs.h).
#include "driver/batch_jobs.h"

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <random>
#include <thread>

#include "archive/archive_export.h"
#include "config/settings.h"
#include "driver/command_line.h"
#include "driver/driver_run.h"
#include "driver/driver_state.h"
#include "platform/encoding.h"
#include "platform/env.h"
#include "platform/files.h"
#include "platform/program_path.h"
#include "platform/std_output.h"
#include "reader/log_files.h"

namespace rova {
namespace {

int g_jobs_option = 0;

struct ExportForWorkers {
    ArchiveExport* out = nullptr;
    std::string format;
    std::string output;
};
ExportForWorkers g_export;

}  // namespace

int parse_jobs(const char* text) {
    char* end = nullptr;
    const long n = std::strtol(text, &end, 10);
    if (end == text || *end != 0 || n < 1) return 0;
    return static_cast<int>(std::min<long>(n, kJobsMax));
}

void set_jobs_option(int jobs) { g_jobs_option = jobs; }

int batch_jobs() {
    if (g_jobs_option > 0) return g_jobs_option;
    if (const char* v = env_get("ROVA_JOBS"); v && *v) {
        const int jobs = parse_jobs(v);
        if (jobs == 0) std_errf("rova: ROVA_JOBS needs a number of 1 or more\n");
        return jobs;
    }
    return static_cast<int>(std::min<unsigned>(std::max(1u, std::thread::hardware_concurrency()), kJobsMax));
}

bool run_tasks(int count, int jobs, const std::function<std::vector<std::string>(int)>& args,
               const std::function<bool(int, const ProcessResult&)>& take) {
    std::vector<std::vector<std::string>> argv;
    argv.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) argv.push_back(args(i));

    struct Slot {
        bool done = false;
        ProcessResult result;
    };
    std::vector<Slot> slots(static_cast<std::size_t>(count));
    std::mutex m;
    std::condition_variable done_cv, room_cv;
    int next = 0, taken = 0;
    bool stop = false;
    const int window = 2 * jobs;

    auto work = [&] {
        for (;;) {
            int i;
            {
                std::unique_lock<std::mutex> lock(m);
                room_cv.wait(lock, [&] { return stop || next >= count || next < taken + window; });
                if (stop || next >= count) return;
                i = next++;
            }
            const ProcessResult r = process_run(argv[static_cast<std::size_t>(i)]);
            {
                std::lock_guard<std::mutex> lock(m);
                slots[static_cast<std::size_t>(i)].result = r;
                slots[static_cast<std::size_t>(i)].done = true;
            }
            done_cv.notify_all();
        }
    };
    std::vector<std::thread> threads;
    for (int t = 0; t < std::min(jobs, count); ++t) threads.emplace_back(work);

    bool started = true;
    for (int i = 0; i < count; ++i) {
        ProcessResult r;
        {
            std::unique_lock<std::mutex> lock(m);
            done_cv.wait(lock, [&] { return slots[static_cast<std::size_t>(i)].done; });
            r = slots[static_cast<std::size_t>(i)].result;
        }
        bool go = true;
        if (!r.started) {
            std_errf("rova: the worker program %s could not be run\n", argv[static_cast<std::size_t>(i)][0].c_str());
            started = go = false;
        } else {
            go = take(i, r);
        }
        {
            std::lock_guard<std::mutex> lock(m);
            ++taken;
            if (!go) stop = true;
        }
        room_cv.notify_all();
        if (!go) break;
    }
    {
        std::lock_guard<std::mutex> lock(m);
        stop = true;
    }
    room_cv.notify_all();
    for (std::thread& t : threads) t.join();
    return started;
}

void set_export_for_workers(ArchiveExport* out, const char* format_name, const char* output) {
    g_export = {};
    if (!out) return;
    g_export.out = out;
    g_export.format = format_name;
    g_export.output = output ? output : "";
}

namespace {

// The program to run as a worker: the one running now.
std::string worker_program(const char* argv0) {
    std::string p = program_path(argv0 && *argv0 ? argv0 : "rova");
    if (p.find('/') != std::string::npos) p = dos_absolute_path(p.c_str());
    return dos_to_posix(p.c_str());
}

// The switches of the run as a worker gets them: everything but the file
// arguments and the list file, which the worker's one log replaces.
std::vector<std::string> worker_switches(int argc, char** argv) {
    std::vector<std::string> out;
    for (int i = 1; i < argc; ++i) {
        if (switch_takes_value(argv[i])) {
            const bool list = argv[i][1] == 'a' || argv[i][1] == 'A';
            if (!list) {
                out.emplace_back(argv[i]);
                if (i + 1 < argc) out.emplace_back(argv[i + 1]);
            }
            ++i;
            continue;
        }
        if (is_switch(argv[i])) out.emplace_back(argv[i]);
    }
    return out;
}

// Whether every log of the list reaches a worker as the same name: a name
// that would read as a switch or a long option does not.
bool names_pass_to_workers() {
    for (int i = 1; i <= log_files.file_count; ++i) {
        const char* n = log_files.file_list[i];
        if (!n || is_switch(n) || std::strncmp(n, "--", 2) == 0) return false;
    }
    return true;
}

// A stem for the pieces of this run in the temporary directory, not to be
// guessed by others.
std::string piece_stem() {
    std::random_device rd;
    const unsigned long long r = (static_cast<unsigned long long>(rd()) << 32) ^ rd();
    char b[40];
    std::snprintf(b, sizeof b, "/rova-export-%016llx-", r);
    return env_temp_dir() + b;
}

}  // namespace

bool export_in_workers(int argc, char** argv) {
    ArchiveExport* out = g_export.out;
    if (!out || out->workers() == ArchiveExport::Workers::none) return false;
    if (log_files.file_count < 2 || settings.start_mode >= 8 || !names_pass_to_workers()) return false;
    const int jobs = std::min<int>(batch_jobs(), log_files.file_count);
    if (jobs == 0) {
        note_exit_code(kExitUsage);
        return true;
    }
    if (jobs == 1) return false;

    const bool pieces = out->workers() == ArchiveExport::Workers::pieces;
    const std::string program = worker_program(argc > 0 ? argv[0] : nullptr);
    const std::vector<std::string> switches = worker_switches(argc, argv);
    const std::string stem = pieces ? piece_stem() : std::string();
    auto piece = [&](int i) { return stem + std::to_string(i + 1) + ".part"; };
    const int count = log_files.file_count;

    int loads = 0, taken = 0;
    auto args = [&](int i) {
        std::vector<std::string> a = {program, "--export", g_export.format, "--output",
                                      pieces ? piece(i) : g_export.output};
        a.insert(a.end(), switches.begin(), switches.end());
        a.emplace_back(log_files.file_list[i + 1]);
        return a;
    };
    auto take = [&](int i, const ProcessResult& r) {
        taken = i + 1;
        const int code = r.exit_code;
        if (code >= 128) {
            std_errf("rova: the worker for %s ended with signal %d\n",
                     sjis_to_utf8(log_files.file_list[i + 1]).c_str(), code - 128);
            note_exit_code(code);
            return false;
        }
        // A log the worker could not open is no load of the run; one that
        // stopped early is, with what it holds.
        if (pieces) {
            FileStatus st;
            const bool written = dos_stat(piece(i).c_str(), &st) && st.size > 0;
            const bool loaded = written || code == kExitOk || code == kExitTitleLimit || code == kExitLogShrank;
            if (loaded) ++loads;
            if (written) out->join_piece(piece(i), loads);
            dos_remove(piece(i).c_str());
        }
        if (code != 0) note_exit_code(code);
        // Memory that ran out ends the run there, as it does for one process.
        return code != kExitNoMemory && !out->failed();
    };
    // The workers' start-up is this run's, whose notices (a missing
    // ROVA.CFG...) have been given already: ROVA_EXPORT_WORKER tells them.
    const bool marked = env_get("ROVA_EXPORT_WORKER") == nullptr;
    if (marked) env_set("ROVA_EXPORT_WORKER", "1");
    const bool ran = run_tasks(count, jobs, args, take);
    if (marked) env_set("ROVA_EXPORT_WORKER", nullptr);
    if (!ran) note_exit_code(kExitUnreadable);
    // Pieces of the workers that ran on after the run stopped.
    if (pieces)
        for (int i = taken; i < std::min(count, taken + 2 * jobs); ++i) dos_remove(piece(i).c_str());
    return true;
}

}  // namespace rova
