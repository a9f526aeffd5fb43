// The change watch of the open log.
#include "persist/change_watch.h"

#include <cstdio>
#include <cstring>

#include "config/run_options.h"
#include "config/settings.h"
#include "persist/exit_processing.h"
#include "persist/title_cache.h"
#include "platform/files.h"
#include "platform/sjis_text.h"
#include "reader/log_files.h"
#include "screen/console.h"

namespace rova {
namespace {

// Compares the open log's time and size on disk with a stored snapshot, and on a difference tells
// the user and saves or drops read state. One shared record holds the snapshot, so it has to be
// taken before a later check can report a change.
constexpr const char* kFmtDeleted = "%s ﾌｧｲﾙが削除されたので，終了します"_sj;
constexpr const char* kFmtChanged = "%s ﾌｧｲﾙが変更されたので，読み直します"_sj;

void message_wait(const char* fmt) {
    char text[200];
    std::snprintf(text, sizeof text, fmt, log_files.current_base);
    con_message_wait(text);
}

}  // namespace

LogWatch log_watch;

void record_log_time() {
    LogWatch& w = log_watch;
    FileStatus st;
    std::snprintf(w.path, sizeof w.path, "%s", log_files.current_log);
    // If this fails, the record stays unset and later comparisons report no change.
    w.recorded = dos_stat(log_files.current_log, &st);
    w.log_time = w.recorded ? st.mtime : 0;
    w.log_size = w.recorded ? st.size : -1;
}

void log_watch_reset() { log_watch = LogWatch{}; }

bool log_changed_since_open() {
    const LogWatch& w = log_watch;
    // A record taken for another log proves nothing about this one.
    if (!w.recorded || std::strcmp(w.path, log_files.current_log) != 0) return false;
    FileStatus st;
    if (!dos_stat(log_files.current_log, &st)) return true;
    // The size catches an append within the second of the recorded time.
    return st.mtime != w.log_time || st.size != w.log_size;
}

int check_log_changed() {
    if (settings.start_mode == 8) return 0;
    FileStatus st;
    // Tested before the record is consulted, so a deletion is reported even when no snapshot was
    // taken.
    if (!dos_stat(log_files.current_log, &st)) {
        message_wait(kFmtDeleted);
        if (!(run_options.option_flags & 2) && settings.read_tracking_mode >= 3)
            drop_cache_section(log_files.current_log);
        return -2;
    }
    if (!log_watch.recorded || std::strcmp(log_watch.path, log_files.current_log) != 0) return 0;
    if (st.mtime == log_watch.log_time && st.size == log_watch.log_size) return 0;
    message_wait(kFmtChanged);
    // The 1 is kLeaveChanged, which makes want_rewrite refuse; the read state is saved here while
    // the old titles are still loaded.
    finish_log_file(1);
    return -1;
}

}  // namespace rova
