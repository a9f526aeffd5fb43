// Puts the persistence layer's functions where the layers below call them:
// the title cache for the reader (title_cache_source), the exit processing
// and the change watch for the screens (list_actions.finish_log_file,
// list_actions.check_log_changed).
#pragma once

namespace rova {

void persist_install();

}  // namespace rova
