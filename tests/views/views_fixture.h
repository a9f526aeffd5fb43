// The title list on the headless console over a small log read by the
// program's own recognizers, with the narrowed views installed.
//
// Logs are written as UTF-8 lines (CR LF added, Shift-JIS on disk). The
// helpers build forum sessions: forum_start() enters a forum and a meeting
// room, msg() gives one message (header, parenthesis line, body) in the
// service's fixed columns.
#pragma once

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "config/run_options.h"
#include "reader/content.h"
#include "reader/log_file.h"
#include "reader/log_files.h"
#include "reader/read_driver.h"
#include "reader/reader_state.h"
#include "reader/recognizers.h"
#include "reader/title_cache_source.h"
#include "screen/content_view.h"
#include "screen/frame.h"
#include "screen/headless_fixture.h"
#include "screen/list_actions.h"
#include "screen/navigation.h"
#include "screen/title_list.h"
#include "store/title_store.h"
#include "temp_dir.h"
#include "views/views_install.h"

namespace rova {

using Lines = std::vector<std::string>;

// Entering forum FMYS and its meeting room `room` (two digits).
inline Lines forum_start(const std::string& room = "03", const std::string& name = "雑談") {
    return {"＜ＦＭ＞ FMYS", "FORUM>MES " + room, "- MES(" + room + "):" + name};
}

// One meeting-room message: number no (three digits), author id (8
// characters), a commented number ref (0: none), its subject and body.
inline Lines msg(int no, const std::string& id, const std::string& subject, int ref = 0,
                 const std::string& body = "", const std::string& room = "03") {
    char head[64];
    std::snprintf(head, sizeof head, "%03d/%03d   %-8s  %-16s", no, no, id.c_str(), "Writer");
    std::string paren = "(" + room + ")  95/01/02 12:34";
    if (ref) {
        char r[16];
        std::snprintf(r, sizeof r, "   %05d", ref);
        paren += r;
    }
    return {std::string(head) + "　" + subject, paren, body.empty() ? "body of " + std::to_string(no) : body};
}

inline Lines operator+(Lines a, const Lines& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

class ViewsScreen : public HeadlessScreen {
protected:
    void reset_layers() override { reset_state<Layer::views>(); }
    void SetUp() override {
        HeadlessScreen::SetUp();
        tmp_.create();
        dir_ = tmp_.path();
        settings.use_ems = 0;
        settings.mark_mode = 0;
        settings.confirm_quit = 0;
        prepare();
    }
    void TearDown() override {
        HeadlessScreen::TearDown();
        tmp_.remove();
    }

    // The store and the reader fresh, with the settings in force (a test
    // that changes the title layout or EMS calls it again).
    void prepare() {
        reset_load<Layer::views>();
        run_options_reset();
        ASSERT_EQ(title_memory_setup(), 0);
        views_install();
        frame_install();
        screen_state.screen_mode = 1;
    }

    // Writes the log and reads all of it as the single file of the run.
    void open_log(const Lines& lines) {
        std::string bytes;
        for (const auto& l : lines) bytes += sj(l) + "\r\n";
        open_bytes(bytes);
    }
    void open_bytes(const std::string& bytes, bool read = true) {
        const std::string p = dir_ + "/TEST.LOG";
        std::ofstream(p, std::ios::binary) << bytes;
        log_files_set_current(p.c_str());
        log_files.file_count = 1;
        log_files.current_index = 1;
        ASSERT_EQ(log_open_file(1), 0);
        if (read) read_titles(kTitleLimit, kReadSilent);
    }

    // The list runs the scripted keys and quits.
    int run_list(int32_t start = 0) {
        con.key(TermKey::f1);
        return title_list_run(start);
    }

    // What the screen shows when the script reaches this point.
    void snap() {
        con.action([this] { snaps_.push_back(screen_rows()); });
    }
    std::vector<std::string> screen_rows() const {
        std::vector<std::string> v;
        for (int r = 1; r <= screen_state.screen_lines; ++r) v.push_back(con.row_text(r));
        return v;
    }
    // The title rows of a snapshot (rows 3 on, up to the first empty row).
    static std::vector<std::string> list_rows(const std::vector<std::string>& s) {
        std::vector<std::string> v;
        for (std::size_t r = 2; r + 2 < s.size() && !s[r].empty(); ++r) v.push_back(s[r]);
        return v;
    }
    // The row drawn in a cursor colour (0 when none).
    int cursor_row() const {
        for (int r = 3; r <= screen_state.screen_lines - 2; ++r)
            if (con.attr_at(1, r) & 0x08) return r;
        return 0;
    }

    static std::string text_of(TitleRecord* r) { return r ? sjis_to_utf8(title_info(r)->text) : "(none)"; }
    // The texts of the shown records in view order (the end record left out).
    static std::vector<std::string> shown_texts() {
        std::vector<std::string> v;
        for (TitleRecord* r = title_store.view_first; r && r->kind != title_kind::end_of_data; r = r->next)
            if (r->number) v.push_back(text_of(r));
        return v;
    }
    // The records of the store in store order (the end record included).
    static std::vector<TitleRecord*> store_records() {
        std::vector<TitleRecord*> v;
        for (TitleRecord* r = title_store.first_title; r; r = r->next) v.push_back(r);
        return v;
    }
    // The first record with this message number and kind.
    static TitleRecord* message(uint32_t no, uint16_t kind = title_kind::forum_message) {
        for (TitleRecord* r = title_store.first_title; r; r = r->next)
            if (r->kind == kind && title_info(r)->msg_no == no) return r;
        return nullptr;
    }
    static TitleRecord* first_of_kind(uint16_t kind) {
        for (TitleRecord* r = title_store.first_title; r; r = r->next)
            if (r->kind == kind) return r;
        return nullptr;
    }

    // The store is one well-formed list: links agree both ways, it ends
    // with the end-of-data record, the view numbers its shown records 1, 2,
    // ... and the end record one more.
    static void expect_store_sound() {
        const TitleStore& s = title_store;
        ASSERT_NE(s.first_title, nullptr);
        EXPECT_EQ(s.first_title->prev, nullptr);
        int count = 0;
        uint16_t number = 0;
        TitleRecord* last = nullptr;
        bool view_seen = false;
        for (TitleRecord* r = s.first_title; r; r = r->next) {
            ASSERT_LT(++count, 100000) << "the list does not end";
            if (r->next) {
                ASSERT_EQ(r->next->prev, r);
            }
            if (r == s.view_first) view_seen = true;
            if (r->kind != title_kind::end_of_data && r->number) {
                EXPECT_TRUE(view_seen) << "a shown record before view_first";
                EXPECT_EQ(r->number, ++number);
            }
            EXPECT_EQ(r->flags & title_flag::keep_mark, 0);
            last = r;
        }
        EXPECT_EQ(last, s.last_title);
        ASSERT_NE(last, nullptr);
        EXPECT_EQ(last->kind, title_kind::end_of_data);
        EXPECT_EQ(last->number, number + 1);
    }

    static void bind(char key, uint8_t command) { settings.key_command_map[static_cast<uint8_t>(key)] = command; }

    TempDir tmp_;
    std::string dir_;
    std::vector<std::vector<std::string>> snaps_;
};

}  // namespace rova
