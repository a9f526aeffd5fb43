// The output commands on the headless title list with a small log: file
// names are answered by a stand-in prompt, files land in the test's
// temporary directory.
#pragma once

#include <fstream>
#include <sstream>
#include <string>

#include "output/export.h"
#include "output/external_command.h"
#include "output/output_install.h"
#include "output/templates.h"
#include "platform/env.h"
#include "platform/files.h"
#include "reader/content.h"
#include "screen/list_fixture.h"
#include "screen/marks.h"

namespace rova {

// Puts the output commands on top of ListScreen and keeps their side effects inside one test.
// SetUp installs the commands, replaces the file-name question and points TMP at the test's
// directory; TearDown undoes this in reverse, removing print files before TMP and the base go. A
// derived fixture must call both.
class OutputScreen : public ListScreen {
protected:
    void reset_layers() override { reset_state<Layer::output>(); }
    void SetUp() override {
        ListScreen::SetUp();
        output_install();
        answer_ = {};
        asked_ = 0;
        // A lambda without captures cannot reach the fixture object, so the prompt state is static
        // and has to be cleared for each test.
        list_actions.ask_file_name = [](const char* prompt, char* buf, std::size_t cap) {
            ++asked_;
            prompt_ = prompt;
            // On entry buf holds the proposed name; it is copied before an answer overwrites it.
            default_ = buf;
            if (answer_.empty()) return false;
            std::snprintf(buf, cap, "%s", answer_.c_str());
            return true;
        };
        const char* tmp = env_get("TMP");
        saved_tmp_ = tmp ? tmp : "";
        // Tells a TMP that was unset from one that was set but empty.
        had_tmp_ = tmp != nullptr;
        env_set("TMP", dir_.c_str());
        std::strcpy(after_copy_line_number, "1");
    }
    void TearDown() override {
        remove_print_files();
        env_set("TMP", had_tmp_ ? saved_tmp_.c_str() : nullptr);
        ListScreen::TearDown();
    }

    // The next file-name prompt is answered with this (empty: ESC).
    static void answer(const std::string& name) { answer_ = name; }
    std::string path(const std::string& name) const { return dir_ + "/" + name; }
    // A file that cannot be opened reads as "", so use exists() to check for absence.
    static std::string read(const std::string& p) {
        std::ifstream f(p, std::ios::binary);
        std::stringstream ss;
        ss << f.rdbuf();
        return ss.str();
    }
    // Replaces old contents; the stream closes at the end of the statement, so the file is
    // complete for the next line.
    static void write(const std::string& p, const std::string& bytes) { std::ofstream(p, std::ios::binary) << bytes; }
    static bool exists(const std::string& p) {
        FileStatus st;
        return dos_stat(p.c_str(), &st);
    }
    // A toggle: a second call for the same title deselects it.
    static void select(int number) { toggle_selected(record(number)); }
    static bool flag(int number, uint16_t f) { return (record(number)->flags & f) != 0; }
    static std::string expand(const std::string& t, TemplateUse use = TemplateUse::text) {
        return Template(t.c_str()).render(use);
    }
    static void set_text(char* dst, std::size_t cap, const std::string& v) { std::snprintf(dst, cap, "%s", v.c_str()); }

    static inline std::string answer_;
    static inline std::string prompt_;
    static inline std::string default_;
    static inline int asked_ = 0;
    std::string saved_tmp_;
    bool had_tmp_ = false;
};

}  // namespace rova
