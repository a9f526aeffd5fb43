// The pattern compiler. The pattern is read character by character (a
// single byte, or a Shift-JIS lead byte with the byte after it); words are
// appended as the elements come, and a quantifier or a '|' inserts its
// leading words in front of what it applies to. Inserted words only ever
// move words of the current element or branch, and every offset inside them
// is relative, so nothing already written needs fixing except the jumps at
// the end of each alternative, which are chained and patched when their
// level closes.
#include "match/compiler.h"

#include <algorithm>
#include <cstring>

#include "match/fold.h"
#include "platform/heap.h"
#include "platform/sjis.h"

namespace rova {

namespace {

constexpr uint16_t kNoPending = 0xFFFF;

struct Level {
    int group_start;   // first word of the group
    int branch_start;  // first word of the current alternative
    int last_element;  // first word of the last element of the branch, -1 none
    uint16_t pending;  // chain of jump offsets to patch at the end, kNoPending none
};

struct PatChar {
    uint16_t code;
    int width;  // bytes; 0 at the end of the pattern
};

bool is_metachar(uint8_t b) { return b && std::strchr("$()*+.?[\\|", b) != nullptr; }

int hex_digit(uint8_t b) {
    if (b >= '0' && b <= '9') return b - '0';
    if (b >= 'a' && b <= 'f') return b - 'a' + 10;
    if (b >= 'A' && b <= 'F') return b - 'A' + 10;
    return 0;  // not a digit: counts as 0
}

class Compiler {
public:
    Compiler(const uint8_t* pat, uint16_t* words, int limit, Level* levels)
        : pat_(pat), w_(words), limit_(limit), levels_(levels) {}

    bool run();  // false: the program did not fit
    int length() const { return n_; }

private:
    PatChar char_at(size_t i) const {
        uint8_t b = pat_[i];
        if (b == 0) return {0, 0};
        if (sjis_is_lead(b)) {
            uint8_t t = pat_[i + 1];
            if (t == 0) return {0, 0};
            return {sjis_to_jis(b, t), 2};
        }
        return {b, 1};
    }

    bool room(int k) {
        if (n_ + k > limit_ - 1) overflow_ = true;  // one word kept for the end
        return !overflow_;
    }
    void insert(int at, int k) {
        std::memmove(w_ + at + k, w_ + at, sizeof(uint16_t) * (n_ - at));
        n_ += k;
    }
    void emit_literal(uint16_t code) {
        if (is_literal_word(code)) {
            if (room(1)) w_[n_++] = code;
        } else if (room(2)) {
            w_[n_++] = kWordEscape;
            w_[n_++] = code;
        }
    }

    struct Escape {
        bool ended;  // '\' was the last character: the pattern ends
        uint16_t code;
    };
    Escape read_escape();  // pos_ at the character after '\'
    uint16_t read_hex(int digits);
    bool dollar_ends_pattern(size_t at) const;
    void compile_class();  // pos_ after '['; sets ended_ when the pattern ends
    void close_level(Level& l);

    const uint8_t* pat_;
    size_t pos_ = 0;
    uint16_t* w_;
    int n_ = 0;
    int limit_;
    Level* levels_;
    int depth_ = 0;
    bool overflow_ = false;
    bool ended_ = false;
};

uint16_t Compiler::read_hex(int digits) {
    unsigned v = 0;
    for (int k = 0; k < digits; ++k) {
        uint8_t b = pat_[pos_];
        int d = 0;
        if (b != 0 && !sjis_is_lead(b)) {
            d = hex_digit(b);
            ++pos_;
        }
        v = v * 16 + d;
    }
    return static_cast<uint16_t>(v);
}

Compiler::Escape Compiler::read_escape() {
    PatChar c = char_at(pos_);
    if (c.width == 0) return {true, 0};
    if (c.width == 2) {
        pos_ += 2;
        return {false, c.code};
    }
    ++pos_;
    switch (c.code) {
    case 'j': return {false, read_hex(4)};
    case 'J': {
        uint16_t v = read_hex(4);
        auto hi = static_cast<uint8_t>(v >> 8), lo = static_cast<uint8_t>(v & 0xFF);
        if (sjis_is_lead(hi)) return {false, sjis_to_jis(hi, lo)};
        return {false, v};  // 00xx: the single byte; anything else matches nothing
    }
    case 'x':
    case 'X': return {false, read_hex(2)};
    case 't':
    case 'T': return {false, 0x09};
    case 'n':
    case 'N': return {false, 0x0A};
    case 'r':
    case 'R': return {false, 0x0D};
    default:
        if (c.code >= 'a' && c.code <= 'z') return {false, static_cast<uint16_t>(c.code - 0x20)};
        return {false, c.code};
    }
}

// '$' is the end anchor when nothing follows it but ')' (closing groups, or
// an unmatched one that ends the pattern) and dropped voicing marks.
bool Compiler::dollar_ends_pattern(size_t at) const {
    int depth = depth_;
    for (;;) {
        PatChar c = char_at(at);
        if (c.width == 0) return true;
        if (is_voicing_mark(c.code)) {
            at += c.width;
            continue;
        }
        if (c.width == 1 && c.code == ')') {
            if (depth == 0) return true;
            --depth;
            ++at;
            continue;
        }
        if (c.width == 1 && c.code == '\\') return pat_[at + 1] == 0;
        return false;
    }
}

void Compiler::compile_class() {
    int start = n_;
    if (!room(2)) return;
    w_[n_++] = kWordClass;
    w_[n_++] = 0;  // length, patched below
    PatChar c = char_at(pos_);
    if (c.width == 1 && c.code == '^') {
        if (room(1)) w_[n_++] = kWordNegate;
        pos_ += 1;
    }
    int prev_item = -1;  // first word of the last single item, -1 none
    uint16_t prev_code = 0;
    for (;;) {
        c = char_at(pos_);
        if (c.width == 0) {
            ended_ = true;
            break;
        }
        if (c.width == 1 && c.code == ']') {
            ++pos_;
            break;
        }
        if (is_voicing_mark(c.code)) {
            pos_ += c.width;
            continue;
        }
        uint16_t code = c.code;
        pos_ += c.width;
        if (c.width == 1 && c.code == '\\') {
            Escape e = read_escape();
            if (e.ended) {
                ended_ = true;
                break;
            }
            code = e.code;
        } else if (c.width == 1 && c.code == '-' && prev_item >= 0) {
            // A range when a character follows; dropped before ']' or the end.
            PatChar d = char_at(pos_);
            while (d.width && is_voicing_mark(d.code)) {
                pos_ += d.width;
                d = char_at(pos_);
            }
            if (d.width == 0 || (d.width == 1 && d.code == ']')) continue;
            uint16_t hi = d.code;
            pos_ += d.width;
            if (d.width == 1 && d.code == '\\') {
                Escape e = read_escape();
                if (e.ended) {
                    ended_ = true;
                    break;
                }
                hi = e.code;
            }
            n_ = prev_item;
            if (room(3)) {
                w_[n_++] = kWordRange;
                w_[n_++] = prev_code;
                w_[n_++] = hi;
            }
            prev_item = -1;
            continue;
        }
        prev_item = n_;
        prev_code = code;
        if (is_literal_word(code)) {
            if (room(1)) w_[n_++] = code;
        } else if (room(2)) {
            w_[n_++] = kWordEscape;
            w_[n_++] = code;
        }
    }
    if (room(1)) w_[n_++] = kWordEnd;
    if (!overflow_) w_[start + 1] = static_cast<uint16_t>((n_ - (start + 1)) * 2);
}

void Compiler::close_level(Level& l) {
    uint16_t i = l.pending;
    while (i != kNoPending) {
        uint16_t next = w_[i];
        w_[i] = static_cast<uint16_t>((n_ - i) * 2);
        i = next;
    }
    l.pending = kNoPending;
}

bool Compiler::run() {
    if (pat_[0] == '^') {
        w_[n_++] = kWordAnchor;
        pos_ = 1;
    }
    levels_[0] = {n_, n_, -1, kNoPending};
    while (!ended_ && !overflow_) {
        PatChar c = char_at(pos_);
        if (c.width == 0) break;
        Level& l = levels_[depth_];
        if (c.width == 2 || !is_metachar(static_cast<uint8_t>(c.code))) {
            pos_ += c.width;
            if (is_voicing_mark(c.code)) continue;
            l.last_element = n_;
            emit_literal(c.code);
            continue;
        }
        ++pos_;
        switch (c.code) {
        case '(':
            ++depth_;
            levels_[depth_] = {n_, n_, -1, kNoPending};
            break;
        case ')':
            if (depth_ == 0) {
                ended_ = true;  // unmatched: the rest is not used
                break;
            }
            close_level(l);
            --depth_;
            levels_[depth_].last_element = l.group_start;
            break;
        case '|': {
            if (l.last_element < 0) break;  // nothing before it: ignored
            if (!room(4)) break;
            int bs = l.branch_start;
            insert(bs, 2);
            w_[bs] = kWordAlt;
            w_[n_] = kWordJump;
            w_[n_ + 1] = l.pending;
            l.pending = static_cast<uint16_t>(n_ + 1);
            n_ += 2;
            w_[bs + 1] = static_cast<uint16_t>((n_ - (bs + 1)) * 2);
            l.branch_start = n_;
            l.last_element = -1;
            break;
        }
        case '*':
        case '+':
        case '?': {
            if (l.last_element < 0) break;  // nothing to apply to: ignored
            if (!room(4)) break;
            uint16_t q = c.code == '*' ? kWordStar : c.code == '+' ? kWordPlus : kWordOpt;
            int ls = l.last_element;
            insert(ls, 2);
            w_[ls] = q;
            w_[n_] = q;
            w_[n_ + 1] = static_cast<uint16_t>(((ls + 2) - (n_ + 1)) * 2);
            n_ += 2;
            w_[ls + 1] = static_cast<uint16_t>((n_ - (ls + 1)) * 2);
            break;
        }
        case '.':
            l.last_element = n_;
            if (room(1)) w_[n_++] = kWordAny;
            break;
        case '[':
            l.last_element = n_;
            compile_class();
            break;
        case '\\': {
            Escape e = read_escape();
            if (e.ended) {
                ended_ = true;
                break;
            }
            l.last_element = n_;
            emit_literal(e.code);
            break;
        }
        case '$':
            l.last_element = n_;
            if (dollar_ends_pattern(pos_)) {
                if (room(1)) w_[n_++] = kWordEol;
            } else {
                emit_literal('$');
            }
            break;
        }
    }
    if (overflow_) return false;
    while (depth_ > 0) {
        close_level(levels_[depth_]);
        --depth_;
    }
    close_level(levels_[0]);
    w_[n_++] = kWordEnd;
    return true;
}

// Numbers the states of the breadth-first run (match/program.h). The loop
// depth of a word is the number of zero-or-more and one-or-more constructs
// whose element or repetition point it is part of: the count of loops begun
// without taking a character never passes it there.
void number_states(Program* prog, uint32_t* depth) {
    const uint16_t* w = prog->words;
    const int n = prog->length;
    for (int i = 0; i <= n; ++i) depth[i] = 0;
    int i = prog->anchored ? 1 : 0;
    while (i < n) {
        uint16_t word = w[i];
        if (is_literal_word(word) || word == kWordEnd || word == kWordAny || word == kWordEol) {
            ++i;
        } else if (word == kWordEscape) {
            i += 2;
        } else if (word == kWordClass) {
            i = offset_target(w, i + 1);
        } else {
            if ((word == kWordStar || word == kWordPlus) && static_cast<int16_t>(w[i + 1]) > 0) {
                ++depth[i + 2];  // a difference array: summed below
                --depth[offset_target(w, i + 1)];
            }
            i += 2;
        }
    }
    for (i = 1; i < n; ++i) depth[i] += depth[i - 1];
    uint64_t total = 0;
    i = prog->anchored ? 1 : 0;
    if (i) prog->state_base[0] = 0;
    while (i < n) {
        uint16_t word = w[i];
        prog->state_base[i] = static_cast<uint32_t>(total < kProgramMaxStates ? total : kProgramMaxStates);
        int next;
        bool takes = true;
        if (is_literal_word(word) || word == kWordEnd || word == kWordAny) {
            next = i + 1;
        } else if (word == kWordEscape) {
            next = i + 2;
        } else if (word == kWordClass) {
            next = offset_target(w, i + 1);
        } else {
            takes = false;
            next = word == kWordEol ? i + 1 : i + 2;
        }
        for (int k = i + 1; k < next; ++k) prog->state_base[k] = prog->state_base[i];
        total += takes ? 1 : uint64_t(depth[i]) + 1;
        i = next;
    }
    prog->state_count = total <= kProgramMaxStates ? static_cast<uint32_t>(total) : 0;
}

// Marks every byte pair that reads as code (stray trail bytes included).
// All pairs of one row share one lead byte, so one lead is enough.
void mark_pairs(Program* prog, uint16_t code) {
    auto lead = static_cast<uint8_t>(jis_to_sjis(code) >> 8);
    if (!sjis_is_lead(lead)) return;
    for (int trail = 1; trail < 256; ++trail) {
        if (sjis_to_jis(lead, static_cast<uint8_t>(trail)) != code) continue;
        unsigned i = (unsigned(lead) << 8) | unsigned(trail);
        prog->start_pairs[i >> 3] |= static_cast<uint8_t>(1u << (i & 7));
    }
}

void mark_code(Program* prog, uint16_t code) {
    if (code < 0x100) {
        if (prog->start_byte[code] == kStartSkip) prog->start_byte[code] = kStartHere;
    } else {
        mark_pairs(prog, code);
    }
}

// The start set of a program whose first word is a literal: the codes that
// fold as the literal does (found through the table, so it costs one pass
// over it), and the voicing marks that the literal passes over. Without
// memory for it every position is tried, which gives the same results.
void compute_start_set(Program* prog) {
    const uint16_t* w = prog->words;
    if (prog->anchored || prog->length < 2) return;
    uint16_t lit;
    if (is_literal_word(w[0])) {
        lit = w[0];
    } else if (w[0] == kWordEscape) {
        lit = w[1];
    } else {
        return;
    }
    prog->start_pairs = static_cast<uint8_t*>(far_calloc(65536 / 8));
    if (!prog->start_pairs) return;
    prog->has_start_set = true;
    for (int b = 0; b < 256; ++b) {
        bool lead = sjis_is_lead(static_cast<uint8_t>(b));
        prog->start_byte[b] = b == 0 ? kStartEnd : lead ? kStartLead : kStartSkip;
        if (lead) prog->start_pairs[b << 5] |= 1;  // (lead, 0): the end of the text
    }
    mark_code(prog, lit);
    if (!is_voicing_mark(lit)) {
        for (uint16_t mark : {0x00DE, 0x00DF, 0x212B, 0x212C, 0x2A5E, 0x2A5F}) mark_code(prog, mark);
    }
    if (prog->folded && fold_table) {
        uint16_t want = fold_code(lit);
        mark_code(prog, want);
        for (int i = 0; i < kFoldTableSize; ++i) {
            if (fold_table[i] != want) continue;
            if (i < 256) {
                mark_code(prog, static_cast<uint16_t>(i));
            } else {
                int k = i - 256;
                mark_code(prog, static_cast<uint16_t>(((0x21 + k / 96) << 8) | (0x20 + k % 96)));
            }
        }
    }
}

// The start set as byte sequences without the voicing marks, for the scan
// that rules out a text at once (Program::first_*).
void compute_first_sequences(Program* prog) {
    prog->first_singles = -1;
    if (!prog->has_start_set) return;
    // An escaped voicing mark is a literal like any other: then the marks stay.
    const uint16_t lit = prog->words[0] == kWordEscape ? prog->words[1] : prog->words[0];
    const bool drop_marks = !is_voicing_mark(lit);
    auto skip = [drop_marks](uint16_t code) { return drop_marks && is_voicing_mark(code); };
    int singles = 0, pairs = 0;
    for (int b = 1; b < 256; ++b) {
        if (prog->start_byte[b] != kStartHere || skip(static_cast<uint16_t>(b))) continue;
        if (singles == Program::kFirstMax) return;
        prog->first_single[singles++] = static_cast<uint8_t>(b);
    }
    for (unsigned i = 0; i < 65536; ++i) {
        if (!((prog->start_pairs[i >> 3] >> (i & 7)) & 1)) continue;
        const auto lead = static_cast<uint8_t>(i >> 8), trail = static_cast<uint8_t>(i & 0xFF);
        if (trail == 0 || skip(sjis_to_jis(lead, trail))) continue;
        if (pairs == Program::kFirstMax) return;
        prog->first_lead[pairs] = lead;
        prog->first_trail[pairs++] = trail;
    }
    prog->first_singles = singles;
    prog->first_pairs = pairs;
}

}  // namespace

CompileStatus pattern_compile(const char* pattern, bool folded, Program* out) {
    program_free(out);
    std::size_t len = std::strlen(pattern);
    // Each pattern byte gives at most four words; one more for the end.
    std::size_t bound = std::min<std::size_t>(4 * len + 2, kProgramMaxWords);
    int groups = 0;
    for (std::size_t i = 0; i < len; ++i) groups += pattern[i] == '(';
    auto* words = static_cast<uint16_t*>(far_alloc(bound * sizeof(uint16_t)));
    auto* levels = static_cast<Level*>(far_alloc((groups + 1) * sizeof(Level)));
    if (!words || !levels) {
        far_free(words);
        far_free(levels);
        return CompileStatus::no_memory;
    }
    Compiler c(reinterpret_cast<const uint8_t*>(pattern), words, static_cast<int>(bound), levels);
    bool fits = c.run();
    far_free(levels);
    if (!fits) {
        far_free(words);
        return CompileStatus::too_long;
    }
    out->words = words;
    out->length = c.length();
    out->folded = folded;
    out->anchored = words[0] == kWordAnchor;
    out->state_base = static_cast<uint32_t*>(far_alloc(out->length * sizeof(uint32_t)));
    auto* depth = static_cast<uint32_t*>(far_alloc((out->length + 1) * sizeof(uint32_t)));
    if (!out->state_base || !depth) {
        far_free(depth);
        program_free(out);
        return CompileStatus::no_memory;
    }
    number_states(out, depth);
    far_free(depth);
    compute_start_set(out);
    compute_first_sequences(out);
    return CompileStatus::ok;
}

}  // namespace rova
