// The script-record engine: conditions over the log, the action texts, and
// the titles they make (see script_formats.h).
//
// The capture variables, their widths, capture_map, the text variables and
// the aliases all live in script_work (config/script_file.h), where the
// output templates read them too. Captures 1 to 20 are emptied at every
// call; variable 0, the widths and capture_map keep what the last match
// left; the text variables last until the driver empties them before the
// next log file.
#include "reader/script_formats.h"

#include <cstdio>
#include <cstring>

#include "config/run_options.h"
#include "config/script_file.h"
#include "platform/sjis.h"
#include "platform/text.h"
#include "reader/areas.h"
#include "reader/line_reader.h"
#include "reader/log_file.h"
#include "reader/reader_state.h"
#include "reader/script_pattern.h"
#include "reader/title_append.h"
#include "store/title_store.h"

namespace rova {
namespace {

bool text_end(uint8_t c) { return c == 0 || c == '\r' || c == '\n'; }
bool is_digit(uint8_t c) { return c >= '0' && c <= '9'; }
uint8_t byte_at(const char* p, int i = 0) { return static_cast<uint8_t>(p[i]); }

// "　", 37 "－" and "　": the gap separator between messages whose numbers
// do not follow on (the same line the forum messages use).
const char* gap_separator_text() {
    static char text[2 * 39 + 1];
    if (!text[0]) {
        char* p = text;
        *p++ = '\x81';
        *p++ = '\x40';
        for (int i = 0; i < 37; ++i) {
            *p++ = '\x81';
            *p++ = '\x7c';
        }
        *p++ = '\x81';
        *p++ = '\x40';
        *p = 0;
    }
    return text;
}

uint16_t class_bit(int c) {
    switch (c) {
        case 1: return title_flag::pattern_class1;
        case 2: return title_flag::pattern_class2;
        case 3: return title_flag::list_line;
        default: return 0;
    }
}

// ----------------------------------------------------- the reader's place

// Everything reading one more line changes in the reader: where the file
// stands, the counts, and the lead byte an 80-byte piece may carry over.
struct Place {
    uint32_t pos;
    int32_t line_count;
    int32_t title_lines;
    uint8_t carry;
};

Place place_now() {
    return {log_tell(), reader.line_count, reader.title_lines, reader.carry_byte};
}

void place_restore(const Place& p) {
    if (log_seek(p.pos) != 0) log_seek_end();  // the place was the end of the file
    reader.line_count = p.line_count;
    reader.title_lines = p.title_lines;
    reader.carry_byte = p.carry;
}

// The subject lines after the first: the log, read on as the reading loop
// would read it. At the end of the file the next line is empty.
class LogLines : public PatternLines {
public:
    const char* next_line() override {
        before_last_ = place_now();
        ++read_;
        const int got = run_options.script_level == 1 ? read_long_log_line(buf_) : read_log_line(buf_, 1);
        if (got == kLineEnd) {
            buf_[0] = 0;  // nothing was read: nothing to count
            return buf_;
        }
        ++reader.line_count;
        ++reader.title_lines;
        return buf_;
    }

    int lines_read() const { return read_; }
    const Place& before_last() const { return before_last_; }

private:
    char buf_[kLongLinePiece + 1] = {};
    int read_ = 0;
    Place before_last_{};
};

// ------------------------------------------------------------- variables

int16_t clamp_width(int w) { return static_cast<int16_t>(w < 0 ? 0 : (w > 0x7fff ? 0x7fff : w)); }

// Captures go straight into their variables.
class CaptureStore : public PatternCaptures {
public:
    void capture(int number, const char* text, int len, int width) override {
        if (number < 1 || number >= kCaptureCount) return;
        if (len > kScriptVarCap) len = kScriptVarCap;
        std::memcpy(script_work->captures[number], text, static_cast<std::size_t>(len));
        script_work->captures[number][len] = 0;
        script_work->capture_widths[number] = clamp_width(width);
    }
    void width(int number, int width) override {
        if (number >= 1 && number < kCaptureCount) script_work->capture_widths[number] = clamp_width(width);
    }
};

struct Variable {
    const char* text;
    int width;
};

// The variable that the variable character v stands for.
Variable variable(int v) {
    ScriptWork& w = *script_work;
    if (v >= 'a' && v <= 'z') return {w.script_text_vars[v - 'a'], w.script_num_vars[v - 'a']};
    int n = 0;
    if (v >= '1' && v <= '9') n = w.capture_map[v - '0'];
    else if (v >= 'A' && v <= 'J') n = w.capture_map[v - 'A' + 10];
    if (n < 0 || n >= kCaptureCount) n = 0;  // the map is shared with the templates: never trust it blindly
    return {w.captures[n], w.capture_widths[n]};
}

// Length of text without a lone lead byte at its end.
int whole_length(const char* text, int len) {
    int i = 0;
    while (i < len) {
        const int w = sjis_pair_at(text, i) ? 2 : 1;
        if (w == 1 && i + 1 == len && sjis_is_lead(byte_at(text, i))) return i;
        i += w;
    }
    return len;
}

// ------------------------------------------------------------- templates

// The text a template builds; room for one element beyond the 79 bytes
// that end the reading, however wide a variable is filled.
class TemplateOut {
public:
    static constexpr int kRoom = 400;
    int size() const { return n_; }
    void put(const char* p, int len) {
        for (int i = 0; i < len && n_ < kRoom; ++i) b_[n_++] = p[i];
    }
    void blanks_to(int column) {
        while (n_ < column && n_ < kRoom) b_[n_++] = ' ';
    }
    const char* text() {
        b_[n_] = 0;
        return b_;
    }

private:
    char b_[kRoom + 1] = {};
    int n_ = 0;
};

// The value of a variable element ('$', '&', '~', '^' and its variable
// character), filled and aligned as asked, appended to out.
void put_variable(TemplateOut& out, uint8_t kind, int v, uint8_t align, int align_width) {
    const Variable var = variable(v);
    char value[kScriptVarCap + 1];
    if (kind == '~' || kind == '^')
        alias_translate(value, var.text, '~');
    else
        sjis_copy_cut(value, var.text, kScriptVarCap);
    const int len = whole_length(value, static_cast<int>(std::strlen(value)));
    TemplateOut v_out;
    v_out.put(value, len);
    if (kind == '&' || kind == '^') v_out.blanks_to(var.width);
    if (!align) {
        out.put(v_out.text(), v_out.size());
        return;
    }
    // Aligned in align_width bytes: cut to them (a character kept whole),
    // then blanks in front (right) or after (left).
    char cut[TemplateOut::kRoom + 1];
    const int kept = static_cast<int>(sjis_copy_cut(cut, v_out.text(), static_cast<std::size_t>(align_width)));
    if (align == 'R') {
        for (int i = kept; i < align_width; ++i) out.put(" ", 1);
        out.put(cut, kept);
    } else {
        out.put(cut, kept);
        for (int i = kept; i < align_width; ++i) out.put(" ", 1);
    }
}

// Builds the title text from the template that starts at p (after "T" and
// its two characters) into title (80 bytes). Returns where the action text
// goes on: after the template's '}', or at the end of the text.
const char* expand_template(const char* p, char* title) {
    TemplateOut out;
    int column = 0;      // "\Cnn": blanks up to nn before the next byte
    uint8_t align = 0;   // "\Rnn" / "\Lnn" for the very next element
    int align_width = 0;
    for (;;) {
        if (out.size() >= kTitleTextMax) break;
        const uint8_t b = byte_at(p);
        if (column) {
            out.blanks_to(column);
            column = 0;
        }
        if (text_end(b) || b == '}') break;
        if (sjis_pair_at(p, 0)) {
            out.put(p, 2);
            p += 2;
            align = 0;
            continue;
        }
        if (b == '$' || b == '&' || b == '~' || b == '^') {
            const uint8_t v = byte_at(p, 1);
            if (text_end(v)) {
                ++p;  // no variable character: the element ends the template
                break;
            }
            put_variable(out, b, v, align, align_width);
            p += 2;
            align = 0;
            continue;
        }
        if (b == '\\') {
            const uint8_t e = byte_at(p, 1);
            if (text_end(e)) {
                ++p;
                break;
            }
            if (e == 'C' || e == 'L' || e == 'R') {
                int digits = 0, n = 0;
                while (digits < 2 && is_digit(byte_at(p, 2 + digits))) n = n * 10 + (byte_at(p, 2 + digits++) - '0');
                p += 2 + digits;
                if (digits == 2 && n != 0) {
                    if (e == 'C') {
                        column = n;
                        align = 0;
                    } else {
                        align = e;
                        align_width = n;
                    }
                } else {
                    out.put(reinterpret_cast<const char*>(&e), 1);  // the digits read are dropped
                    align = 0;
                }
                continue;
            }
            const int w = sjis_pair_at(p, 1) ? 2 : 1;
            out.put(p + 1, w);
            p += 1 + w;
            align = 0;
            continue;
        }
        out.put(p, 1);
        ++p;
        align = 0;
    }
    // The output is full: the rest of the template is passed over.
    while (!text_end(byte_at(p)) && byte_at(p) != '}') {
        if (byte_at(p) == '\\' && !text_end(byte_at(p, 1)))
            p += 1 + (sjis_pair_at(p, 1) ? 2 : 1);
        else
            p += sjis_pair_at(p, 0) ? 2 : 1;
    }
    if (byte_at(p) == '}') ++p;
    title_cut_text(title, out.text());
    return p;
}

// --------------------------------------------------------------- actions

struct TitleValues {
    char title[kTitleTextMax + 1];
    char id[kScriptVarCap + 1];
    uint32_t msg;
    uint32_t ref;
    uint16_t count;
};

// Number of characters 1..n of the action text at p that are there (the
// text ends at CR, LF or zero).
bool has_bytes(const char* p, int n) {
    for (int i = 0; i < n; ++i)
        if (text_end(byte_at(p, i))) return false;
    return true;
}

int map_entry(uint8_t c) {
    if (c >= '1' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'J') return c - 'A' + 10;
    return 0;
}

void run_actions(const char* p, const char* line, TitleValues& val) {
    ScriptWork& w = *script_work;
    sjis_copy_cut(w.captures[0], line, kScriptVarCap);
    title_cut_text(val.title, line);
    for (int n = 1; n < kCaptureCount; ++n) w.capture_map[n] = static_cast<int16_t>(n);
    val.id[0] = 0;
    val.msg = val.ref = 0;
    val.count = 0;
    if (!p) return;
    while (!text_end(byte_at(p))) {
        const uint8_t c = byte_at(p);
        if (c == 'X') {
            if (!has_bytes(p, 2)) break;
            p += 2;
            for (int n = 1; n < kCaptureCount && map_entry(byte_at(p)); ++n, ++p)
                w.capture_map[n] = static_cast<int16_t>(map_entry(byte_at(p)));
            continue;
        }
        if (c == 'T') {
            if (!has_bytes(p, 3)) break;
            p = expand_template(p + 3, val.title);
            continue;
        }
        if (c == 'F' || c == 'I' || c == 'C' || c == 'N' || (c >= 'a' && c <= 'z')) {
            if (!has_bytes(p, 4)) break;
            const int m = byte_at(p, 2), v = byte_at(p, 3);
            p += 4;
            switch (c) {
                case 'F': alias_translate(val.id, variable(v).text, m); break;
                case 'I': val.msg = script_var_number(v, m); break;
                case 'C': val.ref = script_var_number(v, m); break;
                case 'N': val.count = static_cast<uint16_t>(script_var_number(v, m)); break;
                default: {
                    const Variable src = variable(v);
                    char copy[kScriptVarCap + 1];
                    sjis_copy_cut(copy, src.text, kScriptVarCap);  // the source may be this variable
                    std::memcpy(w.script_text_vars[c - 'a'], copy, sizeof copy);
                    w.script_num_vars[c - 'a'] = static_cast<int16_t>(src.width);
                    break;
                }
            }
            continue;
        }
        p += sjis_pair_at(p, 0) ? 2 : 1;  // commas, blanks, anything else
    }
}

// ----------------------------------------------------------------- title

// Appends through append(kind, text) and tells whether a record came of it
// (a separator with separators off, or a hidden stretch at the start of an
// empty list, makes none). -1 when memory ran out.
int appended(int (*append)(unsigned, const char*), unsigned kind, const char* text) {
    TitleRecord* before = title_store.last_title;
    if (append(kind, text) < 0) return -1;
    return title_store.last_title != before ? 1 : 0;
}

int make_title(const ScriptRecord& rec, const TitleValues& val) {
    ReaderState& r = reader;
    TitleStore& s = title_store;
    const int c = rec.t2 & 3;
    const uint16_t bit = class_bit(c);

    // The group: the nearest record of kind t3 in this area, or a new one.
    if (rec.t3 == 0) {
        r.group_ref = s.title_count;
    } else {
        bool found = false;
        for (TitleRecord* t = s.last_title; t; t = t->prev) {
            if (t->kind == rec.t3) {
                r.group_ref = static_cast<int32_t>(t->number) - 1;
                found = true;
                break;
            }
            if (t->kind >= title_kind::first_header && t->kind != title_kind::separator && t->group == t) break;
        }
        if (!found) {
            r.group_ref = s.title_count;
            const unsigned kind = rec.t3 & 255u;
            char text[24];
            std::snprintf(text, sizeof text, "- HEAD(%d)", static_cast<int>(kind));
            const int a = appended(title_append_header, kind, text);
            if (a < 0) return -1;
            if (a > 0) s.last_title->flags |= bit;
            r.last_msg_no = 0;
        }
    }

    // The same header seen again makes nothing.
    if (rec.t1 >= title_kind::first_header) {
        if (s.last_title && s.last_title->kind == rec.t1 && std::strcmp(title_info(s.last_title)->text, val.title) == 0)
            return 1;
        r.last_msg_no = 0;
    }

    if ((c == 2 || c == 3) && r.last_msg_no != 0 && val.msg != r.last_msg_no + 1 && val.msg != r.last_msg_no - 1) {
        if (title_append_item(title_kind::separator, gap_separator_text()) < 0) return -1;
    }

    // A title of its own group stays so when a separator came before it.
    if (rec.t3 == 0) r.group_ref = s.title_count;
    const bool merge = rec.t2 >= 10 && s.last_title && s.last_title->kind == rec.t1;
    if (!merge) {
        const int a = appended(title_append_item, rec.t1, val.title);
        if (a < 0) return -1;
        // Nothing was made: the title before is not this record's to change.
        if (a == 0) return 1;
    }
    if (rec.t1 < title_kind::deleted_stretch) r.last_msg_no = val.msg;
    if (rec.t1 == title_kind::deleted_stretch) return 1;

    TitleRecord* t = s.last_title;
    t->flags |= bit | title_flag::long_header;
    if (val.id[0])
        set_title_id(val.id);
    else
        std::memset(title_info(t)->id, 0, sizeof TitleInfo::id);
    TitleInfo* info = title_info(t);
    info->msg_no = val.msg;
    info->ref_no = val.ref;
    info->room = val.count;
    return 1;
}

}  // namespace

void alias_translate(char* out, const char* text, int mode) {
    if (!text) text = "";
    if (mode == '%' || mode == '^' || mode == '~') {
        const ScriptAliases& a = script_work->script_aliases;
        for (int i = 0; i < kAliasMax && a.names[i][0]; ++i) {
            const std::size_t n = std::strlen(a.names[i]);
            if (std::strncmp(text, a.names[i], n) == 0) {
                sjis_copy_cut(out, a.values[i], kAliasCap);
                return;
            }
        }
    }
    sjis_copy_cut(out, text, kScriptVarCap);
}

uint32_t script_var_number(int v, int mode) {
    char text[kScriptVarCap + 1];
    alias_translate(text, variable(v).text, mode);
    uint32_t n = 0;
    int digits = 0;
    for (const char* p = text; *p && digits < 5; ++p) {
        if (!is_digit(byte_at(p))) continue;
        n = n * 10 + static_cast<uint32_t>(*p - '0');
        ++digits;
    }
    return n;
}

int match_script_records(const char* line) {
    if (!line || !line[0] || !script_records || !script_work) return 0;
    if (script_skip_prefix[0] && std::strncmp(line, script_skip_prefix, std::strlen(script_skip_prefix)) == 0)
        return 0;
    const Place entry = place_now();
    for (int n = 1; n < kCaptureCount; ++n) script_work->captures[n][0] = 0;
    CaptureStore store;
    for (int i = 0; i < kScriptRecordRoom && script_records[i].t1 != 0; ++i) {
        const ScriptRecord& rec = script_records[i];
        // A record made before the script's first condition has none: it
        // takes no line (matching every line would swallow the whole log).
        if (!rec.cond) continue;
        LogLines lines;
        const PatternResult m = pattern_match(rec.cond, line, &lines, &store);
        if (!m.matched) {
            if (lines.lines_read()) place_restore(entry);
            continue;
        }
        // The last line read is the reading loop's to read next.
        if (lines.lines_read()) place_restore(lines.before_last());
        TitleValues val;
        run_actions(rec.pattern, line, val);
        return make_title(rec, val);
    }
    return 0;
}

}  // namespace rova
