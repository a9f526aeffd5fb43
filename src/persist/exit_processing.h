// The processing when the user leaves a log file: the read state is saved
// (the count of read items for the unread memory, or the log's section of
// its title cache) and, when titles are designated for deletion or the user
// quit with 書終, the log may be rewritten without them (persist/rewrite.h);
// in the title cache modes the log's section of its cache is written
// (persist/title_cache.h).
#pragma once

namespace rova {

// How the loaded log is left.
constexpr int kLeaveNormal = 0;
// The change watch found the log changed by another program: it is never
// rewritten.
constexpr int kLeaveChanged = 1;
// The run ends from outside (SIGTERM, SIGHUP, the terminal gone): nothing
// is asked and nothing rewritten; the read state is saved as at a normal
// leave. A leave while con_terminating() is always this one.
constexpr int kLeaveEnding = 2;

// Leaving the loaded log. changed: one of the kLeave values. Returns 1 when the log was rewritten (or a rewrite failed and
// stopped; the log file is closed then), else 0. Sets
// unread_memory.unread_position for the driver.
//
// A log that another program changed while it was shown (its time or size
// differ from those recorded at opening) is not rewritten either: the user
// is told, and the read state is saved as at a normal leave.
int finish_log_file(int changed);

}  // namespace rova
