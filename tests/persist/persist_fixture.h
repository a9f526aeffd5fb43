// Logs, title cache files and rewrites in a temporary directory, read by the
// real reading driver and a small recognizer:
//   "H name"       an area header (kind 130)
//   "T text"       a forum message (kind 4)
//   "Mn text"      a forum message numbered n
//   "Sn text"      a separator, then a message numbered n
// every other line is content of the title before it. Each test run of
// `load` stands for one run of the program: nothing is kept in memory but
// what the files hold (next_run).
#pragma once

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "persist/change_watch.h"
#include "persist/exit_processing.h"
#include "persist/persist_install.h"
#include "persist/title_cache.h"
#include "persist/unread_memory.h"
#include "platform/files.h"
#include "screen/list_fixture.h"
#include "screen/marks.h"

namespace rova {

inline int g_item_calls = 0;

inline int persist_test_items() {
    ++g_item_calls;
    std::string text = reader.line_buf;
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    if (text.size() >= 3 && (text[0] == 'M' || text[0] == 'S') && text[1] >= '0' && text[1] <= '9') {
        const std::size_t blank = text.find(' ');
        if (blank == std::string::npos) return kItemNone;
        reader.cur_start = reader.line_start;
        reader.cur_line = reader.line_index;
        if (text[0] == 'S' && title_append_item(title_kind::separator, "-----") < 0) return kItemFailed;
        if (title_append_item(title_kind::forum_message, text.substr(blank + 1).c_str()) < 0) return kItemFailed;
        title_info(title_store.last_title)->msg_no = static_cast<uint32_t>(std::stoul(text.substr(1, blank - 1)));
        return kItemAppended;
    }
    return list_test_items();
}

class PersistTest : public ListScreen {
protected:
    void reset_layers() override { reset_state<Layer::persist>(); }
    void SetUp() override {
        ListScreen::SetUp();
        persist_install();
        recognizers.item_line = persist_test_items;
        g_item_calls = 0;
        settings.read_tracking_mode = 3;
        settings.rewrite_without_asking = 1;
        cache_dir_ = dir_ + "/cache/";
        std::snprintf(settings.unread_file, sizeof settings.unread_file, "%s", cache_dir_.c_str());
    }
    void TearDown() override {
        close_cache_section();
        end_cache_update(false);
        ListScreen::TearDown();
    }

    std::string log_path() const { return dir_ + "/TEST.LOG"; }
    std::string cache_path() const { return cache_dir_ + "TEST.NIF"; }

    static std::string read_file(const std::string& p) {
        std::ifstream in(p, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    static void write_file(const std::string& p, const std::string& bytes) {
        std::ofstream(p, std::ios::binary | std::ios::trunc) << bytes;
    }
    static bool exists(const std::string& p) {
        struct stat st;
        return ::stat(p.c_str(), &st) == 0;
    }
    static std::vector<std::string> lines_of(const std::string& text) {
        std::vector<std::string> v;
        std::string cur;
        for (char c : text) {
            if (c == '\n') {
                if (!cur.empty() && cur.back() == '\r') cur.pop_back();
                v.push_back(cur);
                cur.clear();
            } else {
                cur += c;
            }
        }
        if (!cur.empty()) v.push_back(cur);
        return v;
    }
    // The names in dir (for "no temporary file is left").
    static std::vector<std::string> names_in(const std::string& dir) {
        std::vector<DirEntry> entries;
        std::vector<std::string> v;
        if (dos_list_dir(dir.c_str(), &entries))
            for (const DirEntry& e : entries) v.push_back(e.name);
        std::sort(v.begin(), v.end());
        return v;
    }

    // One run: the log at path (written first when bytes are given) is the
    // single file of the run, opened and read to its end.
    void load(const std::string& path, const std::string* bytes = nullptr) {
        if (bytes) write_file(path, *bytes);
        log_files_set_current(path.c_str());
        log_files.file_count = 1;
        log_files.current_index = 1;
        ASSERT_EQ(log_open_file(1), 0);
        record_log_time();
        read_titles(kTitleLimit, kReadSilent);
    }
    void load_log(const std::string& bytes) { load(log_path(), &bytes); }

    // Everything in memory goes, as at the end of the program.
    void next_run() {
        close_cache_section();
        log_close();
        title_free_all();
        release_titles();
        title_store_reset();
        ASSERT_EQ(title_memory_setup(), 0);
        reader_reset();
        list_state_reset();
        std::memset(log_files.file_changed, 0, sizeof log_files.file_changed);
        log_watch_reset();
        unread_memory.unread_position = 0;
        g_item_calls = 0;
    }

    // The records as a parse makes them (flags only with with_flags).
    static std::vector<std::string> dump(bool with_flags = false) {
        std::vector<std::string> v;
        for (TitleRecord* r = title_store.first_title; r; r = r->next) {
            TitleInfo* i = title_info(r);
            char line[240];
            std::snprintf(line, sizeof line, "%u #%u g%u L%u %u-%u m%u f%x %s", r->kind, r->number,
                          r->group ? r->group->number : 0, i->line_no, i->start_pos, i->end_pos, i->msg_no,
                          with_flags ? r->flags : 0,
                          r->kind == title_kind::separator ? "<sep>" : sjis_to_utf8(i->text).c_str());
            v.push_back(line);
        }
        return v;
    }
    // The dump of a fresh parse of the log at path (the cache not used).
    std::vector<std::string> fresh_parse(const std::string& path) {
        const uint8_t mode = settings.read_tracking_mode;
        settings.read_tracking_mode = 0;
        next_run();
        load(path);
        auto d = dump();
        next_run();
        settings.read_tracking_mode = mode;
        return d;
    }
    static void mark(int number, uint16_t flag) {
        TitleRecord* r = record(number);
        ASSERT_NE(r, nullptr) << number;
        for (uint16_t bit = 1; bit; bit = static_cast<uint16_t>(bit << 1))
            if (flag & bit) title_set_mark(r, bit, true);
        set_change_mark();
    }
    static uint16_t flags_of(int number) {
        TitleRecord* r = record(number);
        return r ? static_cast<uint16_t>(r->flags & (title_flag::read | title_flag::tagged)) : 0xFFFF;
    }
    // The message line when the script reaches this point.
    void snap_message() {
        con.action([this] { messages_.push_back(message_row()); });
    }

    std::string cache_dir_;
    std::vector<std::string> messages_;
};

}  // namespace rova
