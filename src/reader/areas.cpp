// Commands typed at the service's prompts, page headings, area headers and
// the area step of the reading loop.
#include "reader/areas.h"

#include <array>
#include <cstdarg>
#include <cstdio>
#include <vector>

#include "config/run_options.h"
#include "config/settings.h"
#include "match/pattern.h"
#include "platform/encoding.h"
#include "platform/sjis.h"
#include "platform/sjis_text.h"
#include "platform/text.h"
#include "reader/forum.h"
#include "reader/line_reader.h"
#include "reader/log_file.h"
#include "reader/reader_state.h"
#include "reader/reader_texts.h"
#include "reader/recognizers.h"
#include "reader/title_append.h"
#include "store/title_store.h"

#include "reader/pages.h"

namespace rova {

// ------------------------------------------------------- line helpers

void copy_bytes(char* dst, const char* src, int n) {
    int i = 0;
    for (; i < n && src[i]; ++i) dst[i] = src[i];
    dst[i] = 0;
}

LineLookAhead::LineLookAhead()
    : pos_(log_tell()), carry_(reader.carry_byte), line_count_(reader.line_count) {}

LineLookAhead::~LineLookAhead() {
    if (log_seek(pos_) != 0) log_seek_end();
    reader.carry_byte = carry_;
    reader.line_count = line_count_;
}

int LineLookAhead::next(char* buf) { return read_log_line(buf, 0) == kLineEnd ? 1 : 0; }

int peek_log_line(char* buf) {
    LineLookAhead ahead;
    return ahead.next(buf);
}

int consume_log_line(char* buf) {
    ++reader.line_count;  // read_log_line takes it back for a piece without a line end
    if (read_log_line(buf, 0) == kLineEnd) {
        --reader.line_count;
        return 1;
    }
    ++reader.title_lines;
    return 0;
}

void format_cut(char* dst, const char* fmt, ...) {
    char wide[512];
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(wide, sizeof wide, fmt, ap);
    va_end(ap);
    sjis_copy_cut(dst, wide, kLinePiece);
}

namespace {

// A guest's command at the mail prompt, and the page it shows.
constexpr std::string_view kGuestCommand = "＞GUE"_sj;

bool ascii_letter(uint8_t c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

bool no_command_pending() { return reader.pending_command == 0; }

bool last_is_forum_message() {
    return title_store.last_title && title_store.last_title->kind == title_kind::forum_message;
}

// ===================================================== command lines

// "ニュースを読む" is the clipboard menu: the lines after it are the menu
// entries, until the user's choice "＞n".
void clipboard_menu() {
    ReaderState& r = reader;
    LineLookAhead ahead;
    char buf[kLinePiece + 1];
    int entry = 1;
    for (int k = 0; k < 4; ++k) {
        if (ahead.next(buf) != 0) break;
        LineView l(buf);
        if (l.starts("＞"_sj) && l.digit(2)) {
            const int d = l.at(2) - '0';
            if (d >= 1 && d <= 3) {
                r.clip_no = static_cast<int16_t>(d);
                format_cut(r.clip_title, "- ｸﾘｯﾌﾟﾎﾞｰﾄﾞ(%d) : %s"_sj.c_str(), d, r.room_names[d]);
            } else {
                r.clip_no = 0;
            }
            break;
        }
        sjis_copy_cut(r.room_names[entry], l.from(4), kLinePiece);
        ++entry;
    }
}

// The command after the prompt, upper-cased (double-byte characters left
// alone) with tabs as blanks. false when the line has no prompt or no command.
bool command_after_prompt(const LineView& l, char* cmd, bool* full_prompt) {
    int at = -1;
    *full_prompt = false;
    if (l.starts("＞"_sj)) {
        at = 2;
        *full_prompt = true;
    } else if (l.is(0, '>')) {
        at = 1;
    } else if (ascii_letter(l.at(0))) {
        for (int i = 0; i < 10 && i < l.len; ++i) {
            if (l.p[i] == '>') {
                at = i + 1;
                break;
            }
        }
    }
    if (at < 0) return false;
    const uint8_t first = l.at(at);
    if (first == 0 || first == ' ' || sjis_is_lead(first)) return false;
    const char* src = l.from(at);
    int n = 0;
    for (int i = 0; src[i] && n < kLinePiece; ++i) {
        if (sjis_pair_at(src, i)) {
            cmd[n++] = src[i];
            if (n < kLinePiece) cmd[n++] = src[i + 1];
            ++i;
            continue;
        }
        char c = src[i];
        if (c == '\t') c = ' ';
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        cmd[n++] = c;
    }
    cmd[n] = 0;
    return true;
}

// A room number typed as a command: one or two digits, a leading blank allowed.
bool small_number(const char* text, int* n) {
    const char* p = text;
    if (*p == ' ') ++p;
    if (!(p[0] >= '0' && p[0] <= '9')) return false;
    int v = p[0] - '0';
    int len = 1;
    if (p[1] >= '0' && p[1] <= '9') {
        v = v * 10 + (p[1] - '0');
        len = 2;
    }
    if (p[len] != 0) return false;
    *n = v;
    return true;
}

bool all_digits(const char* s) {
    if (!*s) return false;
    for (; *s; ++s)
        if (*s < '0' || *s > '9') return false;
    return true;
}

bool one_of(std::string_view cmd, std::initializer_list<std::string_view> list) {
    for (std::string_view w : list)
        if (cmd == w) return true;
    return false;
}

bool begins_one_of(std::string_view cmd, std::initializer_list<std::string_view> list) {
    for (std::string_view w : list)
        if (cmd.substr(0, w.size()) == w) return true;
    return false;
}

// Whether a line can be a command line at all, from its first bytes: every
// text classify_command_line looks for begins with a letter, ">", "-",
// "＞" or "ニ". Most lines of a log are none of these.
bool may_be_command(const char* text) {
    const auto c = static_cast<uint8_t>(text[0]);
    if (ascii_letter(c) || c == '>' || c == '-') return true;
    constexpr std::string_view prompt = "＞"_sj;
    constexpr std::string_view news = "ニ"_sj;
    return (text[0] == prompt[0] && text[1] == prompt[1]) || (text[0] == news[0] && text[1] == news[1]);
}

// classify_command_line for a line that may be one.
[[gnu::noinline]] int command_line_class(const char* text);

}  // namespace

int classify_command_line(const char* text) { return may_be_command(text) ? command_line_class(text) : kCommandNone; }

namespace {

int command_line_class(const char* text) {
    ReaderState& r = reader;
    const LineView l(text);

    if (!r.skip_paging) {
        // Entering one's own home party.
        if (l.starts("ID (改行の"_sj)) {
            r.hp_title[0] = 0;
            copy_bytes(r.hp_name, r.cur_id, 8);
            return kCommandStays;
        }
        // Member information: the ID typed on the next line.
        if (l.starts("ID（改行で終了）"_sj)) {
            char next[kLinePiece + 1];
            if (peek_log_line(next) == 0) {
                const LineView n(next);
                if (n.starts("："_sj) && n.at(2) < 0x80 && n.digit(9)) {
                    copy_bytes(r.member_id, n.from(2), 8);
                    r.hp_mode = kHpModeMember;
                }
            }
            return kCommandNone;
        }
        if (l.equals("ニュースを読む"_sj)) {
            clipboard_menu();
            return kCommandStays;
        }
        // A mail separator names the mail's author.
        if (l.starts("---/ ") && l.contains("/---------")) {
            if (l.at(5) < 0x80 && l.blank(13)) copy_bytes(r.cur_id, l.from(5), 8);
            return kCommandMailSep;
        }
    }

    char cmd_buf[kLinePiece + 1];
    bool full_prompt = false;
    if (!command_after_prompt(l, cmd_buf, &full_prompt)) return kCommandNone;
    const std::string_view cmd(cmd_buf);

    if (cmd == "SET DLM ON" && settings.dlm_flag == 0) {
        r.dlm_on = 1;
        return kCommandNone;
    }
    if (cmd == "SET DLM OFF") {
        r.skip_paging = 0;
        r.dlm_on = 0;
        return kCommandNone;
    }
    if (cmd[0] == '#') {
        r.skip_paging = 0;
        r.dlm_on = 0;
    }
    if (r.skip_paging) return kCommandNone;

    // The room or library a command goes to.
    const char* number = nullptr;
    if (begins_one_of(cmd, {"LIB ", "MES "}))
        number = cmd_buf + 4;
    else if (begins_one_of(cmd, {"DL ", "RX ", "LX "}))
        number = cmd_buf + 3;
    else if (full_prompt && r.room_no == 0)
        number = cmd_buf;
    int n = 0;
    if (number && small_number(number, &n)) r.room_no = room_in_range(n);

    if (cmd.size() <= 2 && all_digits(cmd_buf)) return kCommandStays;
    if (cmd == "LX") {
        // The next library; past the last one the count starts again.
        r.room_no = room_in_range(r.room_no + 1);
        return kCommandStays;
    }

    if (l.starts("HP>")) {
        r.hp_mode = kHpModeNone;
        r.in_message = 0;
    } else if (l.starts("MAIL>")) {
        r.in_message = 0;
    }

    if (begins_one_of(cmd, {"GO ", "DO "})) return kCommandJump;
    if (one_of(cmd, {"MEMBER", "MAIL", "BBS", "BOARD", "MYFORUM", "CB", "HELLO", "TOP", "T", "TT", "NIF",
                     "FORUM", "OFF", "BYE", "LOG", "NEWMAIL"}))
        return kCommandLeaves;
    if (cmd.substr(0, 3) == "MOV") {
        if (cmd.size() > 8) {
            r.hp_title[0] = 0;
            copy_bytes(r.hp_name, cmd_buf + (cmd[3] == 'E' ? 5 : 4), 8);
        }
        return kCommandLeaves;
    }
    if (l.starts("HP>GUE") || l.starts("HP>TIT")) {
        r.hp_mode = l.starts("HP>GUE") ? kHpModeGuest : kHpModeTitles;
        r.in_message = 0;
        return kCommandNone;
    }
    if (l.starts(kGuestCommand)) return kCommandMailSep;
    if (begins_one_of(cmd, {"SMAIL", "SENDMAIL"})) {
        r.service_context = 2;
        return kCommandLeaves;
    }
    if (cmd.substr(0, 5) == "PROF " && static_cast<uint8_t>(cmd_buf[5]) < 0x80 && cmd.size() == 13 &&
        cmd_buf[8] >= '0' && cmd_buf[8] <= '9') {
        copy_bytes(r.member_id, cmd_buf + 5, 8);
        r.hp_mode = kHpModeMember;
        return kCommandNone;
    }
    if (l.starts("＞OPT"_sj) ||
        one_of(cmd, {"COM", "COMP", "WRITE", "SAY", "ANN", "BUL", "RTC", "OPT", "E?", "MEM", "RVL", "SDL",
                     "MCHK", "SYM", "RTN"}) ||
        begins_one_of(cmd, {"LIB", "MES", "RX", "DL", "LX", "DIR", "HELP", "UST", "DEL"}) || l.starts("CCS(") ||
        l.starts("PATIO("))
        return kCommandStays;
    return kCommandNone;
}

// ====================================================== page headings

constexpr int kGoOn = -1;  // a heading row's effect: not this row after all

using Effect = int (*)(const LineView& l, int code);

struct HeadingRow {
    const char* texts[8];  // Shift-JIS; the row matches a line that begins with one of them
    bool equals;           // ... or equals one of them
    int16_t code;
    Effect effect;         // nullptr: the code; else what it answers (kGoOn: the next row)
};

// ------------------------------------------------------------ effects

void clear_opening_state() {
    ReaderState& r = reader;
    r.skip_paging = 0;
    r.dlm_on = 0;
    r.forum_name[0] = 0;
    r.room_no = 0;
}

int fx_library_list(const LineView&, int code) {
    // Inside a message this is message text.
    return last_is_forum_message() && no_command_pending() ? kGoOn : code;
}
int fx_file_list(const LineView& l, int code) {
    if (l.is(38, '\\')) return kGoOn;
    return last_is_forum_message() && no_command_pending() ? 0 : code;
}
int fx_opening(const LineView&, int code) {
    clear_opening_state();
    return code;
}
int fx_news_flash(const LineView&, int code) {
    reader.clip_no = 0;
    return code;
}
int fx_clipboard_list(const LineView&, int) { return reader.clip_no ? 158 : 14; }
int fx_top_level(const LineView&, int code) {
    reader.service_context = 0;
    return code;
}
int fx_board(const LineView&, int) { return reader.service_context == 1 ? 25 : 6; }
int fx_fm_info(const LineView& l, int code) {
    enter_forum(l.p);
    return code;
}
int fx_post_body(const LineView&, int) {
    switch (reader.service_context) {
        case 1: return 17;
        case 2: return 27;
        default: return 28;
    }
}
int fx_in_message(const LineView&, int code) {
    reader.in_message = 1;
    return code;
}
int fx_weather(const LineView& l, int code) { return l.contains(" W") ? code : kGoOn; }
int fx_own_patio(const LineView& l, int code) {
    ReaderState& r = reader;
    if (!LineView(r.prev_line).starts("ID (改行のみ：自分のパティオ"_sj)) return kGoOn;
    if (l.letter(2))
        copy_bytes(r.patio_name, l.from(2), 8);
    else
        copy_bytes(r.patio_name, r.cur_id, 8);
    return code;
}
// prev_line made upper case (double-byte characters left alone).
void upper_prev_line(char* out) {
    const char* s = reader.prev_line;
    int i = 0;
    for (; s[i]; ++i) {
        if (sjis_pair_at(s, i)) {
            out[i] = s[i];
            out[i + 1] = s[i + 1];
            ++i;
            continue;
        }
        out[i] = (s[i] >= 'a' && s[i] <= 'z') ? static_cast<char>(s[i] - 'a' + 'A') : s[i];
    }
    out[i] = 0;
}
int fx_patio_password(const LineView&, int code) {
    char up[kLinePiece + 1];
    upper_prev_line(up);
    const LineView p(up);
    if (!(p.starts("PATIO(") && p.starts_at(7, ")>MOV"))) return kGoOn;
    copy_bytes(reader.patio_name, p.from(p.is(12, 'E') ? 14 : 13), 8);
    return code;
}
int fx_patio_move_password(const LineView&, int code) {
    char up[kLinePiece + 1];
    upper_prev_line(up);
    const LineView p(up);
    if (!p.starts("＞MOV"_sj)) return kGoOn;
    copy_bytes(reader.patio_name, p.from(p.is(5, 'E') ? 7 : 6), 8);
    return code;
}

int fx_enter_user(const LineView& l, int code) {
    const char* gt = std::strchr(l.p, '>');
    if (gt)
        copy_bytes(reader.cur_id, gt + 1, 8);
    else
        reader.cur_id[0] = 0;
    clear_opening_state();
    return code;
}
int fx_top_menu(const LineView&, int code) {
    reader.forum_name[0] = 0;
    reader.room_no = 0;
    return code;
}
int fx_forum_menu(const LineView&, int code) {
    const LineView prev(reader.prev_line);
    if (!(prev.starts("＜"_sj) || prev.starts("<"))) return kGoOn;
    enter_forum(reader.prev_line);
    return code;
}
int fx_mail_header(const LineView& l, int code) {
    if (l.letter(20)) copy_bytes(reader.cur_id, l.from(20), 8);
    return code;
}
int fx_hp_banner(const LineView& l, int code) {
    ReaderState& r = reader;
    if (l.is(9, ':')) {
        sjis_copy_cut(r.hp_title, l.from(10), kHpTitleMax);
        r.hp_name[0] = 0;
    } else {
        sjis_copy_cut(r.hp_title, l.from(18), kHpTitleMax);
        copy_bytes(r.hp_name, l.from(9), 8);
    }
    return code;
}
int fx_patio_banner(const LineView& l, int code) {
    copy_bytes(reader.patio_name, l.from(14), 8);
    return code;
}
int fx_hp_prompt(const LineView& l, int code) {
    if (l.is(3, 'M')) return kGoOn;
    if (!reader.hp_title[0]) sjis_copy_cut(reader.hp_title, reader.prev_line, kHpTitleMax);
    return code;
}

// ------------------------------------------------------------- tables

// Headings whose first byte is a double-byte lead byte, in the order they
// are tried.
const HeadingRow kLeadHeadings[] = {
    {{"オプション (1:"_sj}, false, 35, nullptr},
    {{"＜タイトル一"_sj, "＜メッセージタイ"_sj}, false, 19, nullptr},
    {{"＜発言検索"_sj}, false, 20, nullptr},
    {{"番号　発言 (未"_sj}, false, 26, nullptr},
    {{"開始番号 (改行"_sj}, false, 8, nullptr},
    {{"項目（改行のみ"_sj}, false, 253, nullptr},
    {{"番号　総数　登録"_sj}, false, 15, fx_library_list},
    {{"番号  ID"_sj}, false, 21, fx_file_list},
    {{"ようこそNIFTY"_sj, "＊＊  情報センター "_sj, "前回LOG O"_sj}, false, 153, fx_opening},
    {{"ニュース速報"_sj, "☆フラッシュ"_sj, "☆共同金融経"_sj, "クリッピングサービス    CLIP"_sj}, false, 14, fx_news_flash},
    {{"番号  提供日"_sj}, false, 14, fx_clipboard_list},
    {{"センター宛メール    F"_sj}, false, 159, fx_top_level},
    {{"番号  登録者"_sj}, false, 6, fx_board},
    {{"掲示板    BBS"_sj}, false, 6, fx_top_level},
    {{"電子メール（1:"_sj}, false, 3, nullptr},
    {{"オンライン・ト"_sj}, false, 11, fx_top_level},
    {{"今週のお知らせ    NEW"_sj}, true, 5, nullptr},
    {{"ＦＭ情報サ"_sj}, false, 4, fx_fm_info},
    {{"課金情報 (1:"_sj, "課金情報    B"_sj, "利用料金情報    "_sj, "ファミリーアカウント    F"_sj}, false, 12, nullptr},
    {{"ハンドルネームとタ"_sj}, false, 16, nullptr},
    {{"本文（300 行"_sj, "本文 (300行"_sj, "本文 (3000行"_sj}, false, 28, fx_post_body},
    {{"－リアルタイム"_sj}, false, 23, fx_in_message},
    {{"会員情報(1:ﾊﾟｽ"_sj, "プロフィール情報 (1"_sj}, false, 8, nullptr},
    {{"番号  題名"_sj}, true, 30, nullptr},
    {{"天気予報"_sj, "おでかけ天"_sj, "全国都市予報"_sj, "ゴルフ天"_sj, "海釣り天"_sj, "ウィンドサーフィン天"_sj, "世界の都市予報"_sj},
     false, 31, fx_weather},
    {{"番号　送信者"_sj, "番号  送信者"_sj}, false, 32, nullptr},
    {{"送信日  受信"_sj}, false, 33, nullptr},
    {{"受信日  送信"_sj}, false, 34, nullptr},
    {{"アクセス・ギ"_sj}, false, 253, nullptr},
    {{"貴方は以下のフォーラム"_sj}, false, 155, nullptr},
    {{"："_sj}, false, 37, fx_own_patio},
    {{kTextPassword}, false, 37, fx_patio_password},
    {{kTextPassword}, false, 37, fx_patio_move_password},
    {{kGuestCommand.data()}, false, 38, nullptr},
    {{"このサービスは基本料金の"_sj}, false, 253, nullptr},
};

// The other headings.
const HeadingRow kOtherHeadings[] = {
    {{" #  Total#(unr"_sj}, false, 26, nullptr},
    {{" Enter User"_sj}, false, 153, fx_enter_user},
    {{"Welcome to NIF"_sj}, false, 153, fx_opening},
    {{"NIFTY-Serve     TOP"_sj, "NIFTY SERVE     TOP"_sj, "NIFTY-Serve ES    TOP"_sj, "NIFTY SERVE ES    TOP"_sj}, false, 154,
     fx_top_menu},
    {{"MAIL>"_sj}, false, 3, nullptr},
    {{"NEWS>"_sj}, false, 5, nullptr},
    {{"BBS>"_sj}, false, 6, fx_board},
    {{"1:お知ら"_sj, "*:お知ら"_sj, "1:フォーラム概"_sj, "FORUM>"_sj, "1:Announcements"_sj}, false, 4, fx_forum_menu},
    {{kTextMailHeader}, false, 3, fx_mail_header},
    {{" ☆ ＨＰ "_sj}, false, 2, fx_hp_banner},
    {{" ☆ パティオ "_sj}, false, 37, fx_patio_banner},
    {{"BILL>"_sj}, false, 12, nullptr},
    {{"CBシミュレ"_sj, "CB>"_sj, "*Welcome to CB"_sj}, false, 10, fx_in_message},
    {{"        LOG IN "_sj}, false, 13, nullptr},
    {{"HP>"_sj}, false, 2, fx_hp_prompt},
    {{"ID        Name ("_sj}, false, 8, nullptr},
    {{"---/ Sent "_sj}, false, 36, nullptr},
    {{"SYSOP 宛メール（1:"_sj}, false, 160, fx_top_level},
};

// A heading table with its texts in Shift-JIS, and for each first byte the
// rows that have a text beginning with it (the others cannot take a line
// that begins with that byte).
struct SjisHeadings {
    const HeadingRow* rows;
    std::vector<std::vector<std::string>> texts;
    std::array<std::vector<uint8_t>, 256> by_first_byte;
    template <std::size_t N>
    explicit SjisHeadings(const HeadingRow (&table)[N]) : rows(table) {
        static_assert(N < 256);
        for (const HeadingRow& row : table) {
            std::vector<std::string> t;
            for (const char* u : row.texts)
                if (u) t.push_back(u);
            const auto i = static_cast<uint8_t>(texts.size());
            for (const std::string& text : t) {
                auto& rows_of = by_first_byte[static_cast<uint8_t>(text[0])];
                if (rows_of.empty() || rows_of.back() != i) rows_of.push_back(i);
            }
            texts.push_back(std::move(t));
        }
    }
};

const SjisHeadings& lead_headings() {
    static const SjisHeadings table(kLeadHeadings);
    return table;
}
const SjisHeadings& other_headings() {
    static const SjisHeadings table(kOtherHeadings);
    return table;
}

// The first row that takes the line: its code (0: none, and no forum marker
// check), or kGoOn when no row does.
int run_headings(const SjisHeadings& table, const LineView& l) {
    for (const uint8_t i : table.by_first_byte[l.at(0)]) {
        const HeadingRow& row = table.rows[i];
        bool hit = false;
        for (const std::string& t : table.texts[i]) {
            if (row.equals ? l.equals(t) : l.starts(t)) {
                hit = true;
                break;
            }
        }
        if (!hit) continue;
        const int code = row.effect ? row.effect(l, row.code) : row.code;
        if (code != kGoOn) return code;
    }
    return kGoOn;
}

// A configured forum line ("ﾌｫｰﾗﾑ") marks the forum's opening text: its
// text from the second byte begins the line, or, after "/", is a pattern
// found in it.
void forum_marker_check(const LineView& l) {
    ReaderState& r = reader;
    const int count = settings.forum_line_count < 10 ? settings.forum_line_count : 10;
    for (int i = 0; i < count; ++i) {
        const char* entry = settings.forum_lines[i];
        if (!entry || !entry[0] || !entry[1]) continue;
        const bool hit = entry[1] == '/' ? pattern_find(l.p, entry + 2) != nullptr : l.starts(entry + 1);
        if (!hit) continue;
        if (r.forum_open_pos == 0) {
            r.forum_open_pos = r.cur_start;
            r.forum_open_line = r.cur_line;
        }
        return;
    }
}

}  // namespace

int classify_page_heading(const char* text) {
    if (reader.skip_paging) return 0;
    const LineView l(text);
    if (l.starts("　"_sj)) {
        forum_marker_check(l);
        return 0;
    }
    const int code = run_headings(sjis_is_lead(l.at(0)) ? lead_headings() : other_headings(), l);
    if (code != kGoOn) return code;
    forum_marker_check(l);
    return 0;
}

void enter_forum(const char* line) {
    ReaderState& r = reader;
    std::memset(r.room_names, 0, sizeof r.room_names);
    std::memset(r.library_names, 0, sizeof r.library_names);
    r.room_no = 0;
    sjis_copy_cut(r.forum_welcome, line, kLinePiece);
}

// ======================================================== area headers

namespace {

// How the text of an area header is formed from its template.
enum class HeaderForm {
    plain,          // the template as it is
    with_cur_id,    // followed by cur_id
    forum,          // "%s" = forum_name; id = forum_name
    forum_room,     // "%s" = forum_name, "%2d" = room_no; id and room as the room's
    library_room,   // also the library's name; id and room as the room's
};

struct AreaHeaderRow {
    int16_t code;
    uint16_t kind;
    const char* text;  // Shift-JIS
    bool once;         // not when last_title already has this kind
    HeaderForm form;
};

// The simple headers; make_area_header handles the home party (2), the
// forum (4), the patio (37), the clipboard (158) and the deleted stretch
// (127) itself.
const AreaHeaderRow kAreaHeaders[] = {
    {3, 129, kTextMailHeader, true, HeaderForm::with_cur_id},
    {5, 131, "<<　ニュース　>>"_sj, true, HeaderForm::plain},
    {6, 132, "<<　掲示板　>>"_sj, true, HeaderForm::plain},
    {8, 147, "<<　会員情報　>>"_sj, true, HeaderForm::plain},
    {10, 133, "<<　ＣＢ　>>"_sj, false, HeaderForm::plain},
    {11, 134, "<<　お知らせ　>>"_sj, true, HeaderForm::plain},
    {12, 135, kTextBillingHeader, true, HeaderForm::with_cur_id},
    {13, 136, "<<　ログオフ　>>  "_sj, true, HeaderForm::with_cur_id},
    {14, 137, "<<　ニュース速報　>>"_sj, false, HeaderForm::plain},
    {15, 145, "# %s  LIB < ﾃﾞｰﾀﾗｲﾌﾞﾗﾘ >"_sj, false, HeaderForm::forum},
    {19, 140, "- %s  MES(%2d) < タイトル一覧 >"_sj, false, HeaderForm::forum_room},
    {20, 141, "- %s  MES(%2d) < 発言検索 >"_sj, false, HeaderForm::forum_room},
    {21, 138, "- %s  LIB(%2d):%s"_sj, false, HeaderForm::library_room},
    {23, 142, "- %s  RTC:リアルタイム会議"_sj, false, HeaderForm::forum},
    {24, 143, "- %s  NEWS:お知らせ"_sj, false, HeaderForm::forum},
    {25, 144, "- %s  BBS:掲示版"_sj, true, HeaderForm::forum},
    {26, 146, "# %s  MES < 会議室 >"_sj, false, HeaderForm::forum},
    {30, 148, "<<　情報サービス　>>"_sj, true, HeaderForm::plain},
    {31, 31, "<<　天気予報　>>"_sj, true, HeaderForm::plain},
    {32, 32, "## 受信一覧 ##"_sj, false, HeaderForm::plain},
    {33, 33, "## 送信簿 ##"_sj, false, HeaderForm::plain},
    {34, 34, "## 受信簿 ##"_sj, false, HeaderForm::plain},
    {35, 156, "- %s  OPT:オプション設定"_sj, true, HeaderForm::forum},
    {153, 153, "<<　オープニング　メッセージ　>>  "_sj, true, HeaderForm::with_cur_id},
    {154, 154, "<<　トップメニュー　>>"_sj, true, HeaderForm::plain},
    {155, 155, "＜入会フォーラム一覧＞"_sj, false, HeaderForm::plain},
    {159, 159, "<< センター宛メール >>"_sj, true, HeaderForm::plain},
    {160, 160, "＜SYSOP 宛メール＞"_sj, true, HeaderForm::plain},
};

// The headers' templates in Shift-JIS, in the order of kAreaHeaders.
const std::vector<std::string>& area_header_texts() {
    static const std::vector<std::string> texts = [] {
        std::vector<std::string> v;
        for (const AreaHeaderRow& row : kAreaHeaders) v.push_back(row.text);
        return v;
    }();
    return texts;
}

int appended(int result) { return result < 0 ? 1 : 0; }

// Appends a header; false when it was not made because last_title already
// has the kind of a "once" header. *failed on a failed append.
bool append_header(uint16_t kind, const char* text, bool once, int* failed) {
    TitleRecord* before = title_store.last_title;
    const int32_t saved_group = reader.group_ref;
    reader.group_ref = title_store.title_count;
    const int res = once ? title_append_once(kind, text) : title_append_header(kind, text);
    *failed = appended(res);
    if (title_store.last_title == before) {
        reader.group_ref = saved_group;
        return false;
    }
    return true;
}

int table_header(const AreaHeaderRow& row, const std::string& tmpl) {
    ReaderState& r = reader;
    if (row.code == 15) {
        std::memset(r.library_names, 0, sizeof r.library_names);
        r.room_no = 0;
    }
    if (row.code == 26) {
        std::memset(r.room_names, 0, sizeof r.room_names);
        r.room_no = 0;
    }
    char text[kLinePiece + 1];
    const int room = r.room_no >= 0 && r.room_no <= kRoomCount ? r.room_no : 0;
    switch (row.form) {
        case HeaderForm::plain: sjis_copy_cut(text, tmpl.c_str(), kLinePiece); break;
        case HeaderForm::with_cur_id: format_cut(text, "%s%s", tmpl.c_str(), r.cur_id); break;
        case HeaderForm::forum: format_cut(text, tmpl.c_str(), r.forum_name); break;
        case HeaderForm::forum_room: format_cut(text, tmpl.c_str(), r.forum_name, r.room_no); break;
        case HeaderForm::library_room:
            format_cut(text, tmpl.c_str(), r.forum_name, r.room_no, r.library_names[room]);
            break;
    }
    int failed = 0;
    const bool made = append_header(row.kind, text, row.once, &failed);
    if (row.code == 13) r.cur_id[0] = 0;  // logged off: nobody is known any more
    if (!made || failed) return failed;
    switch (row.form) {
        case HeaderForm::forum: set_title_id(r.forum_name); break;
        case HeaderForm::forum_room:
        case HeaderForm::library_room: set_area_name(r.forum_name); break;
        default: break;
    }
    if (row.form == HeaderForm::forum_room && settings.title_split != 0)
        title_store.last_title->flags |= title_flag::list_line;
    if (row.code == 21) r.area = page_code::library;
    return 0;
}

int hp_header() {
    ReaderState& r = reader;
    char text[kLinePiece + 1];
    format_cut(text, " ☆ ＨＰ %s:%s"_sj.c_str(), r.hp_name, r.hp_title);
    int failed = 0;
    append_header(title_kind::hp_header, text, false, &failed);
    if (failed) return 1;
    r.area = page_code::hp;
    set_title_id(r.hp_name[0] ? r.hp_name : "HP");
    r.hp_name[0] = 0;
    r.last_msg_no = 0;
    return 0;
}

int patio_header() {
    ReaderState& r = reader;
    char text[kLinePiece + 1];
    format_cut(text, " ☆ パティオ :%s"_sj.c_str(), r.patio_name);
    int failed = 0;
    append_header(title_kind::patio_header, text, false, &failed);
    if (failed) return 1;
    r.area = page_code::patio;
    copy_bytes(r.forum_name, r.patio_name[0] ? r.patio_name : "PATIO", 8);
    set_title_id(r.forum_name);
    r.patio_name[0] = 0;
    r.last_msg_no = 0;
    return 0;
}

// The forum's name is the last word of its welcome line.
void forum_name_from_welcome() {
    ReaderState& r = reader;
    int end = static_cast<int>(std::strlen(r.forum_welcome));
    while (end > 0 && r.forum_welcome[end - 1] == ' ') --end;
    int start = end;
    while (start > 0 && r.forum_welcome[start - 1] != ' ') --start;
    if (start == 0) return;  // no blank: the name stays
    char word[kLinePiece + 1];
    std::memcpy(word, r.forum_welcome + start, end - start);
    word[end - start] = 0;
    sjis_copy_cut(r.forum_name, word, sizeof r.forum_name - 1);
}

int forum_header() {
    ReaderState& r = reader;
    if (r.forum_welcome[0]) {
        forum_name_from_welcome();
        int failed = 0;
        append_header(title_kind::forum_header, r.forum_welcome, false, &failed);
        if (failed) return 1;
        set_area_name(r.forum_name);
    }
    if (r.forum_open_pos) {
        // The opening text shown on entering the forum becomes a title of its own.
        const uint32_t here = log_tell();
        char text[kLinePiece + 1] = "";
        if (log_seek(r.forum_open_pos) == 0 && log_gets(text, sizeof text)) con_clean_line(text);
        if (log_seek(here) != 0) log_seek_end();
        r.cur_start = r.forum_open_pos;
        r.cur_line = r.forum_open_line;
        r.forum_open_pos = 0;
        r.forum_open_line = 0;
        if (title_append_item(title_kind::forum_opening, text) < 0) return 1;
        set_area_name(r.forum_name);
    }
    r.area = page_code::forum;
    r.forum_welcome[0] = 0;
    r.room_mark[0] = 0;
    r.room_mark[1] = 0;
    return 0;
}

int other_pages_header() {
    int failed = 0;
    append_header(title_kind::other_pages, "<<　その他　>>"_sj.c_str(), false, &failed);
    return failed;
}

}  // namespace

int make_area_header(int code, uint32_t pos, int32_t line) {
    ReaderState& r = reader;
    const uint32_t saved_start = r.cur_start;
    const int32_t saved_line = r.cur_line;
    r.cur_start = pos;
    r.cur_line = line;
    int failed = 0;
    switch (code) {
        case page_code::hp: failed = hp_header(); break;
        case page_code::forum: failed = forum_header(); break;
        case page_code::patio: failed = patio_header(); break;
        case page_code::deleted: failed = appended(title_append_once(title_kind::deleted_stretch, "")); break;
        case 158:
            if (r.clip_no) {
                int f = 0;
                if (append_header(title_kind::clipboard_header, r.clip_title, false, &f) && !f)
                    title_info(title_store.last_title)->room = static_cast<uint16_t>(r.clip_no);
                failed = f;
            }
            break;
        default: {
            const auto& texts = area_header_texts();
            bool found = false;
            for (std::size_t i = 0; i < texts.size(); ++i) {
                if (kAreaHeaders[i].code == code) {
                    failed = table_header(kAreaHeaders[i], texts[i]);
                    found = true;
                    break;
                }
            }
            if (!found) failed = other_pages_header();
        }
    }
    r.cur_start = saved_start;
    r.cur_line = saved_line;
    return failed;
}

int ensure_area(int code) {
    ReaderState& r = reader;
    int failed = 0;
    if (r.area != code) {
        r.group_ref = title_store.title_count;
        uint32_t pos = r.cur_start;
        int32_t line = r.cur_line;
        if (r.pending_command) {
            pos = r.pending_pos;
            line = r.pending_line;
            r.pending_command = 0;
        }
        failed = make_area_header(code, pos, line);
        if (code != page_code::deleted) r.area = static_cast<int16_t>(code);
    }
    r.pending_command = 0;
    return failed;
}

int ensure_area_unless(int code, int other) {
    if (reader.area == code || reader.area == other) return 0;
    return ensure_area(code);
}

namespace {

// Up to 8 bytes of text, ending at a comma or its end; a double-byte
// character whole or not at all.
void id_from(char* id, const char* text) {
    std::memset(id, 0, 8);
    int i = 0;
    while (text[i] && text[i] != ',') {
        const int w = sjis_pair_at(text, i) ? 2 : 1;
        if (i + w > 8) break;
        std::memcpy(id + i, text + i, w);
        i += w;
    }
}

}  // namespace

void set_area_name(const char* name) {
    TitleRecord* last = title_store.last_title;
    if (!last) return;
    TitleInfo* info = title_info(last);
    info->room = static_cast<uint16_t>(reader.room_no);
    id_from(info->id, name && name[0] ? name : "FORUM");
}

void set_title_id(const char* text) {
    TitleRecord* last = title_store.last_title;
    if (!last || !text || !text[0]) return;  // nothing to name it by: the ID stays
    id_from(title_info(last)->id, text);
}

// ============================================================ area step

namespace {

// Home-party pages need their home-party header first, when the last title
// does not already belong to it.
int hp_header_first(uint32_t pos, int32_t line) {
    ReaderState& r = reader;
    TitleRecord* last = title_store.last_title;
    if (!last || (last->kind != title_kind::hp_header && r.hp_name[0])) {
        r.group_ref = title_store.title_count;
        if (make_area_header(page_code::hp, pos, line)) return 1;
        r.cur_start = r.line_start;
        r.cur_line = r.line_index;
    }
    return 0;
}

enum class Step { consumed, pass_on, failed, again, go_on };  // go_on: within a step only

// Step 1 for a command line of class v: it becomes the pending command,
// or moves the pending one. Step::go_on: the line goes on to step 2.
[[gnu::noinline]] Step command_step(int v, uint32_t here, int32_t here_line) {
    ReaderState& r = reader;
    r.in_message = 0;
    if (r.pending_command == 0) {
        r.pending_command = static_cast<int16_t>(v);
        r.pending_pos = here;
        r.pending_line = here_line;
        if (v != kCommandMailSep) return Step::consumed;
    } else if (v == kCommandLeaves || v == kCommandJump) {
        r.cur_start = here;
        r.cur_line = here_line;
        if (classify_page_heading(r.line_buf) == 0) {
            if (r.pending_command == kCommandJump) {
                // One jump after another without a page between them:
                // what the first one showed is a stretch of other pages.
                r.cur_start = r.pending_pos;
                r.cur_line = r.pending_line;
                r.group_ref = title_store.title_count;
                if (title_append_header(title_kind::other_pages, "## その他 ##"_sj.c_str()) < 0)
                    return Step::failed;
                r.pending_command = kCommandJump;
            }
            // The page the user goes to now starts at this command.
            r.pending_pos = here;
            r.pending_line = here_line;
        }
    }
    return Step::go_on;
}

[[gnu::noinline]] Step heading_step(uint32_t here, int32_t here_line);

Step area_step_once() {
    ReaderState& r = reader;
    const uint32_t here = r.line_start;
    const int32_t here_line = r.line_index;

    // 1. A command typed at a prompt waits for the page it leads to.
    const int v = classify_command_line(r.line_buf);
    if (v != kCommandNone) {
        const Step s = command_step(v, here, here_line);
        if (s != Step::go_on) return s;
    }

    // 2. Inside a message, headings are message text.
    r.cur_start = here;
    r.cur_line = here_line;
    if (r.in_message && settings.dlm_flag == 0) return Step::pass_on;
    return heading_step(here, here_line);
}

// Steps 3 to 6: the page heading and its header.
Step heading_step(uint32_t here, int32_t here_line) {
    ReaderState& r = reader;
    const char* line = r.line_buf;

    // 3. The page heading.
    const int u = classify_page_heading(line);
    if (u == 0) return Step::pass_on;

    // 4. The forum's opening text belongs to the forum being entered only.
    if (u != page_code::forum) {
        r.forum_open_pos = 0;
        r.forum_open_line = 0;
    }

    // 5. The header starts at the command that led to the page.
    uint32_t pos = here;
    int32_t pos_line = here_line;
    const bool was_pending = r.pending_command != 0;
    if (was_pending) {
        pos = r.pending_pos;
        pos_line = r.pending_line;
        r.pending_command = 0;
    }
    if (!was_pending && u == r.area && r.hp_mode != kHpModeGuest && r.hp_mode != kHpModeTitles)
        return Step::consumed;  // the same area again

    // 6. The header.
    r.cur_start = pos;
    r.cur_line = pos_line;
    switch (u) {
        case 16: case 17: case 27: case 28: case 36:
            // The end of the file inside the post's look-ahead (-2) needs
            // nothing here: the reading loop meets the end on its next read.
            return make_own_post(u) == 1 ? Step::failed : Step::consumed;
        case 38:
            if (title_append_item(title_kind::forum_guest_info, kTextGuestInfo) < 0)
                return Step::failed;
            r.area = page_code::forum;
            return Step::consumed;
        default: break;
    }
    if (r.hp_mode == kHpModeGuest) {
        if (hp_header_first(pos, pos_line)) return Step::failed;
        if (title_append_item(title_kind::hp_guest_info, kTextGuestInfo) < 0)
            return Step::failed;
        r.area = page_code::hp;
        r.hp_mode = kHpModeNone;
        return Step::consumed;
    }
    if (r.hp_mode == kHpModeTitles) {
        if (hp_header_first(pos, pos_line)) return Step::failed;
        if (title_append_item(title_kind::hp_title_list, "＜タイトル一覧＞"_sj.c_str()) < 0)
            return Step::failed;
        r.area = page_code::hp;
        return Step::consumed;
    }
    if (make_area_header(u, pos, pos_line)) return Step::failed;
    r.area = static_cast<int16_t>(u >= 32 && u <= 34 ? page_code::mail : u);
    r.cur_start = here;
    r.cur_line = here_line;
    // A heading that is also a command line: its command is the next pending one.
    return classify_command_line(line) != kCommandNone ? Step::again : Step::consumed;
}

}  // namespace

int area_step() {
    for (int pass = 0; pass < 2; ++pass) {
        const Step s = area_step_once();
        if (s == Step::failed) return kAreaFailed;
        if (s == Step::consumed) return kAreaConsumed;
        if (s == Step::pass_on) return kAreaPassOn;
        // Again: the line goes through the line steps once more, from the
        // script records on.
        if (run_options.script_level == 2) {
            reader.cur_start = reader.line_start;
            reader.cur_line = reader.line_index;
            const int sr = recognizers.script_records();
            if (sr < 0) return kAreaFailed;
            if (sr == kScriptHandled) return kAreaConsumed;
        }
    }
    return kAreaConsumed;
}

}  // namespace rova
