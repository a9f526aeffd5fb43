// Forum message headers, room headers, home-party messages, and the forum
// and library lines of the other-line tests.
#include "reader/forum.h"

#include <cstdio>

#include "config/settings.h"
#include "platform/sjis.h"
#include "platform/sjis_text.h"
#include "platform/text.h"
#include "reader/areas.h"
#include "reader/items.h"
#include "reader/line_reader.h"
#include "reader/log_file.h"
#include "reader/reader_state.h"
#include "reader/reader_texts.h"
#include "reader/recognizers.h"
#include "reader/title_append.h"
#include "store/title_store.h"

namespace rova {

// Reads a right-aligned number from a field of five bytes; leading blanks use up part of the five.
// "  123/" gives 123, "123456" gives 12345, and a field without digits gives 0, so callers can't
// tell a real 0 from no number. Both loops stop at the terminator, so a shorter text is fine.
uint32_t parse_number(const char* text) {
    uint32_t v = 0;
    int i = 0;
    while (i < 5 && text[i] == ' ') ++i;
    for (; i < 5 && text[i] >= '0' && text[i] <= '9'; ++i) v = v * 10 + static_cast<uint32_t>(text[i] - '0');
    return v;
}

// Accepts a digit or a blank in the tens place but needs a digit in the units place: " 7" and "07"
// both give 7, while "7 " and an empty text give -1. The second byte is read after the first has
// passed, so an empty text isn't read beyond its terminator.
int parse_two_digits(const char* text) {
    const char a = text[0];
    if (a != ' ' && !(a >= '0' && a <= '9')) return -1;
    const char b = text[1];
    if (!(b >= '0' && b <= '9')) return -1;
    return (a == ' ' ? 0 : (a - '0') * 10) + (b - '0');
}

// Takes the text up to the first blank, cut to the size of the field. A text that is empty or
// begins with a blank clears the name.
void set_forum_name_from(const char* text) {
    char* name = reader.forum_name;
    const int cap = static_cast<int>(sizeof reader.forum_name) - 1;
    int i = 0;
    while (text[i] && text[i] != ' ') {
        const int w = sjis_pair_at(text, i) ? 2 : 1;
        // A double-byte character that doesn't fit whole is left out, so the name can't end in
        // half a character.
        if (i + w > cap) break;
        std::memcpy(name + i, text + i, w);
        i += w;
    }
    name[i] = 0;
}

// Scans for "Re" or "RE" (the R must be a capital) and returns the number of the last mark that
// has one, or 0. "Re:12 Re*:45" gives 45; a later mark without a number leaves the earlier result
// standing.
uint32_t find_comment_ref(const char* text) {
    uint32_t result = 0;
    const char* p = text;
    while ((p = std::strchr(p, 'R')) != nullptr) {
        if (p[1] != 'e' && p[1] != 'E') {
            ++p;
            continue;
        }
        if (p[2] == 0) break;
        p += 2;
        auto digit = [](char c) { return c >= '0' && c <= '9'; };
        if (!digit(*p)) {
            // A mark between "Re" and the number: one byte, two after "*" or
            // "^", and one more when that still is not the number.
            const int skip = (*p == '*' || *p == '^') ? 2 : 1;
            // "Re:45" needs this one step. "Re: 45" also needs the extra step below, and "Re:  45"
            // with two blanks is not taken as a reference. The tests of *p keep both steps from
            // passing the end of the text.
            for (int k = 0; k < skip && *p; ++k) ++p;
            if (*p && !digit(*p)) ++p;
        }
        // p stays on the digits; the next search simply runs over them to the next 'R'.
        if (digit(*p)) result = parse_number(p);
    }
    return result;
}

namespace {

// An unnamed slot number gives an empty text, so the header formats can take the result without a
// check.
const char* room_name(int n) { return n >= 1 && n <= kRoomCount ? reader.room_names[n] : ""; }
const char* library_name(int n) { return n >= 1 && n <= kRoomCount ? reader.library_names[n] : ""; }

// The position of a pending command becomes the title's position (and the
// command is done).
void take_pending_position() {
    ReaderState& r = reader;
    if (!r.pending_command) return;
    r.cur_start = r.pending_pos;
    r.cur_line = r.pending_line;
    // Besides making a second call do nothing, this matters to classify_forum_lines_head: with no
    // command pending, lines after a forum message count as its text.
    r.pending_command = 0;
}

// 0 stands for "no title yet".
uint16_t last_kind() { return title_store.last_title ? title_store.last_title->kind : 0; }

bool is_raw_paging_prompt(const char* s) {
    return std::strcmp(s, " \b\n") == 0 || std::strcmp(s, "next>") == 0 || std::strcmp(s, "next>\n") == 0;
}

// Callers treat a negative result as failure.
int separator() { return title_append_item(title_kind::separator, kTextSeparator); }

// The forum message's title text in the layout of title_display_mode.
void message_title(char* out, const char* h, const char* p, bool wide) {
    // Mode 0 shows the header line as it is. The other modes join the message number, nine columns
    // of the second line and the rest of the header line.
    const int mode = settings.title_display_mode;
    if (mode == 0) {
        sjis_copy_cut(out, h, kLinePiece);
        return;
    }
    const LineView hv(h), pv(p);
    const int nlen = wide ? 5 : 3;
    char t[kLinePiece * 3];
    int n = 0;
    // A zero byte would end the text here and hide everything appended after it, so a blank takes
    // its place.
    for (int i = 0; i < nlen; ++i) t[n++] = static_cast<char>(hv.at(i) ? hv.at(i) : ' ');
    // The columns of the second line keep their width when it is short.
    const int from = mode == 3 ? 9 : 6;
    for (int i = 0; i < 9; ++i) t[n++] = static_cast<char>(pv.at(from + i) ? pv.at(from + i) : ' ');
    const char* rest = hv.from(wide ? 11 : 9);
    // The bound of two pieces leaves room in t for the terminator; the final cut to one piece
    // respects double-byte characters.
    for (int i = 0; rest[i] && n < kLinePiece * 2; ++i) t[n++] = rest[i];
    t[n] = 0;
    if (mode == 3) {
        // In mode 3 the nine columns are 9 to 17 of the second line, so these two writes replace
        // its columns 9 and 15.
        t[nlen] = ' ';
        t[nlen + 6] = '_';
    }
    sjis_copy_cut(out, t, kLinePiece);
}

// The first of the columns that begins with a digit: its number, else 0.
uint32_t number_at_first(const LineView& l, std::initializer_list<int> columns) {
    // The order of the columns is their priority: with {23, 35}, column 35 is looked at when
    // column 23 holds no digit.
    for (int c : columns)
        if (l.digit(c)) return parse_number(l.from(c));
    return 0;
}

}  // namespace

// Appends a room header built from the line before the message, recognising several forms of room
// line. Returns 1 on failure and 0 otherwise, unlike the item codes of the callers. paren is the
// message's second line, beginning with '('; its room number serves when no room line precedes.
int make_room_header(const char* paren) {
    ReaderState& r = reader;
    // The header title stands at the previous line, but the message title appended next must stand
    // at the message, so the position is put back at the end, on failure too.
    const uint32_t saved_start = r.cur_start;
    const int32_t saved_line = r.cur_line;
    const LineView prev(r.prev_line);
    char text[kLinePiece + 1];
    // The default title text is the previous line itself; the branches below replace it when the
    // forum name has to be inserted.
    sjis_copy_cut(text, r.prev_line, kLinePiece);
    r.cur_start = r.prev_start;
    r.cur_line = r.prev_index;
    int room = 0;
    bool room_read = false;
    auto room_after_paren = [&] {
        const char* open = std::strchr(r.prev_line, '(');
        if (open) {
            room = parse_two_digits(open + 1);
            room_read = true;
        }
    };
    if (prev.starts("- MES(")) {
        // from(1) keeps the blank before "MES(", so with forum name ABC "- MES( 5):x" becomes "-
        // ABC  MES( 5):x", with the same two blanks as the other formats.
        if (r.forum_name[0]) format_cut(text, "- %s %s", r.forum_name, prev.from(1));
        room = parse_two_digits(prev.from(6));
        room_read = true;
    } else if (prev.starts("-room# : ")) {
        if (r.forum_name[0]) format_cut(text, "- %s  MES(%s", r.forum_name, prev.from(9));
        room = parse_two_digits(prev.from(9));
        room_read = true;
    } else if (prev.starts("- ")) {
        set_forum_name_from(prev.from(2));
        room_after_paren();
    } else if (prev.starts("＜＜　会議"_sj)) {
        room_after_paren();
    } else if (prev.starts(kTextRoomLine)) {
        if (r.forum_name[0])
            format_cut(text, "- %s  MES(%c%c):%s", r.forum_name, prev.at(8), prev.at(9), prev.from(12));
        room = parse_two_digits(prev.from(8));
        room_read = true;
    } else {
        // No room line before the message: the header is made from the
        // message's room and stands at the message itself.
        const int n = parse_two_digits(paren + 1);
        // A room number of 0 leaves the current room in force, and the text below is then made for
        // that room.
        if (n != 0) r.room_no = room_in_range(n);
        format_cut(text, "- %s  MES(%2d):%s", r.forum_name, r.room_no, room_name(r.room_no));
        r.cur_start = saved_start;
        r.cur_line = saved_line;
    }
    // Without a number from a room line, as in the last branch or when '(' is absent, room_no must
    // stay as it is.
    if (room_read) r.room_no = room_in_range(room);
    const int res = title_append_header(title_kind::room_header, text);
    if (res == 0) set_area_name(r.forum_name);
    r.area = page_code::forum;
    r.cur_start = saved_start;
    r.cur_line = saved_line;
    return res < 0 ? 1 : 0;
}

// Recognises a message header of two lines and appends its title, preceded where needed by a room
// header or a separator. A line of another shape returns kItemGoOn before any state changes; after
// that the result is final for this line.
int forum_message_header(const char* line) {
    ReaderState& r = reader;
    const LineView h(line);
    // The narrow layout has '/' in column 3, after a three-column number; the wide one has it in
    // column 5, and its later columns lie two further right.
    const bool narrow = h.is(3, '/') && h.blank(7) && h.blank(8) && h.blank(9) && h.blank(18) && h.blank(19);
    const bool wide = !narrow && h.is(5, '/') && h.blank(11) && h.blank(20) && h.blank(21);
    if (!narrow && !wide) return kItemGoOn;

    // Paging: with "SET DLM ON" the service pages by a blank and a backspace
    // after each message; only a header right after such a prompt counts.
    if (r.skip_paging) {
        if (!is_raw_paging_prompt(r.prev_line)) return kItemNone;
    } else if (std::strcmp(r.prev_line, " \b\n") == 0) {
        // Seeing the prompt once switches the stricter test on: later headers must follow a prompt
        // too, which keeps header-like lines quoted inside a message from starting a title.
        r.skip_paging = 1;
    }

    if (std::strcmp(r.prev_line, "＜発言削除＞"_sj.c_str()) == 0) {
        // The deletion notice becomes a title of its own, placed where the pending command began.
        // This path returns before the second line is read and leaves last_msg_no alone.
        take_pending_position();
        return title_append_once(title_kind::deleted_stretch, "") < 0 ? kItemFailed : kItemAppended;
    }

    const uint32_t msg = parse_number(line);
    char p[kLinePiece + 1];
    if (consume_log_line(p) != 0) return kItemEndOfFile;
    // The second line opens with the room in parentheses, such as "(05)"; columns 1 and 2 are the
    // room's two characters used below.
    if (p[0] != '(') return kItemNone;
    const LineView pv(p);

    char title[kLinePiece + 1];
    message_title(title, line, p, wide);

    if (ensure_area(page_code::forum)) return kItemFailed;

    // A room line of another forum before the message names the forum.
    if (r.room_mark[0] != 'X') {
        const LineView prev(r.prev_line);
        // "- MES(" is excluded because that form carries no forum name.
        if (prev.starts("- ") && !prev.starts_at(2, "MES(")) {
            char name[kLinePiece + 1];
            int i = 0;
            const char* s = prev.from(2);
            while (s[i] && s[i] != ' ') {
                const int w = sjis_pair_at(s, i) ? 2 : 1;
                if (i + w > 8) break;
                std::memcpy(name + i, s + i, w);
                i += w;
            }
            name[i] = 0;
            if (!r.forum_name[0] || std::strcmp(r.forum_name, name) != 0) {
                // Zeroed marks differ from 'X' and from any room digit, so a change of forum
                // forces a new room header even when the room number is the same.
                r.room_mark[0] = 0;
                r.room_mark[1] = 0;
                sjis_copy_cut(r.forum_name, name, sizeof r.forum_name - 1);
            }
        }
    }

    // A new room (or the first message after other pages) gets its room header.
    const bool known = r.room_mark[0] != 'X';
    const bool same_room = r.room_mark[0] == pv.at(1) && r.room_mark[1] == pv.at(2);
    const uint16_t lk = last_kind();
    // A deleted stretch counts as part of the run of messages, so it doesn't bring a repeated room
    // header.
    const bool after_other =
        title_store.last_title && lk != title_kind::forum_message && lk != title_kind::room_header &&
        lk != title_kind::deleted_stretch;
    if ((known && !same_room) || after_other) {
        const int n = parse_two_digits(pv.from(1));
        if (n > 0) r.room_no = room_in_range(n);
        r.group_ref = title_store.title_count;
        if (make_room_header(p)) return kItemFailed;
        // 0 switches off the gap test below, so the first message under a new header gets no
        // separator.
        r.last_msg_no = 0;
    }

    // Logs may run upwards or downwards: after 12, messages 11 and 13 follow on, while 15, or 12
    // again, gets a separator.
    if (r.last_msg_no != 0 && msg != r.last_msg_no + 1 && msg != r.last_msg_no - 1) {
        if (separator() < 0) return kItemFailed;
    }
    // The raw characters are kept, not the number, so " 5" and "05" count as different rooms.
    r.room_mark[0] = static_cast<char>(pv.at(1));
    r.room_mark[1] = static_cast<char>(pv.at(2));
    r.last_msg_no = msg;

    if (title_append_item(title_kind::forum_message, title) < 0) return kItemFailed;
    if (r.dlm_on) r.skip_paging = 1;
    set_title_id(h.from(wide ? 12 : 10));
    // The append above made this the message's own record; the details below go into it.
    TitleRecord* rec = title_store.last_title;
    if (wide) rec->flags |= title_flag::long_header;
    TitleInfo* info = title_info(rec);
    info->msg_no = msg;
    info->room = static_cast<uint16_t>(number_at_first(pv, {50, 52, 54}));
    info->ref_no = number_at_first(pv, {23, 35});
    r.in_message = 1;
    return kItemAppended;
}

namespace {

bool is_hp_message_header(const LineView& h) {
    return h.digit(0) && h.digit(1) && h.digit(2) && h.starts_at(3, "  [") && h.is(8, '/');
}

}  // namespace

// Appends a title for a header such as "123  [95/...". Unlike forum messages, numbers must rise by
// one: after 12, anything but 13 gets a separator.
int hp_message_header(const char* line) {
    ReaderState& r = reader;
    const LineView h(line);
    if (!is_hp_message_header(h)) return kItemGoOn;
    if (ensure_area(page_code::hp)) return kItemFailed;
    const uint32_t msg = parse_number(line);
    if (r.area == page_code::hp && r.last_msg_no != 0 && msg != r.last_msg_no + 1) {
        if (separator() < 0) return kItemFailed;
    }
    r.last_msg_no = msg;
    if (title_append_item(title_kind::hp_message, line) < 0) return kItemFailed;
    set_title_id(h.from(23));
    TitleInfo* info = title_info(title_store.last_title);
    info->msg_no = msg;

    // The message it comments on: the last "Re" reference on the header or
    // on the two lines after it (unless the second is the next header).
    uint32_t ref = find_comment_ref(h.from(37));
    {
        LineLookAhead ahead;
        char next[kLinePiece + 1];
        if (ahead.next(next) == 0) {
            // A line without a reference gives 0 and keeps the earlier one; with "Re:5" on the
            // header and "Re:9" on the next line, the result is 9.
            if (uint32_t n = find_comment_ref(next)) ref = n;
            if (ahead.next(next) == 0 && !is_hp_message_header(LineView(next))) {
                if (uint32_t n = find_comment_ref(next)) ref = n;
            }
        }
    }
    title_info(title_store.last_title)->ref_no = ref;
    r.in_message = 1;
    return kItemAppended;
}

// ------------------------------------------------ other-line tests

namespace {

// Uses room_no and forum_name as they stand, so callers set them first.
int library_room_header() {
    ReaderState& r = reader;
    r.group_ref = title_store.title_count;
    take_pending_position();
    char text[kLinePiece + 1];
    format_cut(text, "- %s  LIB(%2d):%s", r.forum_name, r.room_no, library_name(r.room_no));
    if (title_append_header(title_kind::library_header, text) < 0) return kItemFailed;
    set_area_name(r.forum_name);
    r.area = page_code::library;
    return kItemHeader;
}

}  // namespace

namespace {

// A "－会議室" line of another room than the last message's: its room header.
int new_room_header(const char* line, const LineView& l) {
    ReaderState& r = reader;
    // Taken before the header is appended, so the count doesn't include it.
    r.group_ref = title_store.title_count;
    char text[kLinePiece + 1];
    if (r.forum_name[0])
        format_cut(text, "- %s  MES(%c%c):%s", r.forum_name, l.at(8), l.at(9), l.from(12));
    else
        sjis_copy_cut(text, line, kLinePiece);
    r.room_no = room_in_range(parse_two_digits(l.from(8)));
    take_pending_position();
    if (title_append_header(title_kind::room_header, text) < 0) return kItemFailed;
    set_area_name(r.forum_name);
    r.area = page_code::forum;
    // Noting the room here lets the first message that follows match it, so forum_message_header
    // adds no second header, and a repeat of the same room line isn't taken as a new room.
    r.room_mark[0] = static_cast<char>(l.at(8));
    r.room_mark[1] = static_cast<char>(l.at(9));
    return kItemHeader;
}

// The rest of classify_forum_lines_head: lines outside a message.
[[gnu::noinline]] int forum_list_lines(char* line);

}  // namespace

int classify_forum_lines_head(char* line) {
    ReaderState& r = reader;

    // A new meeting room. (The first byte is tested before a view of the
    // line is made: this runs for every line of a message.)
    constexpr std::string_view room_line = kTextRoomLine;
    // A cheap test on one byte lets most message text skip the view and the full comparison.
    if (line[0] == room_line[0]) {
        const LineView l(line);
        if (l.starts(room_line) && !(l.at(8) == static_cast<uint8_t>(r.room_mark[0]) &&
                                     l.at(9) == static_cast<uint8_t>(r.room_mark[1])))
            return new_room_header(line, l);
    }

    // Inside a message everything is its text.
    if (last_kind() == title_kind::forum_message && r.pending_command == 0) return kItemNone;
    return forum_list_lines(line);
}

namespace {

int forum_list_lines(char* line) {
    ReaderState& r = reader;
    const LineView l(line);

    // A library's room line.
    if (l.is(0, '-')) {
        const char* lib = std::strstr(line, " LIB(");
        if (lib) {
            set_forum_name_from(l.from(2));
            // The five characters of " LIB(" are passed over: "- ABC  LIB( 3):x" gives 3. An
            // unreadable or zero number leaves the current room.
            const int n = parse_two_digits(lib + 5);
            if (n > 0) r.room_no = room_in_range(n);
            return library_room_header();
        }
    }
    if (settings.title_split != 0 && l.starts("LIB:") && l.is(6, '.')) {
        const int n = parse_two_digits(l.from(4));
        if (n > 0) r.room_no = room_in_range(n);
        return library_room_header();
    }

    // A library data entry.
    if (l.starts("データ名："_sj) || (l.digit(3) && l.blank(4) && l.blank(5) && l.digit(9) &&
                                           l.digit(13) && l.starts_at(23, "Byt"))) {
        if (ensure_area(page_code::library)) return kItemFailed;
        return title_append_item(title_kind::library_entry, line) < 0 ? kItemFailed : kItemAppended;
    }
    return kItemGoOn;
}

}  // namespace

// With title_split off, list lines get no titles of their own and go on to the other tests.
int classify_forum_lines_lists(char* line) {
    if (settings.title_split == 0) return kItemGoOn;
    const LineView l(line);

    // A line of a meeting room's title list, in either layout.
    const bool a = l.digit(3) && l.blank(4) && l.digit(14) && l.digit(15) && l.blank(13) && l.blank(25) &&
                   l.is(16, '/') && l.is(22, ':');
    // The second layout starts with a blank and has its date and time two columns further right.
    const bool b = !a && l.blank(0) && l.blank(6) && l.digit(5) && l.digit(16) && l.digit(17) && l.blank(15) &&
                   l.blank(27) && l.is(18, '/') && l.is(24, ':');
    if (a || b) {
        if (ensure_area_unless(page_code::room_title_list, page_code::room_search)) return kItemFailed;
        if (title_append_item(title_kind::room_list_line, line) < 0) return kItemFailed;
        set_title_id(l.from(a ? 5 : 7));
        TitleRecord* rec = title_store.last_title;
        rec->flags |= title_flag::list_line;
        TitleInfo* info = title_info(rec);
        info->msg_no = parse_number(l.from(a ? 0 : 1));
        // The shift isn't the same for every field: the reference moves by two columns, the room
        // by four.
        info->room = static_cast<uint16_t>(parse_number(l.from(a ? 30 : 34)));
        info->ref_no = parse_number(l.from(a ? 26 : 28));
        return kItemAppended;
    }

    // A line of a library's title list.
    if (l.blank(4) && l.digit(3) && l.digit(15) && l.digit(16) && l.blank(14) && l.blank(23) && l.is(17, '/') &&
        l.is(20, '/')) {
        if (ensure_area(page_code::library)) return kItemFailed;
        if (title_append_item(title_kind::library_list_line, line) < 0) return kItemFailed;
        set_title_id(l.from(6));
        title_info(title_store.last_title)->msg_no = parse_number(line);
        return kItemAppended;
    }
    return kItemGoOn;
}

// Collects the names that room and library headers show later, but just while the matching list
// page is the current area. The room number is in columns 0 and 1 of a room row and in 2 and 3 of
// a library row; the name starts at column 28 in both.
void note_room_name_rows(const char* line) {
    ReaderState& r = reader;
    const LineView l(line);
    if (r.area == page_code::room_list && l.digit(1) && l.blank(2) && l.is(11, '(') && l.is(16, ')') &&
        l.is(22, '/')) {
        const int n = parse_two_digits(line);
        // Rooms are numbered from 1; a row "00" names no room.
        if (n >= 1) sjis_copy_cut(r.room_names[n > kRoomCount ? 1 : n], l.from(28), kLinePiece);
    }
    if (r.area == page_code::library_list && l.digit(3) && l.blank(4) && l.is(12, '(') && l.is(17, ')') &&
        l.is(22, '/')) {
        const int n = parse_two_digits(l.from(2));
        // A number above kRoomCount is stored in slot 1, which keeps the index inside the table.
        if (n >= 1) sjis_copy_cut(r.library_names[n > kRoomCount ? 1 : n], l.from(28), kLinePiece);
    }
}

}  // namespace rova
