// Mail, bulletin boards, news, billing and the other pages of the service.
//
// Every shape here is a fixed-column layout of the service's screens: a
// line is tested byte by byte at 0-based positions of the cleaned line.
// Positions past the end of a line read as zero (never the stale bytes that
// backspace processing may leave behind the terminator). Titles that are
// built from rewritten lines are built in a buffer of their own: the line in
// reader.line_buf stays a line of the log, because it becomes prev_line and
// the checkpoint's line. (After a mail separator the mail line that follows
// it is read into line_buf in its place: that is the line before the next.)
#include "reader/pages.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/sjis.h"
#include "platform/sjis_text.h"
#include "platform/text.h"
#include "reader/areas.h"
#include "reader/forum.h"
#include "reader/reader_state.h"
#include "reader/reader_texts.h"
#include "reader/recognizers.h"
#include "reader/title_append.h"
#include "store/title_store.h"

namespace rova {
namespace {

// ------------------------------------------------------------- texts
// The service's and the program's texts, compared and stored as Shift-JIS.

constexpr std::string_view member_info_head = "## 会員情報 ## ："_sj;
constexpr std::string_view post_hp = "##　HP   発言　##"_sj;
constexpr std::string_view post_room = "##　会議室発言　##"_sj;
constexpr std::string_view post_mail = "##　MAIL 発言　##"_sj;
constexpr std::string_view post_other = "##　発言　##"_sj;

constexpr std::string_view bill_month_head = "年/月   回数  時間 (分)     基本料金"_sj;
constexpr std::string_view bill_month_title = "##  課金月別情報　## <%c%c年%c%c月分>"_sj;
constexpr std::string_view bill_year_head = "利用年月                 |"_sj;
constexpr std::string_view bill_year_title = "##  課金月別情報　## <%s,%s,%s分>"_sj;
constexpr std::string_view bill_login_head = "ログイン日時   ログアウト日時          サー"_sj;
constexpr std::string_view bill_day_head = "月日    回数  時間 (分)     接続基本"_sj;
constexpr std::string_view bill_daily_note = "月分は日毎の合計を表示します"_sj;
constexpr std::string_view bill_day_title = "%%  課金日別情報　%% <%c%c月分>"_sj;  // a format: "%%" is one "%"
constexpr std::string_view bill_usage = "の御利用状況は次のとおりです"_sj;
constexpr std::string_view bill_header = kTextBillingHeader;

constexpr std::string_view colon = "："_sj;
constexpr std::string_view password = kTextPassword;
constexpr std::string_view net_link1 = "ＮＥＴ　連携"_sj;
constexpr std::string_view net_link2 = "ＮＥＴ連携"_sj;
constexpr std::string_view absence = "不在通知："_sj;
constexpr std::string_view ideo_space = "　"_sj;
constexpr std::string_view clipboard_line = "- ｸﾘｯﾌﾟﾎﾞｰﾄﾞ("_sj;

constexpr int kTextMax = 80;  // a title text is built within 80 bytes, then cut by title_append

// A title text being put together, never longer than kTextMax bytes and
// never ending in half a double-byte character.
class TitleText {
public:
    TitleText() { buf_[0] = 0; }
    explicit TitleText(const char* s) { sjis_copy_cut(buf_, s, kTextMax); }
    TitleText& add(const char* s) {
        const std::size_t len = std::strlen(buf_);
        if (len < kTextMax) sjis_copy_cut(buf_ + len, s, kTextMax - len);
        return *this;
    }
    const char* c_str() const { return buf_; }

private:
    char buf_[kTextMax + 1];
};

// The byte at i of a line as a text character: a blank where the line is
// shorter, so that a short line never cuts a formatted title.
char byte_or_blank(const LineView& c, int i) {
    const uint8_t b = c.at(i);
    return b ? static_cast<char>(b) : ' ';
}

// The mail number in bytes 0-2: blanks before it, one to three digits.
uint32_t mail_number(const char* line) {
    char field[4] = {};
    std::strncpy(field, line, 3);
    uint32_t n = 0;
    int i = 0;
    while (i < 3 && field[i] == ' ') ++i;
    for (; i < 3 && field[i] >= '0' && field[i] <= '9'; ++i) n = n * 10 + static_cast<uint32_t>(field[i] - '0');
    return n;
}

TitleInfo* last_info() { return title_info(title_store.last_title); }

// Reads the next line while looking ahead (inside a LineLookAhead).
bool ahead(LineLookAhead& look, char* buf) { return look.next(buf) == 0; }

// ------------------------------------------------------------- billing

bool is_daily_row(const LineView& c) {
    return c.digit(0) && c.digit(1) && c.is(2, '/') && c.blank(5) && c.digit(11) && c.blank(12) &&
           (c.digit(77) || c.is(77, '-'));
}

int append_daily_billing(char b0, char b1) {
    char text[kTextMax * 2 + 1];
    std::snprintf(text, sizeof text, bill_day_title.data(), b0, b1);
    return title_append_item(title_kind::daily_billing, text) < 0 ? kItemFailed : kItemAppended;
}

// ------------------------------------------------------------- mail

bool mail_number_field(const LineView& c) { return (c.blank(2) || c.digit(2)) && c.digit(1); }

bool is_short_mail(const LineView& c) {
    return mail_number_field(c) && c.digit(32) && c.digit(33) && c.is(34, '/') && c.is(40, ':');
}

bool is_long_mail(const LineView& c) {
    return mail_number_field(c) && c.digit(40) && c.digit(41) && c.digit(43) && c.digit(44) && c.is(42, '/') &&
           c.is(45, '/') && c.is(51, ':');
}

bool is_widest_mail(const LineView& c) {
    for (int i : {58, 59, 60, 61, 63, 64, 66, 67, 69, 70})
        if (!c.digit(i)) return false;
    return mail_number_field(c) && c.is(62, '/') && c.is(65, '/') && c.is(71, ':');
}

bool is_gateway(const LineView& c, int at) {
    return c.starts_at(at, "INET GATE ") || c.starts_at(at, "WIDE GATE ") || c.starts_at(at, net_link1) ||
           c.starts_at(at, net_link2);
}

// The two wide layouts differ only in their columns.
struct MailLayout {
    int gate_at;    // where the gateway words stand
    int gate_tail;  // what a gateway mail keeps of its line (from the date on)
    int next_from;  // where the text of the line after the mail line is taken from
    bool widest;
};
constexpr MailLayout kLongMail = {4, 43, 10, false};
constexpr MailLayout kWidestMail = {6, 63, 12, true};

int append_mail(const char* text, const char* id, uint32_t number) {
    if (title_append_item(title_kind::mail, text) < 0) return kItemFailed;
    set_title_id(id);
    if (TitleInfo* i = last_info()) i->msg_no = number;
    return kItemHeader;
}

int short_mail(const char* line) {
    if (ensure_area(page_code::mail) != 0) return kItemFailed;
    char next[kLinePiece + 1];
    if (peek_log_line(next) != 0) return kItemEndOfFile;
    const LineView c(line), n(next);
    TitleText text(line);
    text.add("  ").add(n.from(10));
    return append_mail(text.c_str(), c.is(22, '>') ? c.from(23) : c.from(22), mail_number(line));
}

// The "From: " line of a gateway mail, three lines after the line that
// follows the mail line, into from; empty when it is not one. A log that
// ends before that line has none: the mail is then listed as an ordinary
// one and the reading loop meets the end itself, so that the last lines
// stay inside the last title and are counted.
void gateway_from_line(char* from) {
    LineLookAhead look;
    char buf[kLinePiece + 1];
    from[0] = 0;
    for (int k = 0; k < 4; ++k)
        if (!ahead(look, buf)) return;
    if (std::strncmp(buf, "From: ", 6) == 0) std::memcpy(from, buf, sizeof buf);
}

int long_mail(const char* line, const MailLayout& lay) {
    if (ensure_area(page_code::mail) != 0) return kItemFailed;
    const LineView c(line);
    const uint32_t number = mail_number(line);
    char next[kLinePiece + 1];
    if (peek_log_line(next) != 0) return kItemEndOfFile;
    const LineView n(next);

    if (is_gateway(c, lay.gate_at)) {
        // A mail from outside the service: its sender stands in the
        // "From: " line of the mail's own header.
        char from[kLinePiece + 1];
        gateway_from_line(from);
        if (from[0]) {
            char name[18], addr[9];
            parse_gateway_sender(from, name, addr);
            char head[kTextMax * 2 + 1];
            std::snprintf(head, sizeof head, "%.4s%-17s %s  %s  ", line, name, addr, c.from(lay.gate_tail));
            TitleText text(head);
            text.add(n.from(lay.next_from));
            return append_mail(text.c_str(), addr, number);
        }
    }

    // An ordinary mail: the line is brought into the short layout (the ID
    // at byte 22, the date at byte 32).
    char w[kTextMax * 2 + 1] = {};
    std::strcpy(w, line);
    char tail[kTextMax + 1];
    if (lay.widest) {
        std::memmove(w + 3, w + 5, std::strlen(w + 5) + 1);
        sjis_copy_cut(tail, LineView(w).from(61), kTextMax);
    } else if (c.is(25, '>')) {
        std::memcpy(w + 4, line + 22, 4);
        std::strcpy(w + 22, c.from(26));
        sjis_copy_cut(tail, LineView(w).from(39), kTextMax);
    } else {
        sjis_copy_cut(tail, c.from(43), kTextMax);
    }
    std::strcpy(w + 32, tail);
    TitleText text(w);
    text.add("  ").add(n.from(lay.next_from));
    const LineView wc(w);
    const char* id = (!lay.widest && wc.is(22, '>')) ? wc.from(23) : wc.from(22);
    return append_mail(text.c_str(), id, number);
}

bool is_absence_notice(const LineView& c) {
    const std::string_view word = absence;
    const int k = static_cast<int>(word.size());
    if (c.len > 10 && c.at(0) < 0x80 && c.starts_at(c.len - k, word)) return true;
    return c.len == 8 + k && c.starts_at(8, word) && c.at(0) < 0x80 && c.at(1) < 0x80 && c.at(2) < 0x80 &&
           c.digit(3) && c.digit(4) && c.digit(7);
}

int absence_notice(const char* line) {
    if (ensure_area(page_code::mail) != 0) return kItemFailed;
    char next[kLinePiece + 1];
    if (consume_log_line(next) != 0) return kItemEndOfFile;
    if (next[0] == 0 && consume_log_line(next) != 0) return kItemEndOfFile;
    TitleText text(line);
    text.add(next);
    if (title_append_item(title_kind::own_mail_post, text.c_str()) < 0) return kItemFailed;
    set_title_id(line);
    return kItemHeader;
}

// ------------------------------------------------------ list rows

bool is_board_row(const LineView& c) {
    return c.blank(3) && c.blank(5) && c.blank(15) && c.blank(28) && c.digit(2) && c.digit(19) && c.digit(20) &&
           c.digit(27) && c.is(18, '/');
}

int board_row(const char* line) {
    char next[kLinePiece + 1];
    if (peek_log_line(next) != 0) return kItemEndOfFile;
    const LineView n(next);
    // A row whose text goes on in a second line is not an entry.
    if (n.len >= 2 && !n.blank(2) && !n.starts(ideo_space)) return kItemNone;
    if (consume_log_line(next) != 0) return kItemEndOfFile;
    const int kind = reader.service_context == 1 ? title_kind::forum_board_entry : title_kind::board_entry;
    if (ensure_area(kind) != 0) return kItemFailed;
    if (title_append_item(static_cast<unsigned>(kind), line) < 0) return kItemFailed;
    if (TitleInfo* i = last_info()) i->msg_no = mail_number(line);
    set_title_id(LineView(line).from(6));
    return kItemAppended;
}

bool is_news_row(const LineView& c) {
    return c.blank(4) && c.blank(5) && c.is(8, '/') && c.is(11, '/') && c.digit(3) && c.digit(6) && c.digit(7);
}

bool is_notice_row(const LineView& c) {
    return c.blank(3) && c.blank(4) && c.blank(5) && c.is(8, '/') && c.is(11, '/') && c.digit(2) && c.digit(6) &&
           c.digit(7);
}

bool is_news_flash_row(const LineView& c) {
    return c.digit(2) && c.blank(3) && c.blank(4) && c.blank(5) && c.digit(7) && c.is(8, '/') && c.digit(13) &&
           c.is(14, ':');
}

// ------------------------------------------------------ home parties

int hp_entry_line(const char* line) {
    const LineView c(line);
    ReaderState& r = reader;
    // The ID of a home party, typed at its prompt.
    if (c.len == 10 && c.starts(colon) && c.letter(2) && c.digit(5)) {
        r.hp_title[0] = 0;
        copy_bytes(r.hp_name, line + 2, 8);
        return kItemAppended;
    }
    // At the password prompt of a home party: its title line follows.
    if (c.equals(colon) && LineView(r.prev_line).equals(password)) {
        char next[kLinePiece + 1];
        if (peek_log_line(next) != 0) return kItemEndOfFile;
        sjis_copy_cut(r.hp_title, next, kHpTitleMax);
        return kItemAppended;
    }
    return kItemNone;
}

}  // namespace

// ----------------------------------------------------- member information

int member_info_title() {
    ReaderState& r = reader;
    char id[9];
    copy_bytes(id, r.member_id, 8);
    TitleText text(member_info_head.data());
    text.add(id);
    if (title_append_header(title_kind::member_info, text.c_str()) < 0) return kItemFailed;
    r.area = page_code::member_page;
    set_title_id(id);
    r.hp_mode = kHpModeNone;
    return kItemHeader;
}

// ---------------------------------------------------------- own posts

int make_own_post(int code) {
    ReaderState& r = reader;
    const std::string_view heading = code == 16   ? post_hp
                                 : code == 17 ? post_room
                                 : code == 28 ? post_other
                                              : post_mail;
    const bool sent = code == 36;
    char date[12] = "";
    char l1[kLinePiece + 1], l2[kLinePiece + 1];
    if (sent) {
        // The "---/ Sent " confirmation: month, day and time of sending.
        const LineView c(r.line_buf);
        const int from[] = {47, 48, -1, 53, 54, -2, 65, 66, 67, 68, 69};
        for (int k = 0; k < 11; ++k)
            date[k] = from[k] == -1 ? '/' : from[k] == -2 ? ' ' : byte_or_blank(c, from[k]);
        date[11] = 0;
        if (consume_log_line(l1) != 0) return -2;
        code = 27;
    }
    {
        // The lines after the heading give the text only: the reading loop
        // examines them again.
        LineLookAhead look;
        if (!ahead(look, l1)) return -2;
        if (code != 27)
            std::memcpy(l2, l1, sizeof l2);
        else if (!ahead(look, l2))
            return -2;
    }

    TitleText text(heading.data());
    if (code == 27) {
        if (ensure_area(page_code::mail) != 0) return 1;
        if (!sent) {
            r.cur_start = r.line_start;
            r.cur_line = r.line_index;
        }
        text.add(l1).add("  ");
        if (sent) text.add(date).add("  ");
    }
    text.add(l2);
    if (title_append_item(static_cast<unsigned>(code), text.c_str()) < 0) return 1;
    // The addressee of the post.
    if (const char* to = std::strstr(text.c_str(), "TO:INET:"))
        set_title_id(to + 8);
    else if (const char* to3 = std::strstr(text.c_str(), "TO:"))
        set_title_id(to3 + 3);
    return 0;
}

// ------------------------------------------------------------- billing

int classify_billing_line(char* line) {
    const LineView c(line);
    enum Shape { month_table, year_table, day_table, daily_note, daily_row, usage, none };
    Shape shape = none;
    if (c.starts(bill_month_head))
        shape = month_table;
    else if (c.starts(bill_year_head))
        shape = year_table;
    else if (c.starts(bill_login_head) || c.starts(bill_day_head))
        shape = day_table;
    else if (c.starts_at(2, bill_daily_note))
        shape = daily_note;
    else if (is_daily_row(c))
        shape = daily_row;
    else if (c.starts_at(8, bill_usage))
        shape = usage;
    if (shape == none) return kItemNotMine;

    if (ensure_area(page_code::billing) != 0) return kItemFailed;
    char next[kLinePiece + 1];
    char text[kTextMax * 2 + 1];
    switch (shape) {
        case month_table: {
            if (consume_log_line(next) != 0) return kItemEndOfFile;
            const LineView n(next);
            std::snprintf(text, sizeof text, bill_month_title.data(), byte_or_blank(n, 0), byte_or_blank(n, 1),
                          byte_or_blank(n, 3), byte_or_blank(n, 4));
            return title_append_item(title_kind::monthly_billing, text) < 0 ? kItemFailed : kItemAppended;
        }
        case year_table: {
            // Three months side by side, their columns ending at bytes 38,
            // 56 and 74.
            char cols[kLinePiece + 1] = {};
            std::memcpy(cols, line, static_cast<std::size_t>(c.len));
            cols[38] = cols[56] = cols[74] = 0;
            std::snprintf(text, sizeof text, bill_year_title.data(), cols + 30, cols + 48, cols + 66);
            return title_append_item(title_kind::monthly_billing, text) < 0 ? kItemFailed : kItemAppended;
        }
        case day_table: {
            // After the daily-totals note its title is made already.
            if (LineView(reader.prev_line).starts_at(2, bill_daily_note)) return kItemNone;
            if (consume_log_line(next) != 0) return kItemEndOfFile;
            const LineView n(next);
            return append_daily_billing(byte_or_blank(n, 0), byte_or_blank(n, 1));
        }
        case daily_note: return append_daily_billing(line[0], line[1]);
        case daily_row: {
            // Rows of the month of the last daily title belong to it.
            TitleRecord* last = title_store.last_title;
            if (last && last->kind == title_kind::daily_billing) {
                const TitleInfo* i = title_info(last);
                if (i && i->text[20] == line[0] && i->text[21] == line[1]) return kItemNone;
            }
            return append_daily_billing(line[0], line[1]);
        }
        case usage: {
            TitleRecord* last = title_store.last_title;
            if (last && last->kind == title_kind::billing_header) {
                char who[9];
                copy_bytes(who, line, 8);
                TitleText head(bill_header.data());
                head.add(who);
                title_set_text(last, head.c_str());
                set_title_id(who);
            }
            return kItemNone;
        }
        case none: break;
    }
    return kItemNotMine;
}

// ------------------------------------------------ mail and list pages

int classify_page_lines(char* line) {
    if (sjis_is_lead(static_cast<uint8_t>(line[0]))) return hp_entry_line(line);

    // A mail separator: the mail line after it is the one to look at.
    if (const LineView sep(line); sep.starts("---/ ") && sep.contains("/-----/") &&
                                  ((sep.at(5) < 0x80 && sep.blank(13)) || (sep.at(20) < 0x80 && sep.digit(23)))) {
        if (consume_log_line(line) != 0) return kItemEndOfFile;
    }
    const LineView c(line);
    if (is_short_mail(c)) return short_mail(line);
    if (is_long_mail(c)) return long_mail(line, kLongMail);
    if (is_widest_mail(c)) return long_mail(line, kWidestMail);
    if (is_absence_notice(c)) return absence_notice(line);
    if (is_board_row(c)) return board_row(line);
    if (is_news_row(c)) return list_row_item(line, title_kind::news_entry);
    if (is_notice_row(c))
        return list_row_item(line, reader.service_context == 1 ? title_kind::forum_news_entry
                                                                : title_kind::notice_entry);
    if (is_news_flash_row(c)) return list_row_item(line, title_kind::news_flash_entry);
    return kItemNotMine;
}

int list_row_item(char* line, int kind) {
    ReaderState& r = reader;
    char next[kLinePiece + 1];
    if (peek_log_line(next) != 0) return kItemEndOfFile;
    // An entry is one line followed by an empty one.
    if (next[0] != 0) return kItemAppended;
    if (consume_log_line(next) != 0) return kItemEndOfFile;
    if (kind == title_kind::news_flash_entry && r.clip_no != 0) {
        // The entries of a chosen clipboard come under its header.
        TitleRecord* last = title_store.last_title;
        if (!last || (last->kind != title_kind::news_flash_entry && last->kind != title_kind::clipboard_header)) {
            if (title_append_header(title_kind::clipboard_header, r.clip_title) < 0) return kItemFailed;
            if (TitleInfo* i = last_info()) i->room = static_cast<uint16_t>(r.clip_no);
        }
    } else if (ensure_area(kind) != 0) {
        return kItemFailed;
    }
    if (title_append_item(static_cast<unsigned>(kind), line) < 0) return kItemFailed;
    set_title_id(LineView(line).from(6));
    if (TitleInfo* i = last_info()) i->msg_no = parse_number(line);
    return kItemAppended;
}

// ---------------------------------------------- information services

int classify_info_lines(char* line) {
    const LineView c(line);
    if (c.digit(2) && c.blank(3) && c.blank(4) && c.blank(5) && c.at(6) != 0 && !c.blank(6) &&
        (c.blank(0) || c.digit(0))) {
        char next[kLinePiece + 1];
        if (peek_log_line(next) != 0) return kItemEndOfFile;
        const LineView n(next);
        // A row whose text goes on in a second line is not an entry.
        if (n.len > 2 && !n.blank(2)) return kItemNone;
        if (consume_log_line(next) != 0) return kItemEndOfFile;
        if (ensure_area(page_code::info_service) != 0) return kItemFailed;
        return title_append_item(title_kind::info_service_entry, line) < 0 ? kItemFailed : kItemAppended;
    }
    if (c.starts(clipboard_line) && c.digit(13)) {
        // The service writes the number as one digit, "(1)": a second digit
        // is taken only when there is one.
        int n = parse_two_digits(line + 13);
        if (n < 0) n = line[13] - '0';
        reader.clip_no = static_cast<int16_t>(n);
        if (title_append_header(title_kind::clipboard_header, line) < 0) return kItemFailed;
        if (TitleInfo* i = last_info()) i->room = static_cast<uint16_t>(n);
        return kItemHeader;
    }
    return kItemNone;
}

// ------------------------------------------------------ gateway sender

void parse_gateway_sender(const char* from_line, char* name17, char* addr8) {
    name17[0] = 0;
    addr8[0] = 0;
    const std::string_view s = std::strlen(from_line) > 6 ? std::string_view(from_line + 6) : std::string_view();
    // s[b, e) cut to n bytes, never splitting a double-byte character.
    auto part = [&s](char* dst, std::size_t b, std::size_t e, std::size_t n) {
        const std::string piece(s.substr(b, e - b));
        sjis_copy_cut(dst, piece.c_str(), n);
    };
    if (const std::size_t lt = s.find(" <"); lt != std::string_view::npos) {
        part(name17, 0, lt, 17);
        if (const std::size_t gt = s.find('>', lt + 2); gt != std::string_view::npos) part(addr8, lt + 2, gt, 8);
    } else if (const std::size_t lp = s.find(" ("); lp != std::string_view::npos) {
        part(addr8, 0, lp, 8);
        if (const std::size_t rp = s.find(')', lp + 2); rp != std::string_view::npos) part(name17, lp + 2, rp, 17);
    } else {
        part(name17, 0, s.size(), 17);
        part(addr8, 0, s.size(), 8);
    }
}

}  // namespace rova
