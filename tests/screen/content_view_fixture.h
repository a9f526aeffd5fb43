// A headless screen with a small log loaded: the titles of the content view
// and auto display tests, built from a list of (kind, title, body) items.
// The log file is the bodies one after another; each title's stretch is its
// body, and the end-of-data record closes the load as the reader would.
#pragma once

#include <fstream>
#include <string>
#include <vector>

#include "headless_fixture.h"
#include "reader/content.h"
#include "reader/log_file.h"
#include "reader/log_files.h"
#include "reader/read_driver.h"
#include "reader/reader_state.h"
#include "reader/title_append.h"
#include "screen/content_view.h"
#include "screen/frame.h"
#include "screen/list_actions.h"
#include "screen/navigation.h"
#include "store/title_store.h"
#include "temp_dir.h"

namespace rova {

struct ViewItem {
    uint16_t kind;
    std::string title;  // UTF-8
    std::string body;   // Shift-JIS bytes of its lines
};

class ViewScreen : public HeadlessScreen {
protected:
    void SetUp() override {
        HeadlessScreen::SetUp();
        tmp_.create();
        dir_ = tmp_.path();
        settings.use_ems = 0;
        settings.read_tracking_mode = 1;
        settings.mark_mode = 0;  // no line-end marks, so rows read as plain text
        frame_install();
        ASSERT_EQ(title_memory_setup(), 0);
    }

    void TearDown() override {
        HeadlessScreen::TearDown();
        tmp_.remove();
    }

    // Writes the log and appends a record per item, then the end-of-data
    // record; the reader counts as finished.
    void load(const std::vector<ViewItem>& items) {
        std::string log;
        for (const auto& it : items) log += it.body;
        const std::string path = dir_ + "/VIEW.LOG";
        std::ofstream(path, std::ios::binary) << log;
        log_files_set_current(path.c_str());
        log_files.file_count = 1;
        log_files.current_index = 1;
        ASSERT_EQ(log_open_file(1), 0);
        uint32_t pos = 0;
        int32_t line = 0;
        for (const auto& it : items) {
            reader.cur_start = pos;
            reader.cur_line = line;
            const std::string text = sj(it.title);
            if (title_kind_is_header(it.kind)) {
                ASSERT_EQ(title_append_header(it.kind, text.c_str()), 0);
                reader.group_ref = title_store.title_count - 1;
            } else {
                ASSERT_EQ(title_append_item(it.kind, text.c_str()), 0);
            }
            pos += static_cast<uint32_t>(it.body.size());
            for (char c : it.body) line += c == '\n';
        }
        reader.cur_start = pos;
        reader.cur_line = line;
        ASSERT_EQ(title_append_header(title_kind::end_of_data, "END"), 0);
        reader.reader_state = kReaderFinished;
        log_files.file_changed[1] = 0;
    }

    // Record n (1-based number).
    static TitleRecord* rec(int n) {
        for (TitleRecord* r = title_store.first_title; r; r = r->next)
            if (r->number == n) return r;
        return nullptr;
    }

    // n numbered lines "name-1" ... as a body.
    static std::string lines(const std::string& name, int n) {
        std::string s;
        for (int i = 1; i <= n; ++i) s += name + "-" + std::to_string(i) + "\n";
        return s;
    }

    int page() const { return screen_state.screen_lines - 4; }
    // The text rows 3 to screen_lines-2.
    std::vector<std::string> body_rows() const {
        std::vector<std::string> v;
        for (int r = 3; r <= screen_state.screen_lines - 2; ++r) v.push_back(row(r));
        return v;
    }
    // The line counter of the status line ("%3d/%3dﾗｲﾝ" at column 66).
    std::string line_counter() const {
        const std::string s = message_row();
        const size_t at = s.find("ﾗｲﾝ");
        if (at == std::string::npos || at < 7) return "";
        return s.substr(at - 7, 7);
    }

    TempDir tmp_;
    std::string dir_;
};

}  // namespace rova
