// Workers for the runs that go through a whole archive: --export and batch
// organization (-o, -p).
//
// The reader keeps one log at a time per process, so a worker is a process:
// this program run again on one log of the list, with the switches of the
// run. A pool of threads keeps up to N of them running (--jobs=N, else
// ROVA_JOBS, else one per core) and hands their results to the run in the
// order of the file list, so that what the run writes is what one process
// writes, byte for byte. With one job, or one log, or the logs joined into
// one load (start mode 8), nothing here runs and the run reads its logs one
// after another as always.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/process.h"

namespace rova {

class ArchiveExport;

constexpr int kJobsMax = 64;

// The number of --jobs=N (the text after '='); 0 when it is no number of 1
// or more. Numbers above kJobsMax count as kJobsMax.
int parse_jobs(const char* text);

// --jobs=N of the command line (0: not given).
void set_jobs_option(int jobs);

// The worker count of the run: --jobs=N, else ROVA_JOBS, else one per core.
// 0 after "rova: ROVA_JOBS needs a number of 1 or more" on standard error.
int batch_jobs();

// Runs count tasks, at most jobs at a time, each the program with the
// arguments args(i) (i from 0). take(i, result) is called on this thread in
// task order as each task ends; when it returns false no further task
// starts (those running are waited for, their results dropped). A task does
// not start before the one jobs * 2 places before it has been taken, so a
// run keeps only a bounded number of results waiting. Returns false when a
// task could not be started at all (said on standard error).
bool run_tasks(int count, int jobs, const std::function<std::vector<std::string>(int)>& args,
               const std::function<bool(int, const ProcessResult&)>& take);

// The export of an --export run, given before its logs are read; null after.
void set_export_for_workers(ArchiveExport* out, const char* format_name, const char* output);

// The logs of an --export run, when workers can take them: each worker
// exports one log into a piece of its own, and the pieces are joined into
// the run's output in list order. Called with the file list built; true
// when it ran the logs (their exit codes noted), false when the run reads
// them itself.
bool export_in_workers(int argc, char** argv);

}  // namespace rova
