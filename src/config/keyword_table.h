// The keyword table of ROVA.CFG, for the units of this folder: the reader
// (config_file.cpp) applies its rows, the default configuration
// (default_config.cpp) is written from them, so that the two cannot drift.
//
// Every row holds the exact Shift-JIS bytes of its keyword, where its value
// goes in Settings, its built-in default and what it is for, in Japanese and
// English (UTF-8, the comments of the written file).
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace rova {

enum class Kind : uint8_t {
    number,     // up to three digits
    flag,       // first character '0'..'9'
    flag_byte,  // flag kept in one byte
    text,       // text(n), environment references expanded
    tree_value, log_dir_value, pad_value,
    key_block, color_block, major_block, detail_block, template_block, copy_block,
    user_block, ka_block, forum_block, name_block, esc_block, suffix_block, inet_block,
};

// The lists of the post template area a template block fills.
enum TemplateList : uint8_t {
    kHeader0, kFooter0, kMessage0, kFile0,
    kHeader1, kFooter1, kMessage1, kFile1, kModeName1,
};

enum NameTable : uint8_t { kClassFileTable, kHpPathTable, kPatioPathTable };

// A default that stands for a DOS place or program and is found when the
// program starts (the editor from the environment, the data directory).
struct DefaultPlace {
    std::string (*value)();
    const char* ja;  // how it is found
    const char* en;
};

struct KeywordRow {
    const char* keyword;  // Shift-JIS bytes
    Kind kind;
    int16_t* number;       // number, flag, ka_block (its own value)
    uint8_t* byte;         // flag_byte
    char* text;            // text
    uint16_t capacity;     // text: at most this many bytes
    int16_t def;           // default of number, flag, flag_byte, ka_block
    const char* def_text;  // default of text ...
    const DefaultPlace* def_place;  // ... or one computed from the POSIX places
    uint8_t arg;           // template list or name table
    const char* ja;        // what the setting is for (UTF-8)
    const char* en;
};

// The rows in search order.
std::span<const KeywordRow> keyword_table();

// The first row whose keyword is a prefix of `line` (Shift-JIS), or nullptr.
const KeywordRow* find_keyword(const char* line);

// The built-in Shift-JIS texts of the settings with several values.
extern const char kDefaultTreeChars[];  // "+-+-| +-": four pairs
extern const char kDefaultBackupSuffix[];
extern const char kDefaultCacheSuffix[];

}  // namespace rova
