// Shared set-up of the reader tests: a clean reader and title store for each
// test, a temporary directory, messages captured, and fixture logs written
// as readable UTF-8 with escapes for the bytes that matter.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "config/run_options.h"
#include "config/settings.h"
#include "platform/encoding.h"
#include "platform/heap.h"
#include "platform/hooks.h"
#include "reader/log_file.h"
#include "reader/log_files.h"
#include "reader/read_driver.h"
#include "reader/reader_state.h"
#include "reader/recognizers.h"
#include "reader/title_cache_source.h"
#include "reset_state.h"
#include "store/title_store.h"
#include "temp_dir.h"

namespace rova::test {

// UTF-8 text to Shift-JIS; the escapes \r \n \b \t \0 \\ and \xHH give raw
// bytes (so "\x1a", a lone lead byte "\x82" or the FM-R form "\x85\x40").
inline std::string sjis(const std::string& text) {
    std::string out, run;
    auto flush = [&] {
        out += utf8_to_sjis(run);
        run.clear();
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\' || i + 1 >= text.size()) {
            run += text[i];
            continue;
        }
        char e = text[++i];
        flush();
        switch (e) {
            case 'r': out += '\r'; break;
            case 'n': out += '\n'; break;
            case 'b': out += '\b'; break;
            case 't': out += '\t'; break;
            case '0': out += '\0'; break;
            case '\\': out += '\\'; break;
            case 'x':
                out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
                i += 2;
                break;
            default: out += '\\'; out += e; break;
        }
    }
    flush();
    return out;
}

// A fixture of tests/fixtures/reader, converted as above.
inline std::string fixture(const std::string& name) {
    std::ifstream in(std::string(ROVA_FIXTURES) + "/reader/" + name, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return sjis(ss.str());
}

inline void write_file(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

inline std::vector<std::string>& messages() {
    static std::vector<std::string> m;
    return m;
}
inline void capture(const char* text) { messages().push_back(text); }

// The UTF-8 form of a record's title text.
inline std::string text_of(TitleRecord* rec) { return sjis_to_utf8(title_info(rec)->text); }

class ReaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        reset_state<Layer::reader>();
        tmp_.create();
        dir_ = tmp_.path();
        settings.use_ems = 0;
        settings.separator_flag = 0;
        settings.read_tracking_mode = 0;
        settings.start_mode = 0;
        ui_hooks.message = ui_hooks.message_wait = ui_hooks.error_wait = capture;
        messages().clear();
        ASSERT_EQ(title_memory_setup(), 0);
    }
    void TearDown() override {
        reset_state<Layer::reader>();
        tmp_.remove();
    }

    std::string path(const std::string& name) const { return dir_ + "/" + name; }

    // Writes the bytes as a log, opens it as file 1 of a one-file run.
    void open_log(const std::string& bytes, const std::string& name = "TEST.LOG") {
        write_file(path(name), bytes);
        log_files_set_current(path(name).c_str());
        log_files.file_count = 1;
        log_files.current_index = 1;
        ASSERT_NE(log_open(path(name).c_str()), nullptr);
    }

    // Records of the store in load order.
    static std::vector<TitleRecord*> records() {
        std::vector<TitleRecord*> v;
        for (TitleRecord* r = title_store.first_title; r; r = r->next) v.push_back(r);
        return v;
    }

    TempDir tmp_;
    std::string dir_;
};

}  // namespace rova::test
