// Templates: the texts that the output commands write around titles (copy
// and cut-out headers and footers, the print separator, the title-list
// header, post headers, footers, quote prefixes and file names), with their
// "$" macros and escapes, and the values behind the macros.
//
// A template is scanned once into pieces (literal bytes, macros, copy
// windows, capture variables) and rendered for every title against the
// values in force: the per-title values that set_title_values takes from a
// record and the first lines of its content, the date and time of now
// (refreshed at the start of every rendering), the reply mark of the subject,
// the internet address form of an ID, the honorific for a name, the capture
// variables that the script file's records extract from the title, and the
// values the post command sets (message-number list, counters).
//
// A rendering holds at most 512 bytes; what would pass that is dropped.
//
// Where a template builds a command line or a file name, the values taken
// from the log must not change what the command does or where the file
// lies: TemplateUse::command blanks every shell metacharacter and quote in
// them, TemplateUse::file_name drops '/' and '\' from them and never lets
// them make a ".." path element. The template's own text is the user's and
// passes unchanged.
//
// Skeleton files hold up to 15 named post patterns; skeleton_menu lets the
// user pick one for the title's area and load_skeleton_pattern puts it into
// the post-2 patterns (settings.post_templates[1]).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace rova {

struct TitleRecord;

constexpr int kTemplateMax = 512;  // bytes of one rendering, without the zero

// The internet domain of the service's member IDs (address form of a plain
// ID with a dot).
extern const char kServiceMailDomain[];

// The per-title values; one set, overwritten by set_title_values.
struct TitleValues {
    char title_text[81];
    char id[46];          // the title's ID, or the address of a gateway mail
    char subject[81];
    char poster[81];
    char date[9];
    char time[6];
    char number_text[12];
    char padded_number[12];
    char reference_text[12];
    char second_id[46];
    char area_word[9];
    char room_text[8];
    char room_number[8];
    char group_short_id[9];
    char room_code[4];
};
extern TitleValues title_values;

// The text of the group header of the title being written: "$O" shows it
// while the output commands copy (the title text otherwise).
extern char current_group_text[81];

// The date and time of now, as the macros show them.
struct DateValues {
    char year4[5], year2[3], month[3], month_char[2], day[3];
    char hour[3], hour12[3], ampm[3], minute[3], second[3];
    char weekday_abbr[8], weekday_name[16], month_abbr[8];
    char weekday_jp[3];  // one double-byte character
};
extern DateValues date_values;

// Values set by the post command: the message-number list ($k) and the
// counter of the chosen pattern in "%d" ($l) and "%03d" ($L) form.
struct PostValues {
    char message_numbers[kTemplateMax + 1];
    char counter[8];
    char counter3[8];
};
extern PostValues post_values;

// Empties every value set above (tests use it between cases).
void template_values_reset();

enum class TemplateUse { text, command, file_name };

// One template scanned into pieces; render it as often as needed.
class Template {
public:
    Template() = default;
    explicit Template(const char* text) { parse(text); }
    void parse(const char* text);
    // Renders into out (kTemplateMax + 1 bytes); returns the length.
    int render(char* out, TemplateUse use = TemplateUse::text) const;
    std::string render(TemplateUse use = TemplateUse::text) const;
    bool empty() const { return pieces_.empty(); }

    struct Piece {
        uint8_t kind;
        char c;         // macro letter, prefix, or variable character
        uint8_t a, b;   // window bounds; '$g' line number
        std::string literal;
    };

private:
    std::vector<Piece> pieces_;
};

// Scans and renders in one go. Returns the length (at most 512).
int expand_template(const char* tmpl, char* out, TemplateUse use = TemplateUse::text);

// Fills the per-title values from rec, whose content is in the content line
// table (the first two lines are read).
void set_title_values(TitleRecord* rec);

// Takes the date and time values from the local time now.
void refresh_date_values();

// The reply mark of `subject` (Algorithms of the reply macros): level > 0:
// prefix, level + 1, suffix; level 0: the suffix, or "1" when it is empty;
// then, when the suffix is not empty, the subject after its marks.
std::string reply_mark(const char* subject, const char* prefix, const char* suffix);
// The number of reply marks in front of the subject, and where its text
// begins after them (blanks skipped).
int reply_level(const char* subject, std::size_t* rest = nullptr);

// The internet address form of an ID (settings.inet_mode).
std::string address_form(const char* text);

// The poster name with the honorific of settings.handle_name.
std::string with_honorific(const char* poster);

// The copy window of the value macros: the next value copied is cut to
// bytes [start, end); every copy resets it to [0, 80). Only bytes of 20h and
// above and whole double-byte characters are copied.
void set_copy_window(int start, int end);
int copy_window(char* dst, const char* src);

// The ID alias lookup of settings.class_file_table: the NAME of the line
// whose ID equals value, else (with use_default) the "@@@@" default, else
// value itself; an empty value gives nothing. Then through the copy window.
int lookup_file_alias(char* dst, const char* value, bool use_default = true);

// The 6-byte short form of a group ID and the room code of a group header.
std::string group_short_id(const char* id8);
std::string room_code(unsigned kind, int room);

// Fills the capture variables from the script records of rec's kind:
// 1 a record matched, 0 none (or no script loaded). The log position is
// restored.
int extract_script_variables(TitleRecord* rec);

// Capture variable v named by a variable character ('1'-'9', 'A'-'J',
// 'a'-'z', '0' for the line); nullptr when no script is loaded or the
// character names none. *width receives its width.
const char* capture_variable(char v, int* width);

// A menu window at column col, row 2, of `width` columns and at most
// max_height rows (fewer on a short screen): one line per entry, the current
// one in colour 34; ↑ and ↓ move, Return chooses the current entry,
// index_of_key maps other key codes to an entry (-1 none), ESC gives -1.
// Entries that are not choosable cannot be chosen. Returns the index.
int choose_from_menu(int col, int width, int max_height, const char* title, const char* footer,
                     const std::vector<std::string>& lines, const std::vector<bool>& choosable,
                     int (*index_of_key)(int code));

// The skeleton menu for the area code of the title's group: the chosen
// pattern index 0 to 14 (the pattern is loaded into the post-2 patterns), or
// -1 for ESC and when there is no skeleton file.
int skeleton_menu(const char* area_code);
// The skeleton file that skeleton_menu would read for the area code; the
// code shown in the menu goes to *shown.
std::string skeleton_file_name(const char* area_code, std::string* shown);
// Loads pattern n (0 to 14) of the skeleton file into all ten post-2
// patterns. false when the file cannot be read.
bool load_skeleton_pattern(int n);

// A value from the log as the command and the file-name uses pass it on
// (for the user commands and posts, which build their own lines).
std::string command_safe(const std::string& value);
std::string file_name_safe(const std::string& value);

// True when `text` holds "$" followed by c outside double-byte characters
// ("$$" is one macro, so "$$f" holds no "$f").
bool template_has_macro(const char* text, char c);

}  // namespace rova
