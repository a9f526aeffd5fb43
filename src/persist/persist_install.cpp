/*
 * Connects the cache, exit and change-watch hooks by plain assignment, overwriting whatever they
 * held.
 */
#include "persist/persist_install.h"

#include "persist/change_watch.h"
#include "persist/exit_processing.h"
#include "persist/title_cache.h"
#include "reader/title_cache_source.h"
#include "screen/list_actions.h"

namespace rova {

void persist_install() {
    // The initializer is positional: these four must follow the member order of
    // title_cache_source.
    title_cache_source = {open_cache_section, read_cache_line, read_cache_record, close_cache_section};
    list_actions.finish_log_file = finish_log_file;
    list_actions.check_log_changed = check_log_changed;
}

}  // namespace rova
