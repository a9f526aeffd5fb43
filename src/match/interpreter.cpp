// The interpreter loop, its backtrack stack and the memory of failed states.
//
// Besides the program position and the text position, the interpreter
// carries one small count: how many of the loops around the current word
// have begun their present pass at the current text position without taking
// a character since. A repetition point whose pass took nothing (count above
// zero) goes on with the rest instead of repeating; taking a character sets
// the count to zero. The three together are the whole state: from the same
// (program position, text position, count) the program always fails or
// succeeds the same way, which is what makes remembering failures exact.
#include "match/interpreter.h"

#include <cstring>

#include "match/fold.h"
#include "platform/heap.h"

namespace rova {

namespace {

struct Choice {
    uint32_t p;
    uint16_t pc;
    uint16_t c;
};

// Limits that only a pathological pattern reaches.
constexpr uint64_t kBudgetBase = uint64_t(1) << 24;  // steps per text, plus...
constexpr uint64_t kBudgetPerByte = 1024;            // ...this many per byte
constexpr uint64_t kMemoAfterBase = 4096;             // remember failures after
constexpr uint64_t kMemoAfterPerByte = 16;            // this many steps
constexpr std::size_t kStackMax = std::size_t(1) << 22;   // choices
constexpr std::size_t kBitsMax = std::size_t(1) << 28;    // memo bits
constexpr std::size_t kHashMax = std::size_t(1) << 20;    // memo entries

// Work memory, kept from one search to the next so that a search allocates
// nothing once it has been used.
struct Work {
    Choice* stack = nullptr;
    std::size_t stack_cap = 0;
    uint8_t* bits = nullptr;  // failed states with count 0: choice * (len + 1) + p
    std::size_t bits_cap = 0; // bytes
    uint64_t* keys = nullptr; // failed states with a count above 0
    uint32_t* gens = nullptr; // entry i is used when gens[i] == gen
    std::size_t hash_cap = 0; // entries, a power of two
    std::size_t hash_used = 0;
    uint32_t gen = 0;
};

Work g_work;
uint64_t g_last_steps = 0;
bool g_last_memoized = false;

bool grow_stack() {
    std::size_t cap = g_work.stack_cap ? g_work.stack_cap * 2 : 256;
    if (cap > kStackMax) return false;
    auto* s = static_cast<Choice*>(far_realloc(g_work.stack, cap * sizeof(Choice)));
    if (!s) return false;
    g_work.stack = s;
    g_work.stack_cap = cap;
    return true;
}

inline std::size_t hash_slot(uint64_t key, std::size_t cap) {
    return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ull) >> 20) & (cap - 1);
}

// Doubles the table, keeping the entries of this generation. false when it
// cannot grow: entries are then no longer added (the memory stays exact, it
// only stops pruning).
bool grow_hash() {
    std::size_t cap = g_work.hash_cap ? g_work.hash_cap * 2 : 4096;
    if (cap > kHashMax) return false;
    auto* keys = static_cast<uint64_t*>(far_alloc(cap * sizeof(uint64_t)));
    auto* gens = static_cast<uint32_t*>(far_calloc(cap * sizeof(uint32_t)));
    if (!keys || !gens) {
        far_free(keys);
        far_free(gens);
        return false;
    }
    uint32_t gen = g_work.gen ? g_work.gen : 1;
    for (std::size_t i = 0; i < g_work.hash_cap; ++i) {
        if (g_work.gens[i] != g_work.gen) continue;
        std::size_t s = hash_slot(g_work.keys[i], cap);
        while (gens[s] == gen) s = (s + 1) & (cap - 1);
        keys[s] = g_work.keys[i];
        gens[s] = gen;
    }
    far_free(g_work.keys);
    far_free(g_work.gens);
    g_work.keys = keys;
    g_work.gens = gens;
    g_work.hash_cap = cap;
    g_work.gen = gen;
    return true;
}

class Runner {
public:
    // The text's length is needed only once a search becomes costly.
    Runner(const Program& prog, const uint8_t* text) : prog_(prog), w_(prog.words), t_(text) {}

    // Kept out of line: the start scan around it is the hot loop.
    template <bool Fold>
    SearchStatus run(uint32_t start, uint32_t* end);

    uint64_t steps() const { return steps_; }
    bool memoized() const { return memo_on_; }

private:
    template <bool Fold>
    static uint16_t fold(uint16_t code) {
        if constexpr (Fold) return fold_code(code);
        return code;
    }

    template <bool Fold>
    bool literal(uint16_t lit, uint32_t& p) const;
    template <bool Fold>
    bool klass(int pc, uint32_t& p) const;

    bool push(int pc, uint32_t p, uint16_t c) {
        if (sp_ == g_work.stack_cap && !grow_stack()) return false;
        g_work.stack[sp_++] = {p, static_cast<uint16_t>(pc), c};
        return true;
    }

    // The step count passed a mark: start remembering, or give up.
    bool tick();
    void start_memo();
    // True when the state is known to fail; otherwise it is recorded.
    bool seen(int pc, uint32_t p, uint16_t c);

    const Program& prog_;
    const uint16_t* w_;
    const uint8_t* t_;
    std::size_t len_ = 0;
    bool len_known_ = false;
    std::size_t sp_ = 0;
    uint64_t steps_ = 0;
    uint64_t budget_ = 0;
    uint64_t next_check_ = kMemoAfterBase;
    bool memo_on_ = false;
    bool use_bits_ = false;
    bool hash_ok_ = false;
};

bool Runner::tick() {
    if (!len_known_) {
        len_ = std::strlen(reinterpret_cast<const char*>(t_));
        len_known_ = true;
        budget_ = kBudgetBase + kBudgetPerByte * len_;
        next_check_ = kMemoAfterBase + kMemoAfterPerByte * len_;
        if (steps_ <= next_check_) return true;
    }
    if (!memo_on_) {
        start_memo();
        next_check_ = budget_;
    }
    return steps_ <= budget_;
}

void Runner::start_memo() {
    memo_on_ = true;
    std::size_t bits = static_cast<std::size_t>(prog_.choice_count) * (len_ + 1);
    if (bits <= kBitsMax) {
        std::size_t bytes = (bits + 7) / 8;
        if (bytes > g_work.bits_cap) {
            far_free(g_work.bits);
            g_work.bits = static_cast<uint8_t*>(far_alloc(bytes));
            g_work.bits_cap = g_work.bits ? bytes : 0;
        }
        if (g_work.bits) {
            std::memset(g_work.bits, 0, bytes);
            use_bits_ = true;
        }
    }
    ++g_work.gen;
    if (g_work.gen == 0) {  // wrapped: forget every old entry
        if (g_work.gens) std::memset(g_work.gens, 0, g_work.hash_cap * sizeof(uint32_t));
        g_work.gen = 1;
    }
    g_work.hash_used = 0;
    hash_ok_ = g_work.hash_cap > 0 || grow_hash();
}

bool Runner::seen(int pc, uint32_t p, uint16_t c) {
    if (!memo_on_) return false;
    uint32_t ci = prog_.choice_index[pc];
    if (c == 0 && use_bits_) {
        std::size_t i = static_cast<std::size_t>(ci) * (len_ + 1) + p;
        uint8_t mask = static_cast<uint8_t>(1u << (i & 7));
        if (g_work.bits[i >> 3] & mask) return true;
        g_work.bits[i >> 3] |= mask;
        return false;
    }
    if (!hash_ok_) return false;
    uint64_t key = (uint64_t(p) << 32) | (uint64_t(ci) << 16) | c;
    std::size_t mask = g_work.hash_cap - 1;
    std::size_t s = hash_slot(key, g_work.hash_cap);
    while (g_work.gens[s] == g_work.gen) {
        if (g_work.keys[s] == key) return true;
        s = (s + 1) & mask;
    }
    if ((g_work.hash_used + 1) * 2 > g_work.hash_cap) {
        if (!grow_hash()) {
            hash_ok_ = false;
            return false;
        }
        mask = g_work.hash_cap - 1;
        s = hash_slot(key, g_work.hash_cap);
        while (g_work.gens[s] == g_work.gen) s = (s + 1) & mask;
    }
    g_work.keys[s] = key;
    g_work.gens[s] = g_work.gen;
    ++g_work.hash_used;
    return false;
}

// A literal passes over voicing marks in the text before the character it
// compares, unless it is a voicing mark itself (an escaped one).
template <bool Fold>
bool Runner::literal(uint16_t lit, uint32_t& p) const {
    bool skip_marks = !is_voicing_mark(lit);
    uint16_t want = fold<Fold>(lit);
    uint32_t q = p;
    for (;;) {
        uint16_t code;
        int n = text_char_at(t_, q, &code);
        if (n == 0) return false;
        if (skip_marks && is_voicing_mark(code)) {
            q += n;
            continue;
        }
        if (fold<Fold>(code) != want) return false;
        p = q + n;
        return true;
    }
}

template <bool Fold>
bool Runner::klass(int pc, uint32_t& p) const {
    uint16_t code;
    int n = text_char_at(t_, p, &code);
    if (n == 0) return false;
    uint16_t ch = fold<Fold>(code);
    int j = pc + 2;
    bool negated = w_[j] == kWordNegate;
    if (negated) ++j;
    bool hit = false;
    while (!hit && w_[j] != kWordEnd) {
        uint16_t item = w_[j];
        if (item == kWordRange) {
            uint16_t lo = fold<Fold>(w_[j + 1]), hi = fold<Fold>(w_[j + 2]);
            if (lo > hi) {
                uint16_t t = lo;
                lo = hi;
                hi = t;
            }
            hit = lo <= ch && ch <= hi;
            j += 3;
        } else if (item == kWordEscape) {
            hit = fold<Fold>(w_[j + 1]) == ch;
            j += 2;
        } else {
            hit = fold<Fold>(item) == ch;
            ++j;
        }
    }
    if (hit == negated) return false;
    p += n;
    return true;
}

template <bool Fold>
SearchStatus Runner::run(uint32_t start, uint32_t* end) {
    uint32_t p = start;
    int pc = prog_.anchored ? 1 : 0;
    uint16_t c = 0;
    sp_ = 0;
    for (;;) {
        if (++steps_ > next_check_ && !tick()) return SearchStatus::gave_up;
        uint16_t word = w_[pc];
        if (is_literal_word(word)) {
            if (!literal<Fold>(word, p)) goto fail;
            c = 0;
            ++pc;
            continue;
        }
        switch (word) {
        case kWordEnd:
            *end = p;
            return SearchStatus::found;
        case kWordEscape:
            if (!literal<Fold>(w_[pc + 1], p)) goto fail;
            c = 0;
            pc += 2;
            continue;
        case kWordAny: {
            uint16_t code;
            int n = text_char_at(t_, p, &code);
            if (n == 0) goto fail;
            p += n;
            c = 0;
            ++pc;
            continue;
        }
        case kWordEol: {
            uint16_t code;
            if (text_char_at(t_, p, &code) != 0) goto fail;
            ++pc;
            continue;
        }
        case kWordClass:
            if (!klass<Fold>(pc, p)) goto fail;
            c = 0;
            pc = offset_target(w_, pc + 1);
            continue;
        case kWordStar:
        case kWordPlus:
        case kWordOpt: {
            int16_t off = static_cast<int16_t>(w_[pc + 1]);
            if (off > 0) {
                // Entry: zero-or-more and zero-or-one may skip the element.
                if (word != kWordPlus) {
                    if (seen(pc, p, c)) goto fail;
                    if (!push(pc + 1 + off / 2, p, c)) return SearchStatus::gave_up;
                }
                if (word != kWordOpt) ++c;
                pc += 2;
            } else if (word == kWordOpt) {
                pc += 2;
            } else if (c > 0) {
                // The pass took nothing: go on with the rest.
                --c;
                pc += 2;
            } else {
                // One more pass, or else the rest.
                if (seen(pc, p, 0)) goto fail;
                if (!push(pc + 2, p, 0)) return SearchStatus::gave_up;
                c = 1;
                pc = pc + 1 + off / 2;
            }
            continue;
        }
        case kWordAlt:
            if (seen(pc, p, c)) goto fail;
            if (!push(offset_target(w_, pc + 1), p, c)) return SearchStatus::gave_up;
            pc += 2;
            continue;
        case kWordJump:
            pc = offset_target(w_, pc + 1);
            continue;
        default:
            goto fail;  // not produced by the compiler
        }
    fail:
        if (sp_ == 0) return SearchStatus::not_found;
        const Choice& ch = g_work.stack[--sp_];
        p = ch.p;
        pc = ch.pc;
        c = ch.c;
    }
}

template <bool Fold>
SearchStatus search(Runner& r, const Program& prog, const uint8_t* t, uint32_t* start, uint32_t* end) {
    if (prog.anchored) {
        *start = 0;
        return r.run<Fold>(0, end);
    }
    uint32_t p = 0;
    if (prog.has_start_set) {
        // Only where the first literal can match; never at the end. The bit
        // of a lead byte followed by 0 is set too, so that the end of the
        // text is looked for only on the rare way.
        const uint8_t* kind = prog.start_byte;
        const uint8_t* pairs = prog.start_pairs;
        const uint8_t* q = t;
        for (;;) {
            unsigned b = q[0];
            unsigned k = kind[b];
            const uint8_t* at = q;
            if (k == kStartLead) {
                unsigned i = (b << 8) | q[1];
                q += 2;
                if (!((pairs[i >> 3] >> (i & 7)) & 1)) continue;
                if ((i & 0xFF) == 0) return SearchStatus::not_found;
            } else if (k == kStartSkip) {
                ++q;
                continue;
            } else if (k == kStartEnd) {
                return SearchStatus::not_found;
            } else {
                ++q;
            }
            SearchStatus s = r.run<Fold>(static_cast<uint32_t>(at - t), end);
            if (s != SearchStatus::not_found) {
                *start = static_cast<uint32_t>(at - t);
                return s;
            }
        }
    }
    for (;;) {
        SearchStatus s = r.run<Fold>(p, end);
        if (s != SearchStatus::not_found) {
            *start = p;
            return s;
        }
        uint16_t code;
        int n = text_char_at(t, p, &code);
        if (n == 0) return SearchStatus::not_found;
        p += n;
    }
}

}  // namespace

SearchStatus program_search(const Program& prog, const char* text, uint32_t* start, uint32_t* end) {
    auto* t = reinterpret_cast<const uint8_t*>(text);
    Runner r(prog, t);
    SearchStatus s = prog.folded ? search<true>(r, prog, t, start, end) : search<false>(r, prog, t, start, end);
    g_last_steps = r.steps();
    g_last_memoized = r.memoized();
    return s;
}

void interpreter_release() {
    far_free(g_work.stack);
    far_free(g_work.bits);
    far_free(g_work.keys);
    far_free(g_work.gens);
    g_work = Work{};
}

uint64_t interpreter_last_steps() { return g_last_steps; }
bool interpreter_last_memoized() { return g_last_memoized; }

}  // namespace rova
