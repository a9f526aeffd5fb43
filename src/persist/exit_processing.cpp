// Leaving a log file: the mode 2 rule, the rewrite decision, and the read
// state for the unread memory.
#include "persist/exit_processing.h"

#include <cstdio>

#include "config/settings.h"
#include "persist/change_watch.h"
#include "persist/persist_texts.h"
#include "persist/read_state.h"
#include "persist/rewrite.h"
#include "persist/title_cache.h"
#include "persist/unread_memory.h"
#include "platform/sjis_text.h"
#include "screen/console.h"
#include "screen/navigation.h"
#include "reader/log_files.h"
#include "screen/screen_state.h"
#include "store/title_store.h"

namespace rova {
namespace {

constexpr const char* kAskRewrite = "元のﾛｸﾞﾌｧｲﾙを修正してもいいですか"_sj;

// Whether to rewrite the log: never after a change by another program, in
// a run that is ending from outside, or after an earlier failure (the titles may be incomplete, and a rewrite
// would lose the rest); otherwise when something is designated or 書終 asks
// for it, and the user agrees.
bool want_rewrite(int changed) {
    if (changed != kLeaveNormal || screen_state.error_flag) return false;
    if (title_store.deleted_count == 0 && !list_state.forced_end) return false;
    if (log_changed_since_open()) {
        // The titles no longer describe the file: a rewrite would lose or
        // mangle what the other program wrote.
        char text[200];
        std::snprintf(text, sizeof text, kFmtChangedNoRewrite, log_files.current_base);
        con_message_wait(text);
        return false;
    }
    return settings.rewrite_without_asking || con_ask_yes_no(kAskRewrite) == 1;
}

}  // namespace

int finish_log_file(int changed) {
    if (con_terminating()) changed = kLeaveEnding;
    if (settings.read_tracking_mode == 2) apply_read_up_to_last();
    if (want_rewrite(changed) && rewrite_log_file() == 1) return 1;
    if (screen_state.error_flag) return 0;
    unread_memory.unread_position = 0;
    switch (settings.read_tracking_mode) {
        case 0: return 0;
        case 1:
        case 2: count_read_prefix(); break;
        default: save_title_cache(); break;
    }
    return 0;
}

}  // namespace rova
