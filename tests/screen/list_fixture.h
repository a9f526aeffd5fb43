// The title list on the headless console with a small log read by the real
// reading driver, so that lazy loading, the content view and the TYPE
// display work on real file positions.
//
// The log's lines are read by a test recognizer:
//   "H name"   an area header (kind 130)
//   "T text"   a forum message (kind 4)
//   "S text"   an empty separator followed by a message at the same place
// every other line is content of the title before it.
#pragma once

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "config/run_options.h"
#include "reader/log_file.h"
#include "reader/log_files.h"
#include "reader/read_driver.h"
#include "reader/reader_state.h"
#include "reader/recognizers.h"
#include "reader/title_append.h"
#include "reader/title_cache_source.h"
#include "screen/frame.h"
#include "screen/list_actions.h"
#include "screen/navigation.h"
#include "screen/title_list.h"
#include "screen/headless_fixture.h"
#include "store/title_store.h"
#include "temp_dir.h"

namespace rova {

inline int list_test_items() {
    const char* line = reader.line_buf;
    std::string text = line;
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    if (text.size() < 2 || text[1] != ' ') return kItemNone;
    reader.cur_start = reader.line_start;
    reader.cur_line = reader.line_index;
    const std::string body = text.substr(2);
    switch (text[0]) {
        case 'H':
            reader.group_ref = title_store.title_count;
            return title_append_header(title_kind::forum_header, body.c_str()) < 0 ? kItemFailed : kItemHeader;
        case 'S':
            if (title_append_item(title_kind::separator, "-----") < 0) return kItemFailed;
            [[fallthrough]];
        case 'T':
            return title_append_item(title_kind::forum_message, body.c_str()) < 0 ? kItemFailed : kItemAppended;
        default:
            return kItemNone;
    }
}

class ListScreen : public HeadlessScreen {
protected:
    void SetUp() override {
        HeadlessScreen::SetUp();
        tmp_.create();
        dir_ = tmp_.path();
        settings.use_ems = 0;
        recognizers.item_line = list_test_items;
        ASSERT_EQ(title_memory_setup(), 0);
        frame_install();
    }
    void TearDown() override {
        HeadlessScreen::TearDown();
        tmp_.remove();
    }

    // "T title 1" ... "T title n", each with one line of content.
    static std::string titles(int n, int from = 1) {
        std::string s;
        for (int i = from; i < from + n; ++i) s += "T title " + std::to_string(i) + "\r\nbody " + std::to_string(i) + "\r\n";
        return s;
    }

    // Writes the log (UTF-8 text, stored as Shift-JIS) and opens it as the
    // single file of the run; `first` titles are read now (0: all), the rest
    // as the list needs them.
    void open_log(const std::string& utf8, int first = 0) { open_bytes(sj(utf8), first); }
    void open_bytes(const std::string& bytes, int first = 0) {
        const std::string p = dir_ + "/TEST.LOG";
        std::ofstream(p, std::ios::binary) << bytes;
        log_files_set_current(p.c_str());
        log_files.file_count = 1;
        log_files.current_index = 1;
        ASSERT_EQ(log_open_file(1), 0);
        read_titles(first > 0 ? first : kTitleLimit, kReadSilent);
    }

    // The keys that leave the list: 終了, and yes to the question.
    void quit_keys() {
        con.key(TermKey::f1);
        con.text("y");
    }
    // Binds a plain key to a command, as the key assignment block does.
    static void bind(char key, uint8_t command) { settings.key_command_map[static_cast<uint8_t>(key)] = command; }

    // What the screen shows when the script reaches this point.
    void snap() {
        con.action([this] { snaps_.push_back(screen()); });
    }
    struct Screen {
        std::vector<std::string> rows;  // rows 1..25 as UTF-8, index 0 = row 1
        int cursor = 0;                 // the row drawn in a cursor colour, 0 none
        const std::string& operator[](int r) const { return rows[r - 1]; }
    };
    Screen screen() const {
        Screen s;
        for (int r = 1; r <= screen_state.screen_lines; ++r) s.rows.push_back(con.row_text(r));
        // Cursor colours are the reverse-video entries of the colour table.
        for (int r = 3; r <= screen_state.screen_lines - 2; ++r)
            if (con.attr_at(1, r) & 0x08) s.cursor = r;
        return s;
    }

    static TitleRecord* record(int number) {
        for (TitleRecord* r = title_store.first_title; r; r = r->next)
            if (r->number == number) return r;
        return nullptr;
    }
    static std::string text_of(TitleRecord* r) { return r ? sjis_to_utf8(title_info(r)->text) : "(none)"; }

    TempDir tmp_;
    std::string dir_;
    std::vector<Screen> snaps_;
};

}  // namespace rova
