// Leaving a log file: the mode 2 rule, the rewrite decision, and the read
// state for the unread memory.
#include "persist/exit_processing.h"

#include "config/settings.h"
#include "persist/read_state.h"
#include "persist/unread_memory.h"
#include "screen/console.h"
#include "screen/list_actions.h"
#include "screen/navigation.h"
#include "screen/screen_state.h"
#include "store/title_store.h"

namespace rova {
namespace {

// 元のﾛｸﾞﾌｧｲﾙを修正してもいいですか
constexpr char kAskRewrite[] =
    "\x8c\xb3\x82\xcc\xdb\xb8\xde\xcc\xa7\xb2\xd9\x82\xf0\x8f" "C\x90\xb3\x82\xb5\x82\xc4\x82\xe0\x82\xa2\x82\xa2"
    "\x82\xc5\x82\xb7\x82\xa9";

// Whether to rewrite the log: never after a change by another program or
// after an earlier failure (the titles may be incomplete, and a rewrite
// would lose the rest); otherwise when something is designated or 書終 asks
// for it, and the user agrees.
bool want_rewrite(int changed) {
    if (changed == 1 || screen_state.error_flag) return false;
    if (title_store.deleted_count == 0 && !list_state.forced_end) return false;
    if (!exit_steps.rewrite_log_file) {
        // The designations stay on the titles; the log is not touched.
        con_message_wait(kMsgNotBuilt);
        return false;
    }
    return settings.rewrite_without_asking || con_ask_yes_no(kAskRewrite) == 1;
}

}  // namespace

ExitSteps exit_steps = {nullptr, nullptr};

void exit_steps_reset() { exit_steps = {nullptr, nullptr}; }

int finish_log_file(int changed) {
    if (settings.read_tracking_mode == 2) apply_read_up_to_last();
    if (want_rewrite(changed)) {
        exit_steps.rewrite_log_file();
        return 1;
    }
    if (screen_state.error_flag) return 0;
    unread_memory.unread_position = 0;
    switch (settings.read_tracking_mode) {
        case 0: return 0;
        case 1:
        case 2: count_read_prefix(); break;
        default:
            if (exit_steps.save_title_cache) exit_steps.save_title_cache();
            break;
    }
    return 0;
}

}  // namespace rova
