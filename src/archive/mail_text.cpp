// Text forms of the exports (see mail_text.h).
#include "archive/mail_text.h"

#include <cctype>
#include <cstdio>

#include "archive/archive_load.h"
#include "archive/kinds.h"
#include "platform/encoding.h"

namespace rova {
namespace {

// Turns an archived item into the text of one mail, and provides the smaller forms that exports
// need: encoded header fields, two date styles, quoted-printable and JSON escaping. message_text
// drives the work: it picks sender and recipient, writes the headers, then appends the body.
// Stored Shift-JIS text passes through export_text first, which yields UTF-8 without terminal
// controls; only then is it encoded for a header or joined into the body. The functions share no
// mutable state, so each result depends on the arguments alone.
constexpr std::size_t kLineMax = 76;      // a header line with encoded words, a QP line
constexpr std::size_t kHardLineMax = 998;  // any line of a message

// English names are spelled out because mail dates require them whatever the locale. The list
// starts with Sunday, so the result of weekday() must count from Sunday as 0.
constexpr const char* kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// Works for signed and unsigned char: a byte from 0x80 up is either negative and fails the first
// test, or large and fails the second. Tabs and newlines fail too, which sends such header values
// to encoded words. Empty text passes.
bool printable_ascii(std::string_view s) {
    for (char c : s)
        if (c < 0x20 || c > 0x7E) return false;
    return true;
}

std::string base64(std::string_view in) {
    static constexpr char kAlpha[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    std::size_t i = 0;
    // Writing the test as i + 2 < size avoids a subtraction that would wrap for inputs shorter
    // than two bytes. The casts to uint8_t keep high bytes from being sign-extended into the other
    // bits of v.
    for (; i + 2 < in.size(); i += 3) {
        const unsigned v = (static_cast<uint8_t>(in[i]) << 16) | (static_cast<uint8_t>(in[i + 1]) << 8) |
                           static_cast<uint8_t>(in[i + 2]);
        out += kAlpha[v >> 18];
        out += kAlpha[(v >> 12) & 63];
        out += kAlpha[(v >> 6) & 63];
        out += kAlpha[v & 63];
    }
    // One or two bytes may be left over; they are padded with zero bits and "=" up to four
    // characters. "M" (0x4D) gives the indexes 19 and 16, hence "TQ==".
    if (i + 1 == in.size()) {
        const unsigned v = static_cast<uint8_t>(in[i]) << 16;
        out += kAlpha[v >> 18];
        out += kAlpha[(v >> 12) & 63];
        out += "==";
    } else if (i + 2 == in.size()) {
        const unsigned v = (static_cast<uint8_t>(in[i]) << 16) | (static_cast<uint8_t>(in[i + 1]) << 8);
        out += kAlpha[v >> 18];
        out += kAlpha[(v >> 12) & 63];
        out += kAlpha[(v >> 6) & 63];
        out += '=';
    }
    return out;
}

// The length of the UTF-8 sequence that starts with byte c (1 for a stray
// continuation byte, so that every byte is taken once).
std::size_t utf8_length(uint8_t c) {
    if (c >= 0xF0 && c < 0xF8) return 4;
    if (c >= 0xE0) return 3;
    if (c >= 0xC0) return 2;
    return 1;
}

// Encoded words for text; the first must fit in `first_room` columns, the
// others on continuation lines (one blank before them).
std::vector<std::string> encoded_words(std::string_view text, std::size_t first_room) {
    std::vector<std::string> words;
    std::size_t i = 0;
    std::size_t room = first_room;
    while (i < text.size()) {
        // "=?UTF-8?B?" and "?=" take 12 columns; 4 base64 characters carry 3 bytes.
        std::size_t bytes = room > 12 + 4 ? (room - 12) / 4 * 3 : 3;
        std::size_t end = i;
        while (end < text.size()) {
            const std::size_t n = utf8_length(static_cast<uint8_t>(text[end]));
            // A character is never split between two words, since each word must decode by itself.
            // The test end > i lets the first character in even when it is longer than the budget,
            // so every round makes progress.
            if (end + n - i > bytes && end > i) break;
            end += n;
        }
        // A sequence cut off at the end of the text can push end past the size, because its length
        // comes from the lead byte.
        if (end > text.size()) end = text.size();
        words.push_back("=?UTF-8?B?" + base64(text.substr(i, end - i)) + "?=");
        i = end;
        // Continuation lines have 75 columns after their blank: (75 - 12) / 4 * 3 = 45 bytes,
        // which encode to 60 characters and make a word of 72.
        room = kLineMax - 1;
    }
    return words;
}

// Valid UTF-8 sequence of length n at s[i]?
bool valid_utf8_at(std::string_view s, std::size_t i, std::size_t n) {
    if (n == 1) return static_cast<uint8_t>(s[i]) < 0x80;
    if (i + n > s.size()) return false;
    for (std::size_t k = 1; k < n; ++k)
        if ((static_cast<uint8_t>(s[i + k]) & 0xC0) != 0x80) return false;
    return true;
}

// The top-level domain "invalid" is reserved and never resolves, so a reply to such an address
// cannot reach anybody.
std::string address_of(std::string_view id) { return id_atom(id) + "@rova.invalid"; }

std::string folder_key(const ArchiveItem& item) {
    std::string k;
    for (const std::string& c : item.area.folder) {
        if (!k.empty()) k += '.';
        k += c;
    }
    return k;
}

// Expects the name already in UTF-8. Without a name the bare address is returned, with no angle
// brackets.
std::string mailbox(std::string_view name_utf8, const std::string& address) {
    if (name_utf8.empty()) return address;
    return header_phrase(name_utf8) + " <" + address + ">";
}

}  // namespace

// Escape sequences go as a whole, since dropping only the ESC byte would leave remains such as
// "[31m" in the text. Tab and newline are kept; other control characters, including carriage
// return, are removed.
std::string export_text(std::string_view sjis) {
    const std::string u = sjis_to_utf8(sjis);
    std::string out;
    out.reserve(u.size());
    for (std::size_t i = 0; i < u.size(); ++i) {
        const auto c = static_cast<uint8_t>(u[i]);
        if (c == 0x1B) {
            // ESC [ parameters intermediates final, or ESC intermediates final.
            // (ESC 7, ESC = and the like end in 30h-7Eh; a CSI in 40h-7Eh.)
            std::size_t k = i + 1;
            uint8_t lowest_final = 0x30;
            if (k < u.size() && u[k] == '[') {
                ++k;
                // After "[" the digits and ";" are parameters, so a final byte starts at 0x40
                // here. Without "[" it starts at 0x30, which lets ESC 7 end at the "7".
                lowest_final = 0x40;
                while (k < u.size() && static_cast<uint8_t>(u[k]) >= 0x30 && static_cast<uint8_t>(u[k]) <= 0x3F) ++k;
            }
            while (k < u.size() && static_cast<uint8_t>(u[k]) >= 0x20 && static_cast<uint8_t>(u[k]) <= 0x2F) ++k;
            // The final byte is skipped only if it is in range. In an unfinished sequence, such as
            // ESC before a newline, the newline stays and is handled by the next round.
            if (k < u.size() && static_cast<uint8_t>(u[k]) >= lowest_final && static_cast<uint8_t>(u[k]) <= 0x7E) ++k;
            // The loop's own ++i then moves on to k, the first byte after the sequence.
            i = k - 1;
            continue;
        }
        if ((c < 0x20 && c != '\t' && c != '\n') || c == 0x7F) continue;
        out += static_cast<char>(c);
    }
    return out;
}

std::string utf8_clean(std::string_view s) {
    std::string out;
    for (std::size_t i = 0; i < s.size();) {
        const auto c = static_cast<uint8_t>(s[i]);
        const std::size_t n = utf8_length(c);
        // Lead bytes C0 and C1 could only start overlong forms, and those above F4 lie beyond the
        // last Unicode code point. One bad byte becomes one U+FFFD and the scan resumes at the
        // next byte, so E3 41 yields U+FFFD and "A".
        if (c >= 0x80 && (c < 0xC2 || c > 0xF4 || !valid_utf8_at(s, i, n))) {
            out += "\xEF\xBF\xBD";
            ++i;
            continue;
        }
        out.append(s.substr(i, n));
        i += n;
    }
    return out;
}

// Returns the inside of a JSON string; the caller adds the surrounding quotes. Valid multi-byte
// characters are copied unescaped, and invalid bytes are replaced as in utf8_clean, so the output
// stays valid UTF-8.
std::string json_escape(std::string_view s) {
    std::string out;
    out.reserve(s.size() + 8);
    for (std::size_t i = 0; i < s.size();) {
        const auto c = static_cast<uint8_t>(s[i]);
        const std::size_t n = utf8_length(c);
        if (c >= 0x80) {
            if (c < 0xC2 || c > 0xF4 || !valid_utf8_at(s, i, n)) {
                out += "\xEF\xBF\xBD";
                ++i;
            } else {
                out.append(s.substr(i, n));
                i += n;
            }
            continue;
        }
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\t': out += "\\t"; break;
            case '\r': out += "\\r"; break;
            default:
                if (c < 0x20 || c == 0x7F) {
                    char b[8];
                    std::snprintf(b, sizeof b, "\\u%04x", c);
                    out += b;
                } else {
                    out += static_cast<char>(c);
                }
        }
        ++i;
    }
    return out;
}

std::string header_field(std::string_view name, std::string_view value) {
    std::string out(name);
    out += ": ";
    // A literal "=?" is encoded as well, because a mail reader could take it for the start of an
    // encoded word.
    if (printable_ascii(value) && value.find("=?") == std::string_view::npos) {
        // Folded at blanks so that lines stay near 78 columns.
        std::size_t col = out.size();
        std::size_t i = 0;
        while (i < value.size()) {
            // Searching from i + 1 leaves the blank at the front of each word. When the line is
            // folded before it, that blank marks the continuation line.
            std::size_t sp = value.find(' ', i + 1);
            if (sp == std::string_view::npos) sp = value.size();
            const std::string_view word = value.substr(i, sp - i);
            // With 75 columns used, a word of 5 with its blank would reach 80 and is moved down.
            // The first word stays beside the field name, and a long word without blanks is not
            // cut.
            if (col + word.size() > 78 && i > 0 && word[0] == ' ') {
                out += '\n';
                col = 0;
            }
            out.append(word);
            col += word.size();
            i = sp;
        }
        out += '\n';
        return out;
    }
    const std::vector<std::string> words = encoded_words(value, kLineMax - out.size());
    for (std::size_t k = 0; k < words.size(); ++k) {
        // Readers drop the white space between neighbouring encoded words, so the pieces join
        // again without a gap.
        if (k > 0) out += "\n ";
        out += words[k];
    }
    out += '\n';
    return out;
}

std::string header_phrase(std::string_view name) {
    if (!printable_ascii(name) || name.find("=?") != std::string_view::npos) {
        std::string out;
        // The 10 columns held back leave space for the field name that message_text puts in front,
        // such as "From: ".
        const std::vector<std::string> words = encoded_words(name, kLineMax - 10);
        for (std::size_t k = 0; k < words.size(); ++k) {
            if (k > 0) out += "\n ";
            out += words[k];
        }
        return out;
    }
    // Letters, digits, blanks and the listed signs may stand unquoted in a display name. Anything
    // else, such as a comma or a dot, forces the quoted form, where quotes and backslashes get a
    // backslash.
    bool plain = true;
    for (char c : name)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == ' ' || std::string_view("!#$%&'*+-/=?^_`{|}~").find(c) != std::string_view::npos))
            plain = false;
    if (plain) return std::string(name);
    std::string out = "\"";
    for (char c : name) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

// A negative hour means that the time is unknown and gives 00:00; a negative second gives 00. The
// month must be 1 to 12, as it indexes kMonths unchecked. The zone is fixed at +0900.
std::string rfc5322_date(const MessageDate& d) {
    const int h = d.hour < 0 ? 0 : d.hour;
    const int s = d.second < 0 ? 0 : d.second;
    const int m = d.hour < 0 ? 0 : d.minute;
    char b[64];
    std::snprintf(b, sizeof b, "%s, %02d %s %04d %02d:%02d:%02d +0900", kDays[weekday(d.year, d.month, d.day)], d.day,
                  kMonths[d.month - 1], d.year, h, m, s);
    return b;
}

// Follows the same rules for missing times as rfc5322_date, but carries no zone, puts the year
// last and pads the day with a blank.
std::string asctime_date(const MessageDate& d) {
    const int h = d.hour < 0 ? 0 : d.hour;
    const int s = d.second < 0 ? 0 : d.second;
    const int m = d.hour < 0 ? 0 : d.minute;
    char b[64];
    std::snprintf(b, sizeof b, "%s %s %2d %02d:%02d:%02d %04d", kDays[weekday(d.year, d.month, d.day)],
                  kMonths[d.month - 1], d.day, h, m, s, d.year);
    return b;
}

std::string quoted_printable(std::string_view text) {
    std::string out;
    std::size_t col = 0;
    // Pieces are placed whole, so an escape such as "=E3" is never torn apart. At column 73 its
    // three characters would reach 76, leaving no room for the "=" of a soft break, so the break
    // comes first.
    auto put = [&](std::string_view piece) {
        // A soft break keeps the line with its "=" within 76 columns.
        if (col + piece.size() > kLineMax - 1) {
            out += "=\n";
            col = 0;
        }
        out.append(piece);
        col += piece.size();
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<uint8_t>(text[i]);
        if (c == '\n') {
            out += '\n';
            col = 0;
            continue;
        }
        // A blank or tab at the end of a line may be lost in transport, so it is escaped: "a "
        // before a newline becomes "a=20".
        const bool before_end = i + 1 == text.size() || text[i + 1] == '\n';
        if ((c == ' ' || c == '\t') && !before_end) {
            put(std::string_view(text.data() + i, 1));
        } else if (c >= 0x21 && c <= 0x7E && c != '=') {
            put(std::string_view(text.data() + i, 1));
        } else {
            char b[4];
            std::snprintf(b, sizeof b, "=%02X", c);
            put(b);
        }
    }
    return out;
}

std::string body_text(const ArchiveItem& item) {
    std::string body;
    for (const std::string& l : item.lines) {
        body += export_text(l);
        body += '\n';
    }
    return body;
}

// Tries the sources in order: the address in angle brackets, a first word containing "@", the
// author ID, then the folder path in lower case. The folders "A" and "B" give the local part
// "a.b"; with no folder it is "unknown".
std::string sender_address(const ArchiveItem& item) {
    // A gateway mail names its sender on the internet; the record keeps
    // only 8 bytes of that address.
    const std::string& f = item.fields.from_line;
    if (!f.empty() && printable_ascii(f)) {
        const std::size_t lt = f.find('<'), gt = f.find('>');
        if (lt != std::string::npos && gt != std::string::npos && gt > lt + 1) return f.substr(lt + 1, gt - lt - 1);
        const std::string addr = f.substr(0, f.find(' '));
        if (addr.find('@') != std::string::npos) return addr;
    }
    if (!item.author_id.empty()) return address_of(item.author_id);
    std::string box;
    for (const std::string& c : item.area.folder) {
        if (!box.empty()) box += '.';
        for (char ch : c) box += static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    }
    return (box.empty() ? std::string("unknown") : box) + "@rova.invalid";
}

std::string message_text(const ArchiveItem& item) {
    std::string h;
    const std::string from_addr = sender_address(item);
    std::string from_name = export_text(item.fields.author_name);
    // The gateway line supplies a name only when the record has neither an author name nor an
    // author ID.
    if (from_name.empty() && item.author_id.empty() && !item.fields.from_line.empty()) {
        // "Name <address>" or "address (Name)" of a gateway mail.
        const std::string& f = item.fields.from_line;
        const std::size_t lt = f.find(" <");
        // The offset 2 skips the blank and the bracket. With " (" at 5 and ")" at 10, the name is
        // the 3 characters from 7.
        const std::size_t lp = f.find(" ("), rp = f.rfind(')');
        if (lt != std::string::npos) from_name = export_text(std::string_view(f).substr(0, lt));
        else if (lp != std::string::npos && rp != std::string::npos && rp > lp + 2)
            from_name = export_text(std::string_view(f).substr(lp + 2, rp - lp - 2));
    }
    h += "From: " + mailbox(from_name, from_addr) + "\n";
    if (!item.fields.to_id.empty()) {
        h += "To: " + mailbox(export_text(item.fields.to_name), address_of(item.fields.to_id)) + "\n";
    } else if (item.kind == 3 && !item.user_id.empty()) {
        h += "To: " + address_of(item.user_id) + "\n";
    }
    h += header_field("Subject", export_text(item.fields.subject));
    h += "Date: " + rfc5322_date(item.date) + "\n";
    // Written as it stands, like the parent and reference IDs below, so the loader must deliver
    // IDs in their final header form.
    h += "Message-ID: " + item.message_id + "\n";
    if (!item.parent_id.empty()) {
        h += "In-Reply-To: " + item.parent_id + "\n";
        h += "References:";
        // The distance to the last newline counts that newline too, which makes up for the blank
        // to be added. After "References:" an ID of 64 gives 12 + 64 = 76 and stays; one of 65
        // starts a new line.
        for (const std::string& r : item.references) h += (h.size() - h.rfind('\n') + r.size() > 76 ? "\n " : " ") + r;
        h += "\n";
    }
    // The body is built before the remaining headers because its longest line decides the transfer
    // encoding declared there.
    const std::string body = body_text(item);
    bool long_line = false;
    for (std::size_t start = 0; start < body.size();) {
        std::size_t end = body.find('\n', start);
        if (end == std::string::npos) end = body.size();
        // Counts UTF-8 bytes without the newline: 998 still goes out as 8bit, while a single line
        // of 999 switches the whole body to quoted-printable.
        if (end - start > kHardLineMax) long_line = true;
        start = end + 1;
    }
    h += "MIME-Version: 1.0\n";
    h += "Content-Type: text/plain; charset=UTF-8\n";
    h += std::string("Content-Transfer-Encoding: ") + (long_line ? "quoted-printable" : "8bit") + "\n";
    h += header_field("X-ROVA-Kind", std::string(kind_name(item.kind)) + " " + std::to_string(item.kind));
    h += header_field("X-ROVA-Folder", folder_key(item));
    if (!item.area.forum_id.empty()) {
        std::string v = export_text(item.area.forum_id);
        if (!item.area.forum_name.empty()) v += " " + export_text(item.area.forum_name);
        h += header_field("X-ROVA-Forum", v);
    }
    // Zero stands for "no room" here, and for "no number" in msg_no and ref_no below; such headers
    // are left out.
    if (item.area.room != 0) {
        std::string v = std::to_string(item.area.room);
        if (!item.area.room_name.empty()) v += " " + export_text(item.area.room_name);
        h += header_field("X-ROVA-Room", v);
    }
    if (item.msg_no != 0) h += "X-ROVA-Number: " + std::to_string(item.msg_no) + "\n";
    if (item.ref_no != 0) h += "X-ROVA-Comment-To: " + std::to_string(item.ref_no) + "\n";
    if (!item.author_id.empty()) h += header_field("X-ROVA-Author-ID", export_text(item.author_id));
    h += header_field("X-ROVA-Title", export_text(item.text));
    // Records where the item came from, so that a mail can be traced back to its place in the log.
    // The file name is not converted from Shift-JIS; only its invalid UTF-8 bytes are replaced.
    h += header_field("X-ROVA-Log", utf8_clean(item.file) + "; line=" + std::to_string(item.line_no) +
                                        "; start=" + std::to_string(item.start_pos) + "; end=" +
                                        std::to_string(item.end_pos));
    h += std::string("X-ROVA-Date-Source: ") + date_source_name(item.date_source) + "\n";
    if (item.date_source != DateSource::header) h += "X-ROVA-Date-Inferred: yes\n";
    // The empty line ends the headers; a field added after it would become part of the body.
    h += "\n";
    // Must follow the same long_line choice as the Content-Transfer-Encoding header, or readers
    // would decode the body wrongly.
    h += long_line ? quoted_printable(body) : body;
    return h;
}

}  // namespace rova
