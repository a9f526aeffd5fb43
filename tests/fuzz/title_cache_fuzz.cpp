// The title cache file over arbitrary bytes: loading a log with any cache
// file must not crash and must end in a well-formed title list; dropping the
// log's section from any cache file must leave a file without it.
//
// The first byte chooses whether the log's own header line is put in front
// of the input (so that the bytes are read as its section), whether a valid
// check line follows it, the separator setting and -m; the rest is the cache
// file. The log is a small fixed one read by a stand-in recognizer ('H'
// lines are area headers, 'T' lines messages).
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "config/run_options.h"
#include "config/settings.h"
#include "persist/persist_install.h"
#include "persist/title_cache.h"
#include "platform/files.h"
#include "platform/hooks.h"
#include "reader/log_file.h"
#include "reader/log_files.h"
#include "reader/read_driver.h"
#include "reader/reader_state.h"
#include "reader/recognizers.h"
#include "reader/title_append.h"
#include "reader/title_cache_source.h"
#include "store/title_store.h"
#include "reset_state.h"

using namespace rova;

namespace {

void quiet(const char*) {}

int fuzz_items() {
    reader.cur_start = reader.line_start;
    reader.cur_line = reader.line_index;
    if (reader.line_buf[0] == 'H') {
        reader.group_ref = title_store.title_count;
        return title_append_header(130, reader.line_buf) < 0 ? kItemFailed : kItemHeader;
    }
    if (reader.line_buf[0] == 'T') {
        if (title_append_item(4, reader.line_buf) < 0) return kItemFailed;
        title_info(title_store.last_title)->msg_no = static_cast<uint32_t>(reader.line_index);
        return kItemAppended;
    }
    return kItemNone;
}

void check(bool ok) {
    if (!ok) __builtin_trap();
}

const char kLog[] = "H forum\r\nT one\r\nbody\r\nT two\r\nbody\r\nmore\r\nH other\r\nT three\r\nbody\r\n";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    static const std::string dir = [] {
        std::string d = (std::filesystem::temp_directory_path() / ("rova-cache-fuzz-" + std::to_string(getpid()))).string();
        dos_make_dir(d.c_str());
        return d;
    }();
    const std::string log = dir + "/FUZZ.LOG";
    const std::string key = dos_full_path(log.c_str());
    if (FILE* f = std::fopen(log.c_str(), "wb")) {
        std::fwrite(kLog, 1, sizeof kLog - 1, f);
        std::fclose(f);
    }

    reset_state<Layer::persist>();
    settings.use_ems = 0;
    settings.read_tracking_mode = 3;
    std::snprintf(settings.unread_file, sizeof settings.unread_file, "%s/", dir.c_str());
    settings.separator_flag = (data[0] >> 2) & 1;
    run_options.option_flags = (data[0] >> 3) & 1;
    log_files_set_current(log.c_str());
    log_files.file_count = 1;
    log_files.current_index = 1;
    ui_hooks.message = ui_hooks.message_wait = ui_hooks.error_wait = quiet;
    recognizers.item_line = fuzz_items;
    persist_install();

    const std::string cache = title_cache_name(log.c_str());
    std::string content;
    if (data[0] & 1) content += key + "\r\n";
    // A check line that matches the log: the records that follow are trusted.
    if (data[0] & 2) content += "*16,T two\r\n";
    content.append(reinterpret_cast<const char*>(data + 1), size - 1);
    if (FILE* f = std::fopen(cache.c_str(), "wb")) {
        std::fwrite(content.data(), 1, content.size(), f);
        std::fclose(f);
    }

    if (title_memory_setup() != 0) return 0;
    if (log_open_file(1) != 0) return 0;
    read_titles(kTitleLimit, kReadSilent);

    check(reader.reader_state == kReaderFinished);
    check(title_store.last_title && title_store.last_title->kind == title_kind::end_of_data);
    int32_t numbered = 0;
    TitleRecord* prev = nullptr;
    for (TitleRecord* r = title_store.first_title; r; r = r->next) {
        check(r->prev == prev);
        TitleInfo* i = title_info(r);
        check(std::strlen(i->text) <= 79);
        if (r->number) check(r->number == ++numbered);
        prev = r;
    }
    check(prev == title_store.last_title);
    check(numbered == title_store.title_count);
    log_close();
    title_free_all();
    release_titles();

    // Whatever the file held, the log's section can be taken out of it.
    drop_cache_section(log.c_str());
    check(open_cache_section(log.c_str()) != 0);
    close_cache_section();
    return 0;
}
