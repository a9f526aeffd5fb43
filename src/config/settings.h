// Settings: every value of ROVA.CFG with its built-in default, and the tables
// that the configuration blocks fill.
//
// One global instance, `settings`, read once at start-up by load_config and
// afterwards changed only by the few commands that toggle a setting and by
// the command-line switches that win over the file. settings_reset() returns
// everything to the built-in defaults and empties the block tables (tests use
// it; load_config starts from it).
//
// Numbers and flags are 16-bit signed, "byte" settings 8-bit; a text of
// capacity n holds at most n bytes plus the terminating zero. Texts are
// Shift-JIS bytes.
#pragma once

#include <array>
#include <cstdint>

#include "config/key_assign.h"  // lookup_command

namespace rova {

constexpr int kColorCount = 39;
constexpr int kKeyLineCount = 68;      // positions of the "キ" block
constexpr int kUserCommandCount = 15;  // user commands 1..9, A..F
constexpr int kKaLineMax = 50;
constexpr int kForumLineMax = 10;
constexpr int kNameTableMax = 50;
constexpr int kClassSlots = 256;
constexpr int kPostEntries = 10;

// A function-key label: 5 characters and a zero.
struct KeyLabel {
    char primary[6];
    char alternate[6];
};

// One slot of the major or detailed classification names.
struct ClassName {
    uint8_t defined;  // 0 or 1
    char* text;       // far-heap copy, or nullptr
};

// One entry of the name tables ("ﾌｧｲﾙ", "HPﾊﾟｽ", "PATIOﾊﾟｽ").
struct NamePair {
    char name[9];
    char value[9];
};

struct PostTemplateEntry {
    int16_t number;
    char header[257];
    char footer[257];
    char message[21];
    char file[25];
};

struct PostTemplateSet {
    PostTemplateEntry entries[kPostEntries];
    char mode_names[kPostEntries][25];  // used by set 1 only
    int16_t running[kPostEntries];      // running numbers of the post command
};

struct Settings {
    // Keyword table settings, in the order of the table.
    char editor_command[81];
    int16_t start_line_mode;
    int16_t type_delay;
    char cut_default_file[51];
    char post_file[51];
    int16_t confirm_quit;
    char title_list_default_file[51];
    int16_t yes_no_default;
    int16_t rewrite_without_asking;
    int16_t rewrite_in_place;
    int16_t return_flag;
    int16_t jump_mode_start;
    int16_t mark_mode;
    int16_t clock_mode;
    int16_t ka_mode;
    char backup_dir[51];
    char print_command[81];
    int16_t start_mode;
    int16_t reread_wait;
    int16_t auto_display_interval;
    int16_t reread_count;
    int16_t machine_type;
    int16_t dir_sort_mode;
    int16_t file_list_sort_mode;
    uint8_t page_scroll_mode;
    char tree_chars[4][3];
    int16_t tab_width;
    int16_t head_flag;
    char title_list_header[129];
    char unread_file[129];
    uint8_t read_tracking_mode;
    uint8_t title_display_mode;
    uint8_t separator_flag;
    char print_separator[129];
    char backup_suffix[4];
    char cache_suffix[4];
    int16_t pf_bank_cycling;
    int16_t dlm_flag;
    char console_start_string[10];
    char console_end_string[10];
    int16_t use_ems;
    uint8_t short_cache_records;
    int16_t compact_titles;
    int16_t auto_delete_flags;
    char log_dir[257];  // text 256, like the driver's directory buffers
    int16_t log_drive;  // 0 = A:, 2 = C:
    int16_t batch_action;
    int16_t title_split;
    int16_t read_mark_flag;
    char handle_name[129];
    char* pad_command;  // 129-byte far-heap buffer, or nullptr
    uint8_t list_hide_system;
    uint8_t post_per_title;
    uint8_t inet_mode;
    char log_encoding[16];     // "文字コード": auto, sjis, utf-8, euc-jp
    char output_encoding[16];  // "出力文字コード": log, sjis, utf-8, euc-jp

    // Tables filled by blocks.
    std::array<uint8_t, kColorCount> color_table;
    std::array<uint8_t, 256> key_command_map;
    std::array<KeyLabel, kKeyLineCount> key_labels;
    std::array<ClassName, kClassSlots> major_class_names;
    std::array<ClassName, kClassSlots> detail_class_names;
    PostTemplateSet post_templates[2];
    char after_copy_command[257];
    char copy_header[257];
    char copy_footer[257];
    char user_commands[kUserCommandCount][81];
    char* ka_lines[kKaLineMax];
    int16_t ka_line_count;
    char* forum_lines[kForumLineMax];
    int16_t forum_line_count;
    NamePair class_file_table[kNameTableMax];
    NamePair hp_path_table[kNameTableMax];
    NamePair patio_path_table[kNameTableMax];
    char class_file_default[9];
    char* inet_to[10];  // entries 1..9; [0] unused
};

extern Settings settings;

// The built-in colour table (index: role, see the console layer).
extern const std::array<uint8_t, kColorCount> kDefaultColorTable;

// Built-in defaults everywhere; frees the far-heap texts of the block tables.
void settings_reset();

// Frees the far-heap texts of the block tables and empties them, leaving the
// keyword settings as they are.
void settings_empty_tables();

// The built-in key map (key code to command code).
void key_map_set_defaults(std::array<uint8_t, 256>& map);

}  // namespace rova
