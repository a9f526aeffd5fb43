// The condition matcher of the pattern language (see script_pattern.h).
//
// State of one attempt: the position in the condition, the subject line and
// the position in it, the restart point (where an alternative starts again),
// the capture number, and the alternative state of the capture being read:
// 0 none, 1 inside a spec that has further alternatives, 2 inside the last.
#include "reader/script_pattern.h"

#include <cstdint>

#include "platform/sjis.h"

namespace rova {
namespace {

bool line_end(uint8_t c) { return c == 0 || c == '\r' || c == '\n'; }
bool digit(uint8_t c) { return c >= '0' && c <= '9'; }
bool letter(uint8_t c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool capture_type(uint8_t c) {
    return c == '#' || c == '$' || c == '%' || c == '&' || c == '*' || c == '?';
}

// Bytes of the element that starts at p when the condition is scanned
// without matching: an escape with its byte (and a whole double-byte
// character after it), a double-byte character, or one byte.
int element_size(const char* p) {
    if (p[0] == '\\' && p[1] != 0) return 1 + (sjis_pair_at(p, 1) ? 2 : 1);
    return sjis_pair_at(p, 0) ? 2 : 1;
}

// The terminator of a '*' capture: a byte, a pair, or the end of the line.
struct Terminator {
    int size = 0;  // 0: the end of the line only; 1 or 2 bytes
    uint8_t b[2] = {0, 0};
};

Terminator terminator_at(const char* p) {
    Terminator t;
    const auto c = static_cast<uint8_t>(p[0]);
    if (line_end(c)) return t;
    if (sjis_pair_at(p, 0)) {
        t.size = 2;
        t.b[0] = c;
        t.b[1] = static_cast<uint8_t>(p[1]);
        return t;
    }
    if (c == '\\') {
        const auto e = static_cast<uint8_t>(p[1]);
        if (e == '\\' || e == '{' || e == '|') {
            t.size = 1;
            t.b[0] = e;
        } else if (e == 's') {
            t.size = 1;
            t.b[0] = ' ';
        } else if (e == 'b' || e == 'l' || e == 'n' || line_end(e)) {
            t.size = 0;
        } else {
            t.size = 1;
            t.b[0] = '\\';
        }
        return t;
    }
    t.size = 1;
    t.b[0] = c;
    return t;
}

class Matcher {
public:
    Matcher(const char* cond, const char* subject, PatternLines* lines, PatternCaptures* sink)
        : cond_(cond), line_(subject), lines_(lines), sink_(sink) {}

    PatternResult run() {
        PatternResult r;
        r.matched = match();
        r.lines_moved = line_no_;
        return r;
    }

private:
    enum class Step { ok, fail, abort };

    uint8_t c(int i) const { return static_cast<uint8_t>(cond_[i]); }
    uint8_t s(int i) const { return static_cast<uint8_t>(line_[i]); }

    bool match() {
        for (;;) {
            const uint8_t b = c(ci_);
            if (line_end(b)) return true;
            Step st;
            if (b == '\\') {
                st = escape();
            } else if (b == '{') {
                st = capture();
            } else if (b == '|') {
                // The alternative before it matched: the others up to the
                // next capture are passed over.
                while (!line_end(c(ci_)) && c(ci_) != '{') ci_ += element_size(cond_ + ci_);
                set_restart();
                continue;
            } else {
                st = literal(ci_, sjis_pair_at(cond_, ci_) ? 2 : 1);
            }
            if (st == Step::ok) continue;
            if (st == Step::abort || !next_alternative()) return false;
        }
    }

    // A failed element outside a capture's alternative specs: the next
    // alternative piece after a '|' before the next capture, if any.
    bool next_alternative() {
        if (alt_state_ != 0) return false;
        while (!line_end(c(ci_)) && c(ci_) != '{') {
            if (c(ci_) == '|') {
                ++ci_;
                go_restart();
                return true;
            }
            ci_ += element_size(cond_ + ci_);
        }
        return false;
    }

    void set_restart() {
        restart_line_ = line_no_;
        restart_si_ = si_;
    }

    // Back to the restart point. When a line escape moved on since it was
    // set, the line it stood in is gone: the current line starts again.
    void go_restart() { si_ = restart_line_ == line_no_ ? restart_si_ : 0; }

    // Compares n condition bytes at ci with the subject.
    Step literal(int ci, int n) {
        for (int k = 0; k < n; ++k)
            if (s(si_ + k) != c(ci + k) || s(si_ + k) == 0) return Step::fail;
        si_ += n;
        ci_ = ci + n;
        return Step::ok;
    }

    Step escape() {
        const uint8_t e = c(ci_ + 1);
        switch (e) {
        case '\\':
        case '{':
        case '|': return literal(ci_ + 1, 1);
        case 'b':
            if (si_ > 0) --si_;  // never before the line
            ci_ += 2;
            return Step::ok;
        case 's':
            for (;;) {
                if (s(si_) == ' ' || s(si_) == '\t') ++si_;
                else if (s(si_) == 0x81 && s(si_ + 1) == 0x40) si_ += 2;
                else break;
            }
            ci_ += 2;
            return Step::ok;
        case 'n':
            if (!line_end(s(si_))) return Step::fail;
            [[fallthrough]];
        case 'l':
            ci_ += 2;
            return next_line() ? Step::ok : Step::abort;
        default:
            // A '\' of the subject; the byte after it is the next element.
            if (s(si_) != '\\') return Step::fail;
            ++si_;
            ++ci_;
            return Step::ok;
        }
    }

    bool next_line() {
        const char* l = lines_ ? lines_->next_line() : nullptr;
        if (!l) return false;
        line_ = l;
        si_ = 0;
        ++line_no_;
        return true;
    }

    // '{' at ci: one capture with its alternative specs.
    Step capture() {
        alt_state_ = 0;
        set_restart();
        if (capture_no_ < kCaptureCount - 1) ++capture_no_;
        ++ci_;
        for (;;) {
            const Step st = capture_spec();
            if (st != Step::fail || alt_state_ != 1) return st;
            go_restart();
            ci_ = alt_next_;
        }
    }

    // One capture spec from its type character at ci.
    Step capture_spec() {
        const uint8_t type = c(ci_);
        if (!capture_type(type)) {
            // Not a capture: the '{' and this byte are passed over (a '{'
            // that ends the condition only ends it).
            if (!line_end(type)) ci_ += element_size(cond_ + ci_);
            return Step::ok;
        }
        ++ci_;
        int n = 1;
        while (c(ci_) == type) {
            ++n;
            ++ci_;
        }
        int width = n;
        bool exact = true;
        if (n == 1 && digit(c(ci_))) {
            width = c(ci_++) - '0';
            if (digit(c(ci_))) width = width * 10 + (c(ci_++) - '0');
            exact = type == '?';
        }
        const uint8_t close = c(ci_);
        if (close == '}') {
            alt_state_ = 2;
        } else if (close == '|') {
            alt_state_ = 1;
        } else {
            // A spec without its '}' or '|': a malformed list of specs is
            // not tried further.
            if (alt_state_ == 1) alt_state_ = 2;
            return Step::fail;
        }
        ++ci_;
        if (alt_state_ == 1) alt_next_ = ci_;
        const Terminator term = terminator_at(cond_ + ci_);
        if (sink_) sink_->width(capture_no_, width);

        const int start = si_;
        int taken = 0;
        bool got_digit = false;
        while (taken < width) {
            const uint8_t b = s(si_);
            int take = 0;
            switch (type) {
            case '#':
                if (digit(b)) {
                    // No leading zero: a zero is a digit only in the last place.
                    if (!got_digit && b == '0' && taken + 1 != width) return Step::fail;
                    got_digit = true;
                    take = 1;
                } else if (b == ' ' && !got_digit) {
                    take = 1;
                }
                break;
            case '$': take = letter(b) ? 1 : 0; break;
            case '%': take = digit(b) ? 1 : 0; break;
            case '&': take = letter(b) || digit(b) || b == '*' || b == '.' || b == '_' ? 1 : 0; break;
            case '*':
                if (line_end(b)) break;
                if (term.size == 1 && b == term.b[0]) break;
                if (term.size == 2 && b == term.b[0] && s(si_ + 1) == term.b[1]) break;
                take = sjis_pair_at(line_, si_) ? 2 : 1;
                break;
            default:  // '?'
                take = line_end(b) ? 0 : 1;
                break;
            }
            if (take == 0) {
                if (taken == 0 || exact) return Step::fail;
                break;
            }
            si_ += take;
            taken += take;
        }
        if (type == '#' && !got_digit) return Step::fail;
        if (sink_) deliver(start, taken, width);
        if (alt_state_ == 1) {
            // The remaining specs up to the closing '}'.
            while (!line_end(c(ci_)) && c(ci_) != '}') ci_ += element_size(cond_ + ci_);
            if (c(ci_) == '}') ++ci_;
        }
        set_restart();
        alt_state_ = 0;
        return Step::ok;
    }

    void deliver(int start, int taken, int width) {
        int len = taken < kCaptureTextMax ? taken : kCaptureTextMax;
        // Never keep the first half of a character whose second half is not
        // in the variable.
        int j = 0;
        while (j < len) {
            if (j + 1 == len && sjis_is_lead(s(start + j))) {
                len = j;
                break;
            }
            j += sjis_pair_at(line_ + start, j) ? 2 : 1;
        }
        sink_->capture(capture_no_, line_ + start, len, width);
    }

    const char* cond_;
    int ci_ = 0;
    const char* line_;
    int si_ = 0;
    int line_no_ = 0;
    int restart_line_ = 0;
    int restart_si_ = 0;
    int capture_no_ = 0;
    int alt_state_ = 0;
    int alt_next_ = 0;
    PatternLines* lines_;
    PatternCaptures* sink_;
};

}  // namespace

PatternResult pattern_match(const char* cond, const char* subject, PatternLines* lines,
                            PatternCaptures* captures) {
    if (!cond) cond = "";
    if (!subject) subject = "";
    return Matcher(cond, subject, lines, captures).run();
}

}  // namespace rova
