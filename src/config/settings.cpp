// Built-in defaults of Settings, emptying the block tables, and the default
// key map.
#include "config/settings.h"

#include <cstddef>
#include <cstring>
#include <string>

#include "config/command_codes.h"
#include "config/config_file.h"
#include "config/keyword_table.h"
#include "platform/heap.h"

namespace rova {

Settings settings;

namespace {
// The record holds its defaults from the start of the run.
[[maybe_unused]] const bool g_settings_ready = (settings_reset(), true);
}  // namespace

const std::array<uint8_t, kColorCount> kDefaultColorTable = {
    0x0F, 0x0D, 0x0E, 0x0C, 0x05, 0x0D, 0x07, 0x0F, 0x05, 0x0D, 0x02, 0x0A, 0x07,
    0x0C, 0x0F, 0x0C, 0x0A, 0x0C, 0x0C, 0x0C, 0x01, 0x09, 0x02, 0x0A, 0x03, 0x0B,
    0x27, 0x2F, 0x06, 0x0E, 0x01, 0x05, 0x0F, 0x0D, 0x0F, 0x07, 0x06, 0x04, 0x02};

namespace {

template <std::size_t N>
void set_text(char (&field)[N], const std::string& value) {
    std::memset(field, 0, N);
    std::memcpy(field, value.c_str(), value.size() < N - 1 ? value.size() : N - 1);
}

void free_class_names(std::array<ClassName, kClassSlots>& slots) {
    for (ClassName& s : slots) {
        far_free(s.text);
        s = {0, nullptr};
    }
}

}  // namespace

void key_map_set_defaults(std::array<uint8_t, 256>& map) {
    map.fill(cmd::none);
    map[0x08] = cmd::backspace;
    map[0x09] = cmd::tab;
    map[0x0D] = cmd::ret;
    map[0x1B] = cmd::esc;
    map[0x20] = cmd::select;  // 空白
    const std::pair<char, uint8_t> letters[] = {{'D', cmd::auto_display}, {'E', cmd::write_quit},
                                                {'H', cmd::help},         {'O', cmd::organize_major},
                                                {'P', cmd::organize_detail}, {'T', cmd::title_output}};
    for (auto [ch, command] : letters) {
        map[static_cast<uint8_t>(ch)] = command;
        map[static_cast<uint8_t>(ch - 'A' + 'a')] = command;
    }
    // PF1-PF10 of every bank carry the command of their own number.
    for (int k = 0x81; k <= 0x8A; ++k) map[k] = static_cast<uint8_t>(k);
    for (int k = 0xA1; k <= 0xAA; ++k) map[k] = static_cast<uint8_t>(k);
    for (int k = 0xC1; k <= 0xCA; ++k) map[k] = static_cast<uint8_t>(k);
    for (int k = 0xF5; k <= 0xFE; ++k) map[k] = static_cast<uint8_t>(k);
    map[0x8B] = cmd::title_output;     // PF11
    map[0x8C] = cmd::help;             // PF12
    map[0x8D] = cmd::organize_major;   // PF13
    map[0x8E] = cmd::organize_detail;  // PF14
    map[0x8F] = cmd::write_quit;       // PF15
    // ↑ ↓ ← → carry their own.
    for (int k = 0x90; k <= 0x93; ++k) map[k] = static_cast<uint8_t>(k);
    map[0x94] = cmd::up;            // 前行
    map[0x95] = cmd::down;          // 次行
    map[0x96] = cmd::top;           // HOME
    map[0x97] = cmd::help;          // ｾﾝﾀﾘﾝｸﾞ
    map[0x98] = cmd::copy;          // 挿入
    map[0x99] = cmd::designate;     // 削除
    map[0x9A] = cmd::ret;           // 実行
    map[0x9B] = cmd::esc;           // 取消
    map[0x9C] = cmd::file_back;     // 前頁
    map[0x9D] = cmd::none;          // 頁指定
    map[0x9E] = cmd::file_forward;  // 次頁
    map[0x9F] = cmd::esc;           // 改頁
    map[0xA0] = cmd::post;          // S+ﾘﾀｰﾝ
    map[0xB0] = cmd::top;           // S+↑
    map[0xB1] = cmd::last;          // S+↓
    map[0xB2] = cmd::file_back;     // S+←
    map[0xB3] = cmd::file_forward;  // S+→
    map[0xB4] = cmd::up;            // S+前行
    map[0xB5] = cmd::down;          // S+次行
    map[0xB6] = cmd::last;          // CLS
    map[0xB7] = cmd::help;          // S+ｾﾝﾀﾘﾝｸﾞ
    map[0xB8] = cmd::copy;          // S+挿入
    map[0xB9] = cmd::designate;     // S+削除
    map[0xBC] = cmd::file_back;     // S+前頁
    map[0xBE] = cmd::file_forward;  // S+次頁
    map[0xE0] = cmd::auto_display;  // PF16
}

void settings_empty_tables() {
    Settings& s = settings;
    free_class_names(s.major_class_names);
    free_class_names(s.detail_class_names);
    std::memset(s.post_templates, 0, sizeof s.post_templates);
    s.after_copy_command[0] = s.copy_header[0] = s.copy_footer[0] = 0;
    std::memset(s.user_commands, 0, sizeof s.user_commands);
    for (int i = 0; i < s.ka_line_count; ++i) far_free(s.ka_lines[i]);
    std::memset(s.ka_lines, 0, sizeof s.ka_lines);
    s.ka_line_count = 0;
    for (int i = 0; i < s.forum_line_count; ++i) far_free(s.forum_lines[i]);
    std::memset(s.forum_lines, 0, sizeof s.forum_lines);
    s.forum_line_count = 0;
    for (auto& t : s.tree_chars) t[2] = 0;
    std::memset(s.class_file_table, 0, sizeof s.class_file_table);
    std::memset(s.hp_path_table, 0, sizeof s.hp_path_table);
    std::memset(s.patio_path_table, 0, sizeof s.patio_path_table);
    std::memset(s.class_file_default, 0, sizeof s.class_file_default);
    std::memset(s.key_labels.data(), 0, sizeof(KeyLabel) * s.key_labels.size());
    for (char*& t : s.inet_to) {
        far_free(t);
        t = nullptr;
    }
}

void settings_reset() {
    Settings& s = settings;
    settings_empty_tables();
    far_free(s.pad_command);
    // The keyword settings are plain data: zero them, then set the defaults.
    std::memset(&s, 0, offsetof(Settings, color_table));

    // Numbers, flags and texts: the defaults of the keyword table (texts
    // that name DOS programs and places take their POSIX equivalents there).
    keyword_defaults_apply();
    // Settings with several values or read by a block have theirs here.
    for (int i = 0; i < 4; ++i) set_text(s.tree_chars[i], std::string(kDefaultTreeChars + 2 * i, 2));
    set_text(s.backup_suffix, kDefaultBackupSuffix);
    set_text(s.cache_suffix, kDefaultCacheSuffix);
    s.log_drive = 2;  // C:, the one drive; the driver sets the start directory
    s.pad_command = nullptr;

    s.color_table = kDefaultColorTable;
    key_map_set_defaults(s.key_command_map);
}

}  // namespace rova
