// Dates, text slices and the header fields of message-like titles (see
// fields.h). The column positions are those of the service's layouts that
// the recognizers already test; a line that does not fit them gives empty
// fields rather than a guess.
#include "archive/fields.h"

#include <cstring>

#include "platform/sjis.h"
#include "platform/sjis_text.h"
#include "store/title_store.h"

namespace rova {
namespace {

constexpr const char* kFullBlank = "　"_sj;
constexpr const char* kSubjectMark = "題名："_sj;

bool digit(char c) { return c >= '0' && c <= '9'; }

// The number of digits at text[i..].
std::size_t digits_at(std::string_view t, std::size_t i) {
    std::size_t n = 0;
    while (i + n < t.size() && digit(t[i + n])) ++n;
    return n;
}

// Checks nothing itself: callers count the digits first, and n is at most 4 here, so neither the
// index nor the int can overflow.
int number_at(std::string_view t, std::size_t i, std::size_t n) {
    int v = 0;
    for (std::size_t k = 0; k < n; ++k) v = v * 10 + (t[i + k] - '0');
    return v;
}

bool leap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int days_in_month(int y, int m) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (m == 2 && (y == 0 || leap(y))) return 29;  // no year: 29 February may be right
    return kDays[m - 1];
}

// The month test must stay in front, because days_in_month uses m - 1 as an array index.
bool possible(int y, int m, int d) { return m >= 1 && m <= 12 && d >= 1 && d <= days_in_month(y, m); }

int full_year(int yy) { return yy >= 80 ? 1900 + yy : 2000 + yy; }

// "NN/" at i: the two digits.
bool field2(std::string_view t, std::size_t i, int* v) {
    // digits_at counts the whole run, so a third digit refuses the field as surely as a missing
    // one. An offset past the end counts 0 digits, which lets callers probe ahead without a length
    // check. *v is written only on success.
    if (digits_at(t, i) != 2) return false;
    *v = number_at(t, i, 2);
    return true;
}

// A date form starting at i (a digit with no digit before it). Fills d and
// returns the offset after it, or 0.
std::size_t date_at(std::string_view t, std::size_t i, MessageDate* d) {
    const std::size_t n = digits_at(t, i);
    auto slash = [&](std::size_t k) { return k < t.size() && t[k] == '/'; };
    int a = 0, b = 0, c = 0;
    if (n == 4 && slash(i + 4) && field2(t, i + 5, &b) && slash(i + 7) && field2(t, i + 8, &c)) {
        a = number_at(t, i, 4);
        // A four-digit year settles the form, so an impossible month or day ends the attempt
        // instead of trying the shorter forms.
        if (!possible(a, b, c)) return 0;
        *d = MessageDate{a, b, c};
        return i + 10;
    }
    if (n != 2 || !slash(i + 2) || !field2(t, i + 3, &b)) return 0;
    a = number_at(t, i, 2);
    // The year-first reading is tried before the month-first one. "95/01/02" is 2 January 1995 at
    // once; "12/28/94" would need month 28, so it falls through to 28 December 1994. Where both
    // readings are possible the first wins: "01/02/03" is 3 February 2001.
    if (slash(i + 5) && field2(t, i + 6, &c)) {
        if (possible(full_year(a), b, c)) {
            *d = MessageDate{full_year(a), b, c};
        } else if (possible(full_year(c), a, b)) {
            *d = MessageDate{full_year(c), a, b};  // MM/DD/YY
        } else {
            return 0;
        }
        return i + 8;
    }
    // A slash here means a third part that was not two digits, so the text is not taken for a
    // plain MM/DD.
    if (slash(i + 5) || !possible(0, a, b)) return 0;
    *d = MessageDate{0, a, b};
    return i + 5;
}

// HH:MM or HH:MM:SS at i; the offset after it, or 0.
std::size_t time_at(std::string_view t, std::size_t i, MessageDate* d) {
    int h = 0, m = 0, s = -1;
    if (!field2(t, i, &h) || i + 2 >= t.size() || t[i + 2] != ':' || !field2(t, i + 3, &m)) return 0;
    std::size_t end = i + 5;
    // Seconds are optional: when two digits do not follow the second colon, end stays after the
    // minutes and s stays -1, which also passes the range test below.
    if (end < t.size() && t[end] == ':' && field2(t, end + 1, &s)) end += 3;
    if (end < t.size() && digit(t[end])) return 0;
    if (h > 23 || m > 59 || s > 59) return 0;
    // d is touched only after every test has passed, so a failed time leaves the date with hour
    // -1, that is, without a time.
    d->hour = h;
    d->minute = m;
    d->second = s;
    return end;
}

bool starts_with(std::string_view t, std::string_view p) { return t.substr(0, p.size()) == p; }

// Width of the character at i.
std::size_t char_width(std::string_view t, std::size_t i) {
    // A lead byte without a valid trail byte counts as one byte. Loops that step by this width
    // therefore always advance and never run past the end of the text.
    return i + 1 < t.size() && sjis_is_lead(static_cast<uint8_t>(t[i])) && sjis_is_trail(static_cast<uint8_t>(t[i + 1]))
               ? 2
               : 1;
}

// The offset of `needle` in t at a character boundary, or npos.
std::size_t find_at_boundary(std::string_view t, std::string_view needle) {
    // A plain byte search could match from the trail byte of one character into the next, so only
    // character starts are compared.
    for (std::size_t i = 0; i < t.size(); i += char_width(t, i))
        if (t.substr(i, needle.size()) == needle) return i;
    return std::string_view::npos;
}

bool digits_span(std::string_view t, std::size_t from, std::size_t count) {
    if (t.size() < from + count) return false;
    for (std::size_t k = from; k < from + count; ++k)
        if (!digit(t[k])) return false;
    return true;
}

// The first date in the first `max_lines` lines.
MessageDate date_in_lines(const std::vector<std::string>& lines, std::size_t max_lines) {
    // Stays at month 0, and so not valid(), when none of the lines has a date.
    MessageDate d;
    for (std::size_t k = 0; k < lines.size() && k < max_lines; ++k)
        if (scan_date(lines[k], &d)) break;
    return d;
}

// A list row: the text after its date (and time), and after a count that
// follows it (the bulletin board's), else after the leading number.
std::string row_subject(std::string_view row, bool count_follows) {
    MessageDate d;
    std::size_t end = 0;
    if (scan_date(row, &d, &end)) {
        std::string_view rest = row.substr(end);
        // With a count, a rest of "   3 Title" gives "Title"; without count_follows it gives "3
        // Title". If no digit comes after the blanks, the rest is kept whole.
        if (count_follows) {
            std::size_t i = 0;
            while (i < rest.size() && rest[i] == ' ') ++i;
            if (digits_at(rest, i) > 0) rest = rest.substr(i + digits_at(rest, i));
        }
        return trim_blanks(rest);
    }
    // Without a date, leading blanks and digits go together: "  12 Title" gives "Title".
    std::size_t i = 0;
    while (i < row.size() && (row[i] == ' ' || digit(row[i]))) ++i;
    return trim_blanks(row.substr(i));
}

void forum_fields(std::string_view h, const std::vector<std::string>& lines, HeaderFields* f) {
    // The message number before the slash has five digits or three, and what follows it shifts by
    // the same two columns, hence 22 or 20 below. At most one of the two tests can hold, since
    // h[3] is either a digit or a slash.
    const bool wide = digits_span(h, 0, 5) && h.size() > 5 && h[5] == '/';
    const bool narrow = digits_span(h, 0, 3) && h.size() > 3 && h[3] == '/';
    if (!wide && !narrow) return;
    const std::string rest = sjis_slice(h, wide ? 22 : 20);
    // Two layouts: the name in 16 columns and the date on the next line,
    // or the name, the date and time, then the subject on this one.
    std::size_t begin = 0, end = 0;
    MessageDate d;
    // begin and end are offsets into rest, not into h: the name is what stands before the date,
    // the subject what stands after the date and its time.
    if (scan_date(rest, &d, &end, &begin)) {
        f->author_name = trim_blanks(std::string_view(rest).substr(0, begin));
        f->subject = trim_blanks(std::string_view(rest).substr(end));
        f->date = d;
        return;
    }
    f->author_name = trim_blanks(sjis_slice(rest, 0, 16));
    f->subject = trim_blanks(sjis_slice(rest, 16));
    // Only a second line that opens with a parenthesis is searched, so a date in ordinary message
    // text is not taken for the header's.
    if (lines.size() > 1 && starts_with(lines[1], "(")) scan_date(lines[1], &f->date);
}

void mail_fields(std::string_view title, std::string_view id, const std::vector<std::string>& lines,
                 HeaderFields* f) {
    // The reader puts every mail line into one layout: the number, the
    // name in 18 columns, the ID, the date without its year, the subject.
    std::string name = trim_blanks(sjis_slice(title, 4, 22));
    // For a sent mail the record's ID names the addressee, so it goes to to_id and the author's
    // name stays empty.
    if (starts_with(name, "TO >")) {
        f->outgoing = true;
        f->to_id = std::string(id);
        f->to_name = trim_blanks(std::string_view(name).substr(4));
    } else {
        f->author_name = name;
    }
    // The first hit for each field wins. A subject mark with nothing after it leaves the subject
    // empty, so the following lines are still searched.
    for (std::size_t k = 0; k < lines.size() && k < 8; ++k) {
        const std::string& l = lines[k];
        if (f->subject.empty()) {
            const std::size_t s = find_at_boundary(l, kSubjectMark);
            // The mark is three double-byte characters, so its text starts 6 bytes on.
            if (s != std::string_view::npos) f->subject = trim_blanks(std::string_view(l).substr(s + 6));
        }
        if (f->from_line.empty() && starts_with(l, "From: ")) f->from_line = trim_blanks(std::string_view(l).substr(6));
    }
    // No line gave a subject: take what follows the mark in the title line, or the whole title
    // line if it has no mark.
    if (f->subject.empty()) {
        const std::size_t s = find_at_boundary(title, kSubjectMark);
        f->subject = s == std::string_view::npos ? trim_blanks(title) : trim_blanks(title.substr(s + 6));
    }
    // The content keeps the year that the title line lost.
    f->date = date_in_lines(lines, 3);
    if (!f->date.valid()) scan_date(title, &f->date);
}

// An own post's title: its heading "##　...　##" and what follows.
void own_post_fields(uint16_t kind, std::string_view title, std::string_view id, HeaderFields* f) {
    f->outgoing = true;
    std::string_view rest = title;
    if (starts_with(rest, "##")) {
        // The search starts at 2 so that the opening mark is not found as its own end. '#' lies
        // below the range of Shift-JIS trail bytes, so a byte search cannot hit the inside of a
        // character. Without a closing mark the whole title stays the subject.
        const std::size_t close = rest.find("##", 2);
        if (close != std::string_view::npos) rest = rest.substr(close + 2);
    }
    f->subject = trim_blanks(rest);
    // An ID field that reads just "ID" is not taken as an addressee.
    if (kind == title_kind::own_mail_post && id != "ID") f->to_id = std::string(id);
    scan_date(title, &f->date);
}

}  // namespace

bool scan_date(std::string_view text, MessageDate* out, std::size_t* end, std::size_t* begin) {
    // A candidate that fails does not end the search; later starts are tried. *out, *end and
    // *begin are written only on success, so a caller's earlier values survive a false return.
    for (std::size_t i = 0; i < text.size(); i += char_width(text, i)) {
        if (!digit(text[i]) || (i > 0 && digit(text[i - 1]))) continue;
        MessageDate d;
        std::size_t e = date_at(text, i, &d);
        if (e == 0 || (e < text.size() && digit(text[e]))) continue;
        std::size_t t = e;
        // A time counts only after one to three blanks. If none follows, e stays right after the
        // date and the blanks belong to the text behind it.
        int blanks = 0;
        while (t < text.size() && text[t] == ' ' && blanks < 3) ++t, ++blanks;
        if (blanks > 0) {
            const std::size_t te = time_at(text, t, &d);
            if (te != 0) e = te;
        }
        *out = d;
        if (end) *end = e;
        if (begin) *begin = i;
        return true;
    }
    return false;
}

bool complete_year(MessageDate* date, const MessageDate& ref) {
    if (date->year != 0) return true;
    if (ref.year == 0) return false;
    int y = ref.year;
    // Only month and day are compared, and an equal day keeps the year of ref. For 12/28 against
    // 1995/01/02 the month 12 is after 1, so the year becomes 1994.
    if (date->month > ref.month || (date->month == ref.month && date->day > ref.day)) --y;
    // The leap test needs the chosen year, so it comes after the step back: 02/29 against
    // 1995/03/01 would be 1995, and the date is left without a year.
    if (date->month == 2 && date->day == 29 && !leap(y)) return false;
    date->year = y;
    return true;
}

// H. Hinnant's algorithm for the days of the civil calendar.
int64_t days_from_civil(int y, int m, int d) {
    // Years are counted from March, which puts the leap day at the very end; January and February
    // belong to the year before.
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 719468 is the number of days from 1 March of year 0 to 1970-01-01. For that day itself y is
    // 1969, era 4, yoe 369, doy 306 and doe 135080; 4 * 146097 + 135080 - 719468 gives 0.
    return era * 146097 + doe - 719468;
}

void civil_from_days(int64_t z, int* year, int* month, int* day) {
    z += 719468;
    // Division truncates toward zero, so negative values are shifted first to get the era below.
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    const int d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    // mp counts months from March: 0 to 9 are March to December, 10 and 11 are January and
    // February, which also get the next year's number.
    const int m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    *year = static_cast<int>(yoe + era * 400 + (m <= 2));
    *month = m;
    *day = d;
}

int weekday(int year, int month, int day) {
    const int64_t z = days_from_civil(year, month, day);
    // Day 0 was a Thursday, so 0 gives 4. The second branch keeps the remainder from going
    // negative: -5, a Saturday, gives 0 + 6.
    return static_cast<int>(z >= -4 ? (z + 4) % 7 : (z + 5) % 7 + 6);
}

MessageDate date_from_epoch(int64_t seconds) {
    const int64_t local = seconds + 9 * 3600;
    int64_t days = local / 86400;
    int64_t rest = local % 86400;
    // Before 1970 the remainder can be negative and borrows a day: a local value of -1 becomes day
    // -1 and second 86399, which is 1969-12-31 23:59:59.
    if (rest < 0) {
        rest += 86400;
        --days;
    }
    MessageDate d;
    civil_from_days(days, &d.year, &d.month, &d.day);
    d.hour = static_cast<int>(rest / 3600);
    d.minute = static_cast<int>(rest / 60 % 60);
    d.second = static_cast<int>(rest % 60);
    return d;
}

std::string sjis_slice(std::string_view text, std::size_t from, std::size_t to) {
    std::size_t i = 0;
    while (i < text.size() && i < from) i += char_width(text, i);
    const std::size_t start = i;
    while (i < text.size()) {
        const std::size_t w = char_width(text, i);
        if (i + w > to) break;
        i += w;
    }
    return std::string(text.substr(start, i - start));
}

std::string trim_blanks(std::string_view text) {
    // The text is walked from the front even for its end, because Shift-JIS cannot be split
    // reliably backwards: the bytes 81h 40h may be a trail byte followed by '@'. last is the
    // offset after the last character that is not blank.
    std::size_t first = std::string_view::npos, last = 0;
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t w = char_width(text, i);
        const bool blank = text[i] == ' ' || text[i] == '\t' || (w == 2 && text.substr(i, 2) == kFullBlank);
        if (!blank) {
            if (first == std::string_view::npos) first = i;
            last = i + w;
        }
        i += w;
    }
    if (first == std::string_view::npos) return {};
    return std::string(text.substr(first, last - first));
}

HeaderFields parse_header_fields(uint16_t kind, std::string_view title, std::string_view id,
                                 const std::vector<std::string>& lines) {
    using namespace title_kind;
    HeaderFields f;
    const std::string_view first = lines.empty() ? title : std::string_view(lines[0]);
    switch (kind) {
        case forum_message: forum_fields(first, lines, &f); break;
        case hp_message:
            // The digit test also ensures three bytes, so the substr at 3 cannot throw on a short
            // line.
            if (digits_span(first, 0, 3) && first.substr(3, 3) == "  [") {
                f.subject = trim_blanks(sjis_slice(first, 33));
                scan_date(first, &f.date);
            }
            break;
        case mail: mail_fields(title, id, lines, &f); break;
        case board_entry:
        case forum_board_entry:
            f.subject = row_subject(first, true);
            scan_date(first, &f.date);
            break;
        case news_entry:
        case notice_entry:
        case forum_news_entry:
        case news_flash_entry:
        case info_service_entry:
        case library_entry:
            f.subject = row_subject(first, false);
            scan_date(first, &f.date);
            break;
        case own_hp_post:
        case own_room_post:
        case own_mail_post:
        case own_other_post: own_post_fields(kind, title, id, &f); break;
        default: break;
    }
    // Catches kinds without a case, layouts that did not fit and rows with nothing after the date.
    // The subject is then empty only if the title line is blank.
    if (f.subject.empty()) f.subject = trim_blanks(title);
    return f;
}

}  // namespace rova
