// Helpers for the configuration tests: files written as Shift-JIS from
// UTF-8 text, a scratch directory that is also the current directory, and
// a recorder for the messages the loaders report.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "config/config_file.h"
#include "config/run_options.h"
#include "config/script_file.h"
#include "config/settings.h"
#include "platform/encoding.h"
#include "platform/env.h"
#include "platform/heap.h"
#include "platform/hooks.h"
#include "reset_state.h"
#include "temp_dir.h"

// The fields of Settings held in place (everything but the pointers).
#define ROVA_SETTINGS_PLAIN_FIELDS(X)                                                              \
    X(editor_command) X(start_line_mode) X(type_delay) X(cut_default_file) X(post_file)            \
    X(confirm_quit) X(title_list_default_file) X(yes_no_default) X(rewrite_without_asking)         \
    X(rewrite_in_place) X(return_flag) X(jump_mode_start) X(mark_mode) X(clock_mode) X(ka_mode)    \
    X(backup_dir) X(print_command) X(start_mode) X(reread_wait) X(auto_display_interval)           \
    X(reread_count) X(machine_type) X(dir_sort_mode) X(file_list_sort_mode) X(page_scroll_mode)    \
    X(tree_chars) X(tab_width) X(head_flag) X(title_list_header) X(unread_file)                    \
    X(read_tracking_mode) X(title_display_mode) X(separator_flag) X(print_separator)               \
    X(backup_suffix) X(cache_suffix) X(pf_bank_cycling) X(dlm_flag) X(console_start_string)        \
    X(console_end_string) X(use_ems) X(short_cache_records) X(compact_titles) X(auto_delete_flags) \
    X(log_dir) X(log_drive) X(batch_action) X(title_split) X(read_mark_flag) X(handle_name)        \
    X(list_hide_system) X(post_per_title) X(inet_mode) X(log_encoding) X(output_encoding) X(color_table) X(key_command_map)           \
    X(key_labels) X(post_templates) X(after_copy_command) X(copy_header) X(copy_footer)            \
    X(user_commands) X(ka_line_count) X(forum_line_count) X(class_file_table) X(hp_path_table)     \
    X(patio_path_table) X(class_file_default)
// These fields hold addresses, so their raw bytes would differ between two equal loads.
// settings_fields writes each of them out by hand: a name added here satisfies the offset check in
// FieldListCoversSettings, but is not compared until a block for it is added there too.
#define ROVA_SETTINGS_POINTER_FIELDS(X) \
    X(pad_command) X(major_class_names) X(detail_class_names) X(ka_lines) X(forum_lines) X(inet_to)

namespace rova::testing {

inline std::string sj(const std::string& utf8) { return utf8_to_sjis(utf8); }
inline std::string u8(const char* sjis) { return sjis ? sjis_to_utf8(sjis) : "(null)"; }

// Binary mode keeps line ends and invalid bytes exactly as given, which the CR LF and bad-byte
// cases depend on. The stream closes on return, so the file is complete before a loader opens it.
inline void write_file(const std::filesystem::path& p, const std::string& bytes) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// Every field of Settings as name and bytes (pointers as the texts they
// point to), so that two loads can be compared field by field.
struct SettingsField {
    const char* name;
    std::string bytes;
};

// The sign keeps null apart from empty text: null gives "-", "" gives "+", and the text "-" gives
// "+-".
inline std::string far_text(const char* p) { return p ? std::string("+") + p : std::string("-"); }

// The fields come out in the same order on each call, which settings_differences needs because it
// pairs them by index.
inline std::vector<SettingsField> settings_fields(const Settings& s) {
    std::vector<SettingsField> out;
    // The explicit length keeps zero bytes, so whatever follows the terminator in a character
    // array is compared as well.
    const auto raw = [&](const char* name, const void* p, std::size_t n) {
        out.push_back({name, std::string(static_cast<const char*>(p), n)});
    };
// sizeof covers the whole member, arrays included. A pointer in the plain list would be compared
// by its address, not by its text.
#define ROVA_PLAIN(f) raw(#f, &s.f, sizeof s.f);
    ROVA_SETTINGS_PLAIN_FIELDS(ROVA_PLAIN)
#undef ROVA_PLAIN
    out.push_back({"pad_command", far_text(s.pad_command)});
    std::string t;
    // The newline closes each entry, so text cannot move to a neighbouring slot unnoticed: a
    // defined class "x" followed by an undefined null one gives "1+x\n0-\n".
    for (const ClassName& c : s.major_class_names) t += char('0' + c.defined) + far_text(c.text) + '\n';
    out.push_back({"major_class_names", t});
    t.clear();
    for (const ClassName& c : s.detail_class_names) t += char('0' + c.defined) + far_text(c.text) + '\n';
    out.push_back({"detail_class_names", t});
    t.clear();
    for (const char* l : s.ka_lines) t += far_text(l) + '\n';
    out.push_back({"ka_lines", t});
    t.clear();
    for (const char* l : s.forum_lines) t += far_text(l) + '\n';
    out.push_back({"forum_lines", t});
    t.clear();
    for (const char* l : s.inet_to) t += far_text(l) + '\n';
    out.push_back({"inet_to", t});
    return out;
}

// The names of the fields in which two states differ.
inline std::vector<std::string> settings_differences(const std::vector<SettingsField>& a,
                                                     const std::vector<SettingsField>& b) {
    std::vector<std::string> names;
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i)
        if (a[i].bytes != b[i].bytes) names.push_back(a[i].name);
    return names;
}

// The hooks set in SetUp are lambdas without captures, so they reach the list through this
// function. It outlives a single test, hence the clear in SetUp.
inline std::vector<std::string>& messages() {
    static std::vector<std::string> m;
    return m;
}

// Each test starts in an empty scratch directory with the defaults in
// place, no configuration reachable through the search, and a hook that
// records messages (as UTF-8).
class ConfigTest : public ::testing::Test {
protected:
    void SetUp() override {
        old_cwd_ = std::filesystem::current_path();
        dir_ = tmp_.path();
        std::filesystem::create_directories(dir_ / "xdg");
        std::filesystem::current_path(dir_);
        save_env("XDG_CONFIG_HOME", (dir_ / "xdg").string().c_str());
        save_env("PATH", (dir_ / "bin").string().c_str());
        save_env("TEMP", nullptr);
        reset_state<Layer::config>();
        script_release();
        config_path[0] = 0;
        messages().clear();
        ui_hooks.message = [](const char* t) { messages().push_back(sjis_to_utf8(t)); };
        startup_error_hook = [](const char* t, int) { messages().push_back(sjis_to_utf8(t)); };
        // Taken last, so that blocks released or allocated by the resets above do not count
        // against the test.
        heap_base_ = heap_in_use();
    }

    void TearDown() override {
        // Settings and script give back their blocks before the count; what remains above the
        // baseline was leaked by the test. The full state reset waits until after the check.
        settings_reset();
        script_release();
        EXPECT_EQ(heap_in_use(), heap_base_) << "far-heap blocks left behind";
        reset_state<Layer::config>();
        // Newest first, so a variable saved twice ends with its oldest value: XDG_CONFIG_HOME
        // saved again inside a test returns first to the scratch path, then to what it was before
        // SetUp.
        for (auto it = saved_env_.rbegin(); it != saved_env_.rend(); ++it)
            env_set(it->first.c_str(), it->second.has ? it->second.value.c_str() : nullptr);
        // Done while tmp_ still exists, since members are destroyed only after TearDown.
        std::filesystem::current_path(old_cwd_);
    }

    void save_env(const char* name, const char* value) {
        const char* old = env_get(name);
        // The old value is copied before env_set can disturb the pointer. The flag separates an
        // unset variable from an empty one, so TearDown can unset it again.
        saved_env_.push_back({name, {old != nullptr, old ? old : ""}});
        env_set(name, value);
    }

    // Writes a configuration (UTF-8 text, converted) and loads it.
    int load_text(const std::string& utf8, const char* name = "test.cfg") {
        write_file(dir_ / name, sj(utf8));
        std::string p = (dir_ / name).string();
        // load_config takes a writable buffer with its size, because it also stores the path it
        // finds when the buffer starts out empty.
        std::snprintf(path_, sizeof path_, "%s", p.c_str());
        return load_config(path_, sizeof path_);
    }
    // The same with the version line in front.
    int load(const std::string& body) { return load_text("V1.80 test\n" + body); }

    TempDir tmp_;
    std::filesystem::path dir_;
    char path_[kConfigPathCap + 1] = {};

private:
    struct Saved {
        bool has;
        std::string value;
    };
    std::filesystem::path old_cwd_;
    std::vector<std::pair<std::string, Saved>> saved_env_;
    std::size_t heap_base_ = 0;
};

}  // namespace rova::testing
