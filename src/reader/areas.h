// The service's areas: the commands typed at its prompts, its page headings,
// and the area headers that group the titles found after them.
//
// A connection moves through the opening screens, the top menu, mail, news,
// bulletin boards, billing pages, forums with their meeting rooms and
// libraries, home parties and patios. The user moves by typing a command at a
// prompt ("FORUM>", "MAIL>", "＞"...), and every area announces itself with a
// heading. area_step() is the reading loop's area recognizer: it remembers a
// command line as the pending command, and when a heading follows it appends
// the area header at the command's position (so the header's text begins with
// the command that led to the page).
//
// Everything here works on the reader's state (reader/reader_state.h) and
// appends through reader/title_append.h. Lines are cleaned lines of at most
// 80 bytes; byte positions are 0-based.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/sjis_text.h"
#include "reader/reader_state.h"

namespace rova {

// ------------------------------------------------------- line helpers

// A cleaned line with bounds-checked access by 0-based byte position: a
// position at or past the end reads as 0, so fixed-column tests never read
// beyond the line.
struct LineView {
    const char* p;
    int len;
    explicit LineView(const char* s) : p(s), len(static_cast<int>(std::strlen(s))) {}
    uint8_t at(int i) const { return i >= 0 && i < len ? static_cast<uint8_t>(p[i]) : 0; }
    bool digit(int i) const { return at(i) >= '0' && at(i) <= '9'; }
    bool blank(int i) const { return at(i) == ' '; }
    bool is(int i, char c) const { return at(i) == static_cast<uint8_t>(c); }
    bool letter(int i) const {
        const uint8_t c = at(i);
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    }
    // The first byte is compared before the rest: most lines are tried
    // against many texts, and most differ at their first byte.
    bool starts_at(int i, std::string_view s) const {
        return i >= 0 && i <= len && static_cast<int>(s.size()) <= len - i &&
               (s.empty() || (p[i] == s[0] && std::memcmp(p + i + 1, s.data() + 1, s.size() - 1) == 0));
    }
    bool starts(std::string_view s) const { return starts_at(0, s); }
    bool equals(std::string_view s) const { return std::string_view(p, len) == s; }
    bool contains(std::string_view s) const { return std::string_view(p, len).find(s) != std::string_view::npos; }
    // The tail of the line from byte i ("" past the end).
    const char* from(int i) const { return p + (i < 0 ? 0 : i < len ? i : len); }
};

// Copies up to n bytes of src (stopping at its end) into dst, which holds
// n + 1, and terminates it. Bytes are copied as they are (IDs and names of
// fixed width).
void copy_bytes(char* dst, const char* src, int n);

// A text formatted (printf style) into dst (81 bytes): at most 80 bytes,
// never ending in half a double-byte character.
void format_cut(char* dst, const char* fmt, ...) __attribute__((format(printf, 2, 3)));

// A room or library number as the forum tables hold it: 1 for anything
// outside 1..20.
inline int16_t room_in_range(int n) { return static_cast<int16_t>(n < 1 || n > kRoomCount ? 1 : n); }

// Looks at the lines after the current one without consuming them: when it
// goes out of scope the file position, the carried byte and the line count
// are what they were.
class LineLookAhead {
public:
    LineLookAhead();
    ~LineLookAhead();
    LineLookAhead(const LineLookAhead&) = delete;
    LineLookAhead& operator=(const LineLookAhead&) = delete;
    // The next line, cleaned, into buf (81 bytes). 0, or 1 at the end of
    // the file (buf empty).
    int next(char* buf);

private:
    uint32_t pos_;
    uint8_t carry_;
    int32_t line_count_;
};

// Consumes the line after the current one: it is read into buf (81 bytes)
// and counted in line_count (when it had a line end) and title_lines. 0, or
// 1 at the end of the file.
int consume_log_line(char* buf);

// classify_command_line results
constexpr int kCommandNone = 0;
constexpr int kCommandStays = 1;     // a command that stays in the area
constexpr int kCommandLeaves = 2;    // a command that goes to another area
constexpr int kCommandMailSep = 3;   // a mail separator line or the forum guest page
constexpr int kCommandJump = 4;      // "GO " or "DO "

// Page codes that other recognizers name (the heading table has the rest).
namespace page_code {
constexpr int hp = 2;
constexpr int mail = 3;
constexpr int forum = 4;
constexpr int board = 6;
constexpr int member_info = 8;
constexpr int billing = 12;
constexpr int library_list = 15;
constexpr int room_title_list = 19;
constexpr int room_search = 20;
constexpr int library = 21;
constexpr int forum_board = 25;
constexpr int room_list = 26;
constexpr int member_page = 29;
constexpr int info_service = 30;
constexpr int patio = 37;
constexpr int deleted = 127;
}  // namespace page_code

// The command class of a line (kCommand*), with the side effects on the
// reader's state that some commands have (room number, home-party name,
// member ID, clipboard choice, DLM paging...). May look at following lines
// without consuming them.
int classify_command_line(const char* line);

// The page code of a heading line (0 none), with its side effects. The
// forum marker check (forum_lines) runs for lines that are no heading.
int classify_page_heading(const char* line);

// A forum's welcome line: the room and library tables are emptied and the
// line waits in forum_welcome for the forum header.
void enter_forum(const char* line);

// Appends the area header(s) of a page code, positioned at pos / line
// (cur_start / cur_line are set to them while it works). 1 when an append
// failed, else 0.
int make_area_header(int code, uint32_t pos, int32_t line);

// Makes code the current area when it is not: a new area header at the
// pending command's position (clearing it) or else at cur_start. Code 127
// does not become the area. The pending command is cleared in any case.
// 1 when an append failed, else 0.
int ensure_area(int code);

// The same, but nothing happens while the area is code or other.
int ensure_area_unless(int code, int other);

// The last title's room = room_no and its id from name (up to 8 bytes,
// ending at a comma; "FORUM" when name is empty).
void set_area_name(const char* name);

// The last title's id from text (up to 8 bytes, ending at a comma; a
// double-byte character is stored whole or not at all).
void set_title_id(const char* text);

// The reading loop's area recognizer for reader.line_buf: kAreaConsumed,
// kAreaPassOn (the item recognizers run) or kAreaFailed (reader/recognizers.h).
int area_step();

// Looks at the line after the current one without consuming it (a
// LineLookAhead of one line). 0, or 1 at the end of the file (buf empty).
int peek_log_line(char* buf);

}  // namespace rova
