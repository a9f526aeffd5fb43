// libFuzzer target: any script over any log. The script's records run over
// the log with -l or -L; the load must end in a well-formed title list, and
// a load in many calls (broken off by keys, with other reads of the log in
// between) must give exactly the titles of one load.
//
// Input: byte 0 chooses the level (bit 0: -L), the separators (bit 1),
// whether the service's own recognizers follow the records at -L (bit 2)
// and the block size (bits 3-7); bytes 1 and 2 the length of the script;
// then the script, then the log.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "config/run_options.h"
#include "config/script_file.h"
#include "config/settings.h"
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

int g_key_calls = 0;

void quiet(const char*) {}
void quiet_startup(const char*, int) {}
bool every_third() { return ++g_key_calls % 3 == 0; }

// Stand-ins for the service's recognizers: 'H' lines make an area header,
// 'T' lines an item, so the records meet titles that are not their own.
int pass_on() { return kAreaPassOn; }
int stand_in_items() {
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

bool write_bytes(const std::string& path, const uint8_t* p, std::size_t n) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    std::fwrite(p, 1, n, f);
    std::fclose(f);
    return true;
}

// Every field of every record, and the invariants of a finished load.
std::vector<std::string> finished_titles() {
    if (title_store.title_count > 0) {
        check(reader.reader_state == kReaderFinished);
        check(title_store.last_title->kind == title_kind::end_of_data);
        check(title_store.title_count <= kTitleLimit);
    }
    std::vector<std::string> v;
    int32_t numbered = 0;
    for (TitleRecord* r = title_store.first_title; r; r = r->next) {
        TitleInfo* i = title_info(r);
        check(std::memchr(i->text, 0, kTitleTextMax + 1) != nullptr);
        check(i->start_pos <= log_access.log_size);
        char line[64];
        std::snprintf(line, sizeof line, "%u %u %u %u %u %u %u %u %u %u|", r->kind, r->flags, r->number,
                      r->group ? r->group->number : 0, i->line_no, i->start_pos, i->end_pos, i->msg_no, i->ref_no,
                      i->room);
        v.push_back(line + std::string(i->id, 8) + "|" + i->text);
        const uint32_t end = i->end_pos;  // i is good only until the next mapping
        if (r->next) check(end == title_info(r->next)->start_pos);
        if (r->number) check(r->number == ++numbered);
    }
    check(numbered == title_store.title_count);
    return v;
}

bool start_load(const std::string& log_path, uint32_t block) {
    title_free_all();
    reader_reset();
    // The widths, variable 0 and capture_map outlive a load (a template may
    // use the width of a capture its condition never reached): both loads
    // start from the same work area.
    std::memset(script_work->captures, 0, sizeof script_work->captures);
    std::memset(script_work->capture_widths, 0, sizeof script_work->capture_widths);
    std::memset(script_work->capture_map, 0, sizeof script_work->capture_map);
    script_clear_text_vars();
    if (!log_open(log_path.c_str())) return false;
    log_set_block_size(block);
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    if (size < 3) return 0;
    static const std::string base =
        (std::filesystem::temp_directory_path() / ("rova-script-format-fuzz-" + std::to_string(getpid()))).string();
    const std::string script_path = base + ".scr", log_path = base + ".log";
    const std::size_t script_len = std::min<std::size_t>(size - 3, data[1] | (data[2] << 8));
    if (!write_bytes(script_path, data + 3, script_len)) return 0;
    if (!write_bytes(log_path, data + 3 + script_len, size - 3 - script_len)) return 0;

    reset_state<Layer::reader>();
    settings.use_ems = 0;
    settings.separator_flag = (data[0] >> 1) & 1;
    run_options.script_level = (data[0] & 1) ? 2 : 1;
    std::snprintf(run_options.script_path, sizeof run_options.script_path, "%s", script_path.c_str());
    startup_error_hook = quiet_startup;
    log_files_set_current(log_path.c_str());
    log_files.file_count = 1;
    log_files.current_index = 1;
    ui_hooks.message = ui_hooks.message_wait = ui_hooks.error_wait = quiet;
    const bool service = (data[0] & 4) != 0;
    if (!service) {
        recognizers.area_line = pass_on;
        recognizers.item_line = stand_in_items;
    }
    const uint32_t block = 1 + (data[0] >> 3) * 256u;
    if (load_script(0) == 0 && title_memory_setup() == 0) {
        if (start_load(log_path, block)) {
            read_titles(kTitleLimit, kReadSilent);
            const auto whole = finished_titles();
            log_close();

            // The same log in pieces. The service's recognizers keep state
            // of their own across lines, so the comparison is made with the
            // stand-ins only.
            if (!service && start_load(log_path, block)) {
                g_key_calls = 0;
                ui_hooks.key_waiting = every_third;
                read_titles(1, kReadGauge);
                for (int round = 0; round < 100000 && reader.reader_state != kReaderFinished; ++round) {
                    if (title_store.title_count == 0 && log_eof()) break;
                    log_seek(static_cast<uint32_t>(round * 7));
                    char buf[81];
                    log_gets(buf, sizeof buf);
                    read_titles(round % 2 ? 2 : kTitleLimit, round % 2 ? kReadSilent : kReadBackground);
                }
                if (title_store.title_count == 0 && reader.reader_state == kReaderReading) {
                    // No title anywhere: the one load found none either.
                    check(whole.empty());
                } else {
                    check(finished_titles() == whole);
                }
                log_close();
            }
        }
    }
    ui_hooks_reset();
    title_free_all();
    release_titles();
    script_release();
    unlink(script_path.c_str());
    unlink(log_path.c_str());
    return 0;
}
