#include "reader/log_files.h"

#include <cstring>

#include "platform/encoding.h"
#include "platform/heap.h"
#include "platform/sjis.h"
#include "platform/text.h"

namespace rova {

LogFiles log_files;

void log_files_reset() {
    for (char*& p : log_files.file_list) {
        far_free(p);
        p = nullptr;
    }
    log_files = LogFiles{};
}

const char* log_file_path(int n) {
    if (n >= 1 && n <= log_files.file_count && log_files.file_list[n]) return log_files.file_list[n];
    return log_files.current_log;
}

void log_files_set_current(const char* path) {
    sjis_copy_cut(log_files.current_log, path, sizeof log_files.current_log - 1);
    // The screen form: a UTF-8 name in Shift-JIS, for the messages.
    const std::string base = name_for_screen(dos_base_name(path));
    sjis_copy_cut(log_files.current_base, base.c_str(), 12);
}

}  // namespace rova
