// The two engines of the interpreter and their work memory.
//
// Besides the program position and the text position, a run carries one
// small count c: how many of the loops around the current word have begun
// their present pass at the current text position without taking a
// character since. A repetition point whose pass took nothing (c above zero)
// goes on with the rest instead of repeating; taking a character sets c to
// zero. (program position, c) at a text position is the whole state: from
// it the program always fails or succeeds the same way. A word that takes a
// character sets c to zero, so there c makes no difference and such a word
// is one state.
//
// The states reachable from one another without taking a character form no
// cycle (a pass that took nothing never repeats), so the breadth-first run
// can follow them depth-first, the preferred way first, marking each state
// the first time it is met: the order in which it adds the states that take
// a character to the next list is the order the backtracking run would try
// them, and a state met again is one the backtracking run would have tried
// before, from a better way, with the same outcome.
#include "match/interpreter.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <unordered_map>
#include <vector>

#include "match/fold.h"
#include "platform/heap.h"

namespace rova {

namespace {

// The backtracking run may take this many steps, and this many more per
// byte of the text, before the breadth-first run takes over.
constexpr uint64_t kBacktrackBase = 256;
constexpr uint64_t kBacktrackPerByte = 8;
constexpr std::size_t kStackCap = std::size_t(1) << 14;
constexpr uint64_t kBacktrackAlone = uint64_t(1) << 22;

enum class Outcome { found, not_found, switch_over, interrupted };

// The states a word that takes no character leads to, pushed on `todo` in
// reverse so that the preferred way is taken first (both the breadth-first
// run and the set runner expand their closures with it).
void push_epsilon(const uint16_t* w, uint16_t word, uint32_t pc, uint32_t c, bool at_end, MatchState* todo,
                  std::size_t& top) {
    switch (word) {
    case kWordEol:
        if (at_end) todo[top++] = {pc + 1, c};
        break;
    case kWordStar:
    case kWordPlus:
    case kWordOpt: {
        const int16_t off = static_cast<int16_t>(w[pc + 1]);
        const uint32_t after = static_cast<uint32_t>(static_cast<int>(pc) + 1 + off / 2);
        if (off > 0) {
            if (word != kWordPlus) todo[top++] = {after, c};
            todo[top++] = {pc + 2, word == kWordOpt ? c : c + 1};
        } else if (word == kWordOpt) {
            todo[top++] = {pc + 2, c};
        } else if (c > 0) {
            todo[top++] = {pc + 2, c - 1};
        } else {
            todo[top++] = {pc + 2, 0};
            todo[top++] = {after, 1};
        }
        break;
    }
    case kWordAlt:
        todo[top++] = {static_cast<uint32_t>(offset_target(w, static_cast<int>(pc) + 1)), c};
        todo[top++] = {pc + 2, c};
        break;
    case kWordJump:
        todo[top++] = {static_cast<uint32_t>(offset_target(w, static_cast<int>(pc) + 1)), c};
        break;
    default:
        break;  // not produced by the compiler
    }
}

bool takes_character(uint16_t word) {
    return is_literal_word(word) || word == kWordEnd || word == kWordEscape || word == kWordAny || word == kWordClass;
}

template <bool Fold>
inline uint16_t fold(uint16_t code) {
    if constexpr (Fold) return fold_code(code);
    return code;
}

// Whether the class at pc takes the character whose folded code is ch.
template <bool Fold>
bool class_takes(const uint16_t* w, int pc, uint16_t ch) {
    int j = pc + 2;
    bool negated = w[j] == kWordNegate;
    if (negated) ++j;
    bool hit = false;
    while (!hit && w[j] != kWordEnd) {
        uint16_t item = w[j];
        if (item == kWordRange) {
            uint16_t lo = fold<Fold>(w[j + 1]), hi = fold<Fold>(w[j + 2]);
            if (lo > hi) {
                uint16_t t = lo;
                lo = hi;
                hi = t;
            }
            hit = lo <= ch && ch <= hi;
            j += 3;
        } else if (item == kWordEscape) {
            hit = fold<Fold>(w[j + 1]) == ch;
            j += 2;
        } else {
            hit = fold<Fold>(item) == ch;
            ++j;
        }
    }
    return hit != negated;
}

// ------------------------------------------------------------ backtracking

class Backtracker {
public:
    Backtracker(const Program& prog, const uint8_t* text, MatchWork& w)
        : prog_(prog), w_(prog.words), t_(text), work_(w) {
        // Backtracking alone (tests) gets a large fixed allowance instead.
        unlimited_ = w.engine == MatchEngine::backtrack_only;
        limit_ = work_.steps + (unlimited_ ? kBacktrackAlone : kBacktrackBase);
        len_known_ = unlimited_;
        update_check();
    }

    // Kept out of line: the start scan around it is the hot loop.
    template <bool Fold>
    Outcome run(uint32_t start, uint32_t* end);

private:
    template <bool Fold>
    bool literal(uint16_t lit, uint32_t& p) const;

    bool push(int pc, uint32_t p, uint16_t c) {
        if (sp_ == work_.stack_cap) return false;
        work_.stack[sp_++] = {p, static_cast<uint16_t>(pc), c};
        return true;
    }
    void update_check() {
        check_ = limit_;
        if (work_.poll && work_.next_poll < check_) check_ = work_.next_poll;
    }
    // The steps passed a mark: false to stop (the outcome is in *why).
    bool tick(Outcome* why);

    const Program& prog_;
    const uint16_t* w_;
    const uint8_t* t_;
    MatchWork& work_;
    std::size_t sp_ = 0;
    uint64_t limit_ = 0;
    uint64_t check_ = 0;
    bool len_known_ = false;
    bool unlimited_ = false;
};

bool Backtracker::tick(Outcome* why) {
    if (work_.poll && work_.steps >= work_.next_poll) {
        work_.next_poll = work_.steps + work_.poll_every;
        if (work_.poll()) {
            *why = Outcome::interrupted;
            return false;
        }
    }
    if (work_.steps >= limit_) {
        if (len_known_) {
            *why = Outcome::switch_over;
            return false;
        }
        // The text's length is needed only once a search becomes costly.
        len_known_ = true;
        limit_ += kBacktrackPerByte * std::strlen(reinterpret_cast<const char*>(t_));
        if (work_.steps >= limit_) {
            *why = Outcome::switch_over;
            return false;
        }
    }
    update_check();
    return true;
}

// A literal passes over voicing marks in the text before the character it
// compares, unless it is a voicing mark itself (an escaped one).
template <bool Fold>
bool Backtracker::literal(uint16_t lit, uint32_t& p) const {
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
Outcome Backtracker::run(uint32_t start, uint32_t* end) {
    uint32_t p = start;
    int pc = prog_.anchored ? 1 : 0;
    uint16_t c = 0;
    sp_ = 0;
    for (;;) {
        if (++work_.steps >= check_) {
            Outcome why;
            if (!tick(&why)) return why;
        }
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
            return Outcome::found;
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
        case kWordClass: {
            uint16_t code;
            int n = text_char_at(t_, p, &code);
            if (n == 0 || !class_takes<Fold>(w_, pc, fold<Fold>(code))) goto fail;
            p += n;
            c = 0;
            pc = offset_target(w_, pc + 1);
            continue;
        }
        case kWordStar:
        case kWordPlus:
        case kWordOpt: {
            int16_t off = static_cast<int16_t>(w_[pc + 1]);
            if (off > 0) {
                // Entry: zero-or-more and zero-or-one may skip the element.
                if (word != kWordPlus && !push(pc + 1 + off / 2, p, c)) return Outcome::switch_over;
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
                if (!push(pc + 2, p, 0)) return Outcome::switch_over;
                c = 1;
                pc = pc + 1 + off / 2;
            }
            continue;
        }
        case kWordAlt:
            if (!push(offset_target(w_, pc + 1), p, c)) return Outcome::switch_over;
            pc += 2;
            continue;
        case kWordJump:
            pc = offset_target(w_, pc + 1);
            continue;
        default:
            goto fail;  // not produced by the compiler
        }
    fail:
        if (sp_ == 0) return Outcome::not_found;
        const MatchChoice& ch = work_.stack[--sp_];
        p = ch.p;
        pc = ch.pc;
        c = ch.c;
    }
}

// Tries the start positions in turn; *start is where the run was when it
// ended (the match, or the position the breadth-first run must take up).
template <bool Fold>
Outcome backtrack_search(const Program& prog, const uint8_t* t, uint32_t* start, uint32_t* end, MatchWork& w) {
    Backtracker r(prog, t, w);
    if (prog.anchored) {
        *start = 0;
        return r.run<Fold>(0, end);
    }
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
                if ((i & 0xFF) == 0) return Outcome::not_found;
            } else if (k == kStartSkip) {
                ++q;
                continue;
            } else if (k == kStartEnd) {
                return Outcome::not_found;
            } else {
                ++q;
            }
            *start = static_cast<uint32_t>(at - t);
            Outcome o = r.run<Fold>(*start, end);
            if (o != Outcome::not_found) return o;
        }
    }
    uint32_t p = 0;
    for (;;) {
        *start = p;
        Outcome o = r.run<Fold>(p, end);
        if (o != Outcome::not_found) return o;
        uint16_t code;
        int n = text_char_at(t, p, &code);
        if (n == 0) return Outcome::not_found;
        p += n;
    }
}

// ------------------------------------------------------------ breadth-first

class BreadthFirst {
public:
    BreadthFirst(const Program& prog, const uint8_t* text, MatchWork& w)
        : prog_(prog), w_(prog.words), base_(prog.state_base), t_(text), work_(w) {}

    template <bool Fold>
    Outcome run(uint32_t from, uint32_t* start, uint32_t* end);

private:
    // A new position: every state counts as not met there.
    void next_position() {
        if (++work_.gen == 0) {
            std::memset(work_.seen, 0, work_.seen_cap * sizeof(uint32_t));
            work_.gen = 1;
        }
    }
    // Adds the threads that (pc, c) leads to without taking a character, in
    // the order the backtracking run tries them, to list (count *n); at_end
    // tells whether the position is the end of the text.
    void add(MatchThread* list, std::size_t* n, uint32_t pc, uint32_t c, uint32_t start, bool at_end);

    const Program& prog_;
    const uint16_t* w_;
    const uint32_t* base_;
    const uint8_t* t_;
    MatchWork& work_;
};

void BreadthFirst::add(MatchThread* list, std::size_t* n, uint32_t pc0, uint32_t c0, uint32_t start, bool at_end) {
    MatchState* todo = work_.todo;
    uint32_t* seen = work_.seen;
    const uint32_t gen = work_.gen;
    std::size_t top = 0;
    todo[top++] = {pc0, c0};
    while (top) {
        const MatchState s = todo[--top];
        const uint32_t pc = s.pc;
        uint32_t c = s.c;
        const uint16_t word = w_[pc];
        const bool takes = takes_character(word);
        if (takes) c = 0;
        const uint32_t id = base_[pc] + c;
        if (id >= prog_.state_count) continue;  // cannot happen: c stays within the loop depth
        if (seen[id] == gen) continue;
        seen[id] = gen;
        ++work_.steps;
        if (takes) {
            list[(*n)++] = {pc, start};
            continue;
        }
        push_epsilon(w_, word, pc, c, at_end, todo, top);
    }
}

template <bool Fold>
Outcome BreadthFirst::run(uint32_t from, uint32_t* start, uint32_t* end) {
    MatchThread* clist = work_.lists[0];
    MatchThread* nlist = work_.lists[1];
    std::size_t cn = 0, nn = 0;
    const uint32_t entry = prog_.anchored ? 1 : 0;
    const bool restart = !prog_.anchored;
    bool found = false;
    uint32_t p = from;
    uint16_t code;
    int width = text_char_at(t_, p, &code);
    next_position();
    add(clist, &cn, entry, 0, p, width == 0);
    for (;;) {
        if (work_.poll && work_.steps >= work_.next_poll) {
            work_.next_poll = work_.steps + work_.poll_every;
            if (work_.poll()) return Outcome::interrupted;
        }
        const uint32_t q = p + static_cast<uint32_t>(width);
        uint16_t next_code = 0;
        const int next_width = width ? text_char_at(t_, q, &next_code) : 0;
        const bool next_at_end = next_width == 0;
        const uint16_t ch = fold<Fold>(code);
        const bool mark = is_voicing_mark(code);
        next_position();
        nn = 0;
        for (std::size_t i = 0; i < cn; ++i) {
            const MatchThread th = clist[i];
            const uint16_t word = w_[th.pc];
            ++work_.steps;
            if (word == kWordEnd) {
                // The best match so far; the threads after this one come
                // later in the backtracking order and are dropped.
                found = true;
                *start = th.start;
                *end = p;
                break;
            }
            if (width == 0) continue;
            uint32_t next_pc;
            if (is_literal_word(word) || word == kWordEscape) {
                const uint16_t lit = word == kWordEscape ? w_[th.pc + 1] : word;
                if (mark && !is_voicing_mark(lit)) {
                    next_pc = th.pc;  // passed over: the same literal at the next character
                } else if (fold<Fold>(lit) == ch) {
                    next_pc = th.pc + (word == kWordEscape ? 2 : 1);
                } else {
                    continue;
                }
            } else if (word == kWordAny) {
                next_pc = th.pc + 1;
            } else if (word == kWordClass) {
                if (!class_takes<Fold>(w_, static_cast<int>(th.pc), ch)) continue;
                next_pc = static_cast<uint32_t>(offset_target(w_, static_cast<int>(th.pc) + 1));
            } else {
                continue;
            }
            add(nlist, &nn, next_pc, 0, th.start, next_at_end);
        }
        if (width == 0) break;
        p = q;
        code = next_code;
        width = next_width;
        if (!found && restart) add(nlist, &nn, entry, 0, p, next_at_end);
        MatchThread* t = clist;
        clist = nlist;
        nlist = t;
        cn = nn;
        if (cn == 0 && (found || !restart)) break;
    }
    return found ? Outcome::found : Outcome::not_found;
}

template <bool Fold>
SearchStatus search(const Program& prog, const uint8_t* t, uint32_t* start, uint32_t* end, MatchWork& w) {
    uint32_t from = 0;
    if (w.engine != MatchEngine::breadth_only) {
        Outcome o = backtrack_search<Fold>(prog, t, &from, end, w);
        if (o == Outcome::found) {
            *start = from;
            return SearchStatus::found;
        }
        if (o == Outcome::not_found) return SearchStatus::not_found;
        if (o == Outcome::interrupted) return SearchStatus::interrupted;
        if (w.engine == MatchEngine::backtrack_only) return SearchStatus::no_memory;  // the stack ran out
    }
    if (prog.state_count == 0) return SearchStatus::too_large;
    w.last_breadth = true;
    BreadthFirst b(prog, t, w);
    switch (b.run<Fold>(from, start, end)) {
    case Outcome::found: return SearchStatus::found;
    case Outcome::interrupted: return SearchStatus::interrupted;
    default: return SearchStatus::not_found;
    }
}

// ------------------------------------------------------------ sets of states

}  // namespace

// A set is the sorted list of the words, taking a character, that the
// breadth-first run would carry into a position, before the states a new
// start there adds.
struct DfaCache {
    static constexpr int32_t kUnknown = -1;
    static constexpr int32_t kMatch = -2;
    static constexpr int32_t kNoMatch = -3;
    // About 1 KB a set and 40 bytes a pair entry: a few MB at most.
    static constexpr std::size_t kSetsMax = 1024;
    static constexpr std::size_t kPairsMax = std::size_t(1) << 16;

    struct Set {
        std::vector<uint32_t> pcs;
        int32_t next[256];  // by single-byte code
        int32_t at_end = kUnknown;
    };
    const Program* prog = nullptr;
    const uint16_t* words = nullptr;  // with prog: a new program at the same place is new
    std::vector<Set> sets;
    std::unordered_map<std::string, int32_t> ids;
    std::unordered_map<uint64_t, int32_t> pairs;  // (set, double-byte code)
    std::vector<uint32_t> scratch;

    void clear() {
        sets.clear();
        ids.clear();
        pairs.clear();
    }
    int32_t intern(std::vector<uint32_t>& pcs) {
        std::string key(reinterpret_cast<const char*>(pcs.data()), pcs.size() * sizeof(uint32_t));
        auto it = ids.find(key);
        if (it != ids.end()) return it->second;
        Set s;
        s.pcs = pcs;
        for (int32_t& n : s.next) n = kUnknown;
        sets.push_back(std::move(s));
        const auto id = static_cast<int32_t>(sets.size() - 1);
        ids.emplace(std::move(key), id);
        return id;
    }
};

DfaCache* dfa_create() { return new (std::nothrow) DfaCache; }
void dfa_free(DfaCache* dfa) { delete dfa; }

namespace {

class SetRunner {
public:
    SetRunner(const Program& prog, MatchWork& w, DfaCache& d) : prog_(prog), w_(prog.words), work_(w), d_(d) {}

    // Where set `from` leads on the character code (its fold and whether it
    // is a voicing mark decide), or on the end of the text (end true).
    template <bool Fold>
    int32_t step(int32_t from, uint16_t code, bool end);

private:
    const Program& prog_;
    const uint16_t* w_;
    MatchWork& work_;
    DfaCache& d_;
};

template <bool Fold>
int32_t SetRunner::step(int32_t from, uint16_t code, bool end) {
    // The closure of the set and of a new start, as BreadthFirst::add makes
    // it; the order does not matter when only a match at all is asked.
    if (++work_.gen == 0) {
        std::memset(work_.seen, 0, work_.seen_cap * sizeof(uint32_t));
        work_.gen = 1;
    }
    const uint32_t gen = work_.gen;
    MatchState* todo = work_.todo;
    std::size_t top = 0;
    const std::vector<uint32_t>& pcs = d_.sets[static_cast<std::size_t>(from)].pcs;
    std::vector<uint32_t>& next = d_.scratch;
    next.clear();
    if (!prog_.anchored) todo[top++] = {0, 0};
    for (std::size_t i = pcs.size(); i-- > 0;) todo[top++] = {pcs[i], 0};
    const uint16_t ch = fold<Fold>(code);
    const bool mark = is_voicing_mark(code);
    bool matched = false;
    while (top) {
        const MatchState s = todo[--top];
        const uint32_t pc = s.pc;
        uint32_t c = s.c;
        const uint16_t word = w_[pc];
        const bool takes = takes_character(word);
        if (takes) c = 0;
        const uint32_t id = prog_.state_base[pc] + c;
        if (id >= prog_.state_count || work_.seen[id] == gen) continue;
        work_.seen[id] = gen;
        ++work_.steps;
        if (takes) {
            if (word == kWordEnd) {
                matched = true;
                break;
            }
            if (end) continue;
            if (is_literal_word(word) || word == kWordEscape) {
                const uint16_t lit = word == kWordEscape ? w_[pc + 1] : word;
                if (mark && !is_voicing_mark(lit)) {
                    next.push_back(pc);
                } else if (fold<Fold>(lit) == ch) {
                    next.push_back(pc + (word == kWordEscape ? 2 : 1));
                }
            } else if (word == kWordAny) {
                next.push_back(pc + 1);
            } else if (class_takes<Fold>(w_, static_cast<int>(pc), ch)) {
                next.push_back(static_cast<uint32_t>(offset_target(w_, static_cast<int>(pc) + 1)));
            }
            continue;
        }
        push_epsilon(w_, word, pc, c, end, todo, top);
    }
    if (matched) return DfaCache::kMatch;
    if (end) return DfaCache::kNoMatch;
    std::sort(next.begin(), next.end());
    next.erase(std::unique(next.begin(), next.end()), next.end());
    if (prog_.anchored && next.empty()) return DfaCache::kNoMatch;  // nothing left to start
    return d_.intern(next);
}

template <bool Fold>
SearchStatus contains(const Program& prog, const uint8_t* t, uint32_t from, MatchWork& w, DfaCache& d) {
    if (d.prog != &prog || d.words != prog.words) {
        d.clear();
        d.prog = &prog;
        d.words = prog.words;
    }
    SetRunner r(prog, w, d);
    std::vector<uint32_t> start;
    if (prog.anchored) start.push_back(1);
    if (d.sets.empty()) d.intern(start);
    int32_t s = 0;
    if (prog.anchored) s = d.intern(start);
    uint32_t p = from;
    for (;;) {
        if (w.poll && w.steps >= w.next_poll) {
            w.next_poll = w.steps + w.poll_every;
            if (w.poll()) return SearchStatus::interrupted;
        }
        if (d.sets.size() > DfaCache::kSetsMax || d.pairs.size() > DfaCache::kPairsMax) {
            // Full: start again from the set in hand.
            std::vector<uint32_t> keep = d.sets[static_cast<std::size_t>(s)].pcs;
            d.clear();
            d.intern(start);
            s = d.intern(keep);
        }
        ++w.steps;
        uint16_t code;
        const int n = text_char_at(t, p, &code);
        int32_t to;
        DfaCache::Set& set = d.sets[static_cast<std::size_t>(s)];
        if (n == 0) {
            int32_t at_end = set.at_end;
            if (at_end == DfaCache::kUnknown) {
                at_end = r.step<Fold>(s, 0, true);
                d.sets[static_cast<std::size_t>(s)].at_end = at_end;
            }
            return at_end == DfaCache::kMatch ? SearchStatus::found : SearchStatus::not_found;
        }
        if (n == 1) {
            to = set.next[code];
            if (to == DfaCache::kUnknown) {
                to = r.step<Fold>(s, code, false);
                d.sets[static_cast<std::size_t>(s)].next[code] = to;
            }
        } else {
            const uint64_t key = (uint64_t(uint32_t(s)) << 16) | code;
            auto it = d.pairs.find(key);
            if (it != d.pairs.end()) {
                to = it->second;
            } else {
                to = r.step<Fold>(s, code, false);
                d.pairs.emplace(key, to);
            }
        }
        if (to == DfaCache::kMatch) return SearchStatus::found;
        if (to == DfaCache::kNoMatch) return SearchStatus::not_found;
        s = to;
        p += static_cast<uint32_t>(n);
    }
}

template <typename T>
bool ensure(T** block, std::size_t* cap, std::size_t want) {
    if (*cap >= want) return true;
    auto* b = static_cast<T*>(far_alloc(want * sizeof(T)));
    if (!b) return false;
    far_free(*block);
    *block = b;
    *cap = want;
    return true;
}

}  // namespace

bool match_work_prepare(MatchWork* w, const Program& prog, SearchStatus* why) {
    if (why) *why = SearchStatus::found;
    if (!ensure(&w->stack, &w->stack_cap, kStackCap)) {
        if (why) *why = SearchStatus::no_memory;
        return false;
    }
    if (prog.state_count == 0) {
        if (why) *why = SearchStatus::too_large;
        return false;
    }
    // A list holds at most one thread per word; the closure's stack at most
    // two entries per state met, and the first.
    const std::size_t words = static_cast<std::size_t>(prog.length);
    bool ok = true;
    if (w->list_cap < words) {
        auto* a = static_cast<MatchThread*>(far_alloc(words * sizeof(MatchThread)));
        auto* b = static_cast<MatchThread*>(far_alloc(words * sizeof(MatchThread)));
        ok = a && b;
        if (ok) {
            far_free(w->lists[0]);
            far_free(w->lists[1]);
            w->lists[0] = a;
            w->lists[1] = b;
            w->list_cap = words;
        } else {
            far_free(a);
            far_free(b);
        }
    }
    ok = ok && ensure(&w->todo, &w->todo_cap, 2 * std::size_t(prog.state_count) + 2);
    if (ok && w->seen_cap < prog.state_count) {
        far_free(w->seen);
        w->seen = static_cast<uint32_t*>(far_calloc(prog.state_count * sizeof(uint32_t)));
        w->seen_cap = w->seen ? prog.state_count : 0;
        w->gen = 0;
        ok = w->seen != nullptr;
    }
    if (!ok && why) *why = SearchStatus::no_memory;
    return ok;
}

void match_work_free(MatchWork* w) {
    far_free(w->stack);
    far_free(w->seen);
    far_free(w->lists[0]);
    far_free(w->lists[1]);
    far_free(w->todo);
    MatchWork fresh;
    fresh.engine = w->engine;
    fresh.poll = w->poll;
    fresh.poll_every = w->poll_every;
    fresh.steps = w->steps;
    fresh.next_poll = w->next_poll;
    *w = fresh;
}

SearchStatus program_contains(const Program& prog, const char* text, MatchWork* w, DfaCache* dfa) {
    auto* t = reinterpret_cast<const uint8_t*>(text);
    const uint64_t before = w->steps;
    w->last_breadth = false;
    uint32_t from = 0, end = 0;
    SearchStatus s = SearchStatus::not_found;
    bool done = false;
    // Backtracking first, when a literal begins every match (its start scan
    // is quicker than any lookup) or when there is nothing else.
    const bool backtrack_first = prog.has_start_set || !dfa || prog.state_count == 0;
    if (backtrack_first && w->engine != MatchEngine::sets_only && w->engine != MatchEngine::breadth_only) {
        const Outcome o = prog.folded ? backtrack_search<true>(prog, t, &from, &end, *w)
                                      : backtrack_search<false>(prog, t, &from, &end, *w);
        done = o != Outcome::switch_over;
        s = o == Outcome::found ? SearchStatus::found
            : o == Outcome::interrupted ? SearchStatus::interrupted
                                        : SearchStatus::not_found;
        if (!done && w->engine == MatchEngine::backtrack_only) {
            done = true;
            s = SearchStatus::no_memory;
        }
    }
    if (!done) {
        if (prog.state_count == 0) {
            s = SearchStatus::too_large;
        } else if (!dfa || w->engine == MatchEngine::breadth_only) {
            uint32_t st = 0;
            s = program_search(prog, text, &st, &end, w);
        } else {
            w->last_breadth = true;
            s = prog.folded ? contains<true>(prog, t, from, *w, *dfa) : contains<false>(prog, t, from, *w, *dfa);
        }
    }
    w->last_steps = w->steps - before;
    return s;
}

SearchStatus program_search(const Program& prog, const char* text, uint32_t* start, uint32_t* end, MatchWork* w) {
    auto* t = reinterpret_cast<const uint8_t*>(text);
    const uint64_t before = w->steps;
    w->last_breadth = false;
    SearchStatus s = prog.folded ? search<true>(prog, t, start, end, *w) : search<false>(prog, t, start, end, *w);
    w->last_steps = w->steps - before;
    return s;
}

}  // namespace rova
