// The reading driver over arbitrary bytes: any log must load without a
// crash, and the load must end in a well-formed title list.
//
// The first bytes of the input choose the block size, the format level, the
// per-call title count, when a key interrupts background reading, and
// whether the service's recognizers or a stand-in read the lines; the rest
// is the log. The stand-in item recognizer makes a title of every line that
// begins with 'T' (and an area header of every line beginning with 'H'), so
// title_append, the text cuts and the 999-line continuation see hostile text
// as well.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "config/run_options.h"
#include "config/settings.h"
#include "platform/heap.h"
#include "platform/hooks.h"
#include "reader/log_file.h"
#include "reader/log_files.h"
#include "reader/read_driver.h"
#include "reader/reader_state.h"
#include "reader/recognizers.h"
#include "reader/title_append.h"
#include "store/title_store.h"
#include "reset_state.h"

using namespace rova;

namespace {

int g_key_every = 0;
int g_key_calls = 0;

void quiet(const char*) {}
bool key_now() { return g_key_every && ++g_key_calls % g_key_every == 0; }

int fuzz_items() {
    reader.cur_start = reader.line_start;
    reader.cur_line = reader.line_index;
    if (reader.line_buf[0] == 'H') {
        reader.group_ref = title_store.title_count;
        return title_append_header(130, reader.line_buf) < 0 ? kItemFailed : kItemHeader;
    }
    if (reader.line_buf[0] == 'T') return title_append_item(4, reader.line_buf) < 0 ? kItemFailed : kItemAppended;
    return kItemNone;
}

void check(bool ok) {
    if (!ok) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 4) return 0;
    static const std::string path =
        (std::filesystem::temp_directory_path() / ("rova-read-fuzz-" + std::to_string(getpid()) + ".log")).string();
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return 0;
    std::fwrite(data + 4, 1, size - 4, f);
    std::fclose(f);

    reset_state<Layer::reader>();
    settings.use_ems = (data[0] & 0x80) ? kEmsNoLimit : 0;
    run_options.script_level = static_cast<int16_t>(data[1] & 3);
    log_files_set_current(path.c_str());
    log_files.file_count = 1;
    log_files.current_index = 1;
    ui_hooks.message = ui_hooks.message_wait = ui_hooks.error_wait = quiet;
    ui_hooks.key_waiting = key_now;
    // Half of the inputs go through the service's own recognizers (commands,
    // headings, messages, pages), with the settings that change them; the
    // other half through the stand-in.
    if (data[1] & 4) recognizers.item_line = fuzz_items;
    settings.title_split = (data[1] >> 3) & 1;
    settings.title_display_mode = static_cast<uint8_t>((data[1] >> 4) & 3);
    settings.dlm_flag = (data[1] >> 6) & 1;
    settings.separator_flag = (data[1] >> 7) & 1;
    if (title_memory_setup() != 0) return 0;
    if (!log_open(path.c_str())) return 0;
    log_set_block_size(1 + (data[0] & 0x7F) * 64);

    const int32_t count = 1 + data[2] % 50;
    // A key at every test would stop background reading for good; every
    // second test still stops it before each line.
    g_key_every = data[3] % 8 == 1 ? 2 : data[3] % 8;
    g_key_calls = 0;
    for (int round = 0; round < 100000 && reader.reader_state != kReaderFinished; ++round) {
        const int mode = round == 0 ? kReadGauge : kReadBackground;
        read_titles(round == 0 ? count : kTitleLimit, mode);
        if (title_store.title_count == 0 && reader.reader_state == kReaderReading && log_eof()) break;
        // Something else reads the log between calls.
        log_seek(static_cast<uint32_t>(round * 7));
        char buf[81];
        log_gets(buf, sizeof buf);
    }

    // A finished load ends with the end-of-data record; positions only grow;
    // every text is terminated within its 79 bytes.
    if (title_store.title_count > 0) {
        check(reader.reader_state == kReaderFinished);
        check(title_store.last_title->kind == title_kind::end_of_data);
        check(title_store.title_count <= kTitleLimit);
    }
    int32_t numbered = 0;
    for (TitleRecord* r = title_store.first_title; r; r = r->next) {
        TitleInfo* i = title_info(r);
        check(std::strlen(i->text) <= 79);
        check(i->start_pos <= log_access.log_size);
        const uint32_t end = i->end_pos;  // i is good only until the next mapping
        if (r->next) check(end == title_info(r->next)->start_pos);
        if (r->number) check(r->number == ++numbered);
    }
    check(numbered == title_store.title_count);

    log_close();
    title_free_all();
    release_titles();
    return 0;
}
