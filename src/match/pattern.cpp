// pattern_find and pattern_match: the program cache in front of the compiler
// and the interpreter.
#include "match/pattern.h"

#include <cstring>
#include <new>

#include "match/compiler.h"
#include "match/program.h"
#include "match/fold.h"
#include "match/interpreter.h"
#include "platform/heap.h"

namespace rova {

// Turns a pattern string into a search by looking up or compiling its program, sizing the work
// memory for it, then running the interpreter and reporting why a search failed. The pattern_find,
// pattern_match and pattern_contains calls share one cache, one work record and one status, so
// they must not run at the same time on different threads. A PatternSearcher bypasses all three
// and owns its program, work record and sets, which is what lets several of them search side by
// side.
uint32_t last_match_length = 0;

namespace {

// The text search alternates between a few patterns (AND and OR searches),
// and the reader tries up to ten forum opening patterns on every line.
constexpr int kCacheSize = 16;

// One slot of the cache, keyed by pattern text together with folded, since the flag goes into the
// compilation. A null pattern marks the slot as empty, whatever the other fields hold.
struct CacheEntry {
    char* pattern = nullptr;  // far heap
    bool folded = false;
    CompileStatus status = CompileStatus::ok;
    Program prog;
    DfaCache* dfa = nullptr;  // made on first use by pattern_contains
    // Value of g_clock at the last use; live entries have at least 1, so an empty slot, at 0, is
    // always chosen before any of them.
    uint64_t used = 0;
};

CacheEntry g_cache[kCacheSize];
uint64_t g_clock = 0;
PatternStatus g_status = PatternStatus::ok;
MatchWork g_work;  // pattern_find's and pattern_match's

// The final assignment nulls the pointers just freed and sets used back to 0, so the slot can be
// cleared again or refilled.
void clear_entry(CacheEntry& e) {
    far_free(e.pattern);
    program_free(&e.prog);
    dfa_free(e.dfa);
    e = CacheEntry{};
}

// The cached entry for (pattern, folded), compiling it when needed; nullptr
// when even the entry cannot be made.
CacheEntry* g_last = nullptr;

// The returned entry stays valid only until a later call reuses its slot or pattern_release
// empties it.
CacheEntry* cached(const char* pattern, bool folded) {
    // Repeated searches for one pattern skip the scan. The test of g_last->pattern matters because
    // the slot may have been emptied since g_last was set.
    if (g_last && g_last->pattern && g_last->folded == folded && std::strcmp(g_last->pattern, pattern) == 0) {
        g_last->used = ++g_clock;
        return g_last;
    }
    CacheEntry* victim = &g_cache[0];
    for (CacheEntry& e : g_cache) {
        if (e.pattern && e.folded == folded && std::strcmp(e.pattern, pattern) == 0) {
            e.used = ++g_clock;
            g_last = &e;
            return &e;
        }
        // Keeps the least recently used slot: with all 16 filled, a seventeenth pattern replaces
        // the one with the smallest used.
        if (e.used < victim->used) victim = &e;
    }
    clear_entry(*victim);
    victim->status = pattern_compile(pattern, folded, &victim->prog);
    // The slot still has a null pattern and used 0, so it counts as empty and the next miss can
    // take it. A too_long result goes on to be stored, so that pattern is not compiled again on
    // each call.
    if (victim->status == CompileStatus::no_memory) return nullptr;  // try again next time
    victim->pattern = far_strdup(pattern);
    if (!victim->pattern) {
        clear_entry(*victim);
        return nullptr;
    }
    victim->folded = folded;
    victim->used = ++g_clock;
    g_last = victim;
    return victim;
}

// Counts the characters in bytes [from, to); from must lie on a character boundary. A width of 0
// has to end the loop, as from would no longer advance.
uint32_t count_chars(const uint8_t* t, uint32_t from, uint32_t to) {
    uint32_t n = 0;
    uint16_t code;
    while (from < to) {
        int w = text_char_at(t, from, &code);
        if (w == 0) break;
        from += w;
        ++n;
    }
    return n;
}

}  // namespace

namespace {

// Both found and not_found give ok: the status tells only whether the search ran to its end, not
// whether it matched.
PatternStatus status_of(SearchStatus s) {
    switch (s) {
    case SearchStatus::too_large: return PatternStatus::too_long;
    case SearchStatus::no_memory: return PatternStatus::no_memory;
    case SearchStatus::interrupted: return PatternStatus::interrupted;
    default: return PatternStatus::ok;
    }
}

// The compiled pattern with the work areas made ready for it, or nullptr
// after setting g_status.
CacheEntry* ready(const char* pattern, bool folded) {
    CacheEntry* e = cached(pattern, folded);
    if (!e) {
        g_status = PatternStatus::no_memory;
        return nullptr;
    }
    if (e->status == CompileStatus::too_long) {
        g_status = PatternStatus::too_long;
        return nullptr;
    }
    SearchStatus why;
    // Needed on every call, even for a cached program, because g_work is shared and may last have
    // been sized for a smaller one.
    if (!match_work_prepare(&g_work, e->prog, &why)) {
        g_status = status_of(why);
        return nullptr;
    }
    return e;
}

// The match in bytes: [*start, *end).
bool match_bytes(const char* text, const char* pattern, bool folded, uint32_t* start, uint32_t* end) {
    g_status = PatternStatus::ok;
    CacheEntry* e = ready(pattern, folded);
    if (!e) return false;
    SearchStatus s = program_search(e->prog, text, start, end, &g_work);
    g_status = status_of(s);
    return s == SearchStatus::found;
}

}  // namespace

bool pattern_contains(const char* text, const char* pattern) {
    g_status = PatternStatus::ok;
    if (!fold_table && !build_fold_table()) {
        g_status = PatternStatus::no_memory;
        return false;
    }
    CacheEntry* e = ready(pattern, true);
    if (!e) return false;
    if (!e->dfa) e->dfa = dfa_create();  // without it, breadth-first
    SearchStatus s = program_contains(e->prog, text, &g_work, e->dfa);
    g_status = status_of(s);
    return s == SearchStatus::found;
}

// Only whether table is null is used here, to choose folded or exact compilation. For a match on
// the double-byte character after one single-byte letter, start is 1 and end is 3, giving
// char_offset 1, byte_length 2 and char_length 1.
int pattern_match(MatchResult* result, const char* text, const char* pattern, const uint16_t* table) {
    uint32_t start = 0, end = 0;
    if (!match_bytes(text, pattern, table != nullptr, &start, &end)) return 0;
    auto* t = reinterpret_cast<const uint8_t*>(text);
    result->byte_offset = start;
    result->byte_length = end - start;
    result->char_offset = count_chars(t, 0, start);
    result->char_length = count_chars(t, start, end);
    return 1;
}

const char* pattern_find(const char* text, const char* pattern) {
    if (!fold_table && !build_fold_table()) {
        g_status = PatternStatus::no_memory;
        return nullptr;
    }
    uint32_t start = 0, end = 0;
    if (!match_bytes(text, pattern, true, &start, &end)) return nullptr;
    last_match_length = end - start;
    return text + start;
}

PatternStatus pattern_last_status() { return g_status; }

std::string pattern_dump(const char* pattern) {
    if (!build_fold_table()) return "";
    Program prog;
    std::string out;
    if (pattern_compile(pattern, true, &prog) == CompileStatus::ok) out = program_dump(prog);
    program_free(&prog);
    return out;
}

void pattern_release() {
    for (CacheEntry& e : g_cache) clear_entry(e);
    g_last = nullptr;
    match_work_free(&g_work);
}

void pattern_set_poll(bool (*poll)(), uint64_t every) {
    g_work.poll = poll;
    g_work.poll_every = every ? every : 1;
    // Counts from the work already done: with steps at 5000 and every at 1000, the next poll is
    // due at 6000.
    g_work.next_poll = g_work.steps + g_work.poll_every;
}

uint64_t pattern_work_done() { return g_work.steps; }
bool pattern_last_breadth_first() { return g_work.last_breadth; }

void pattern_set_engine(int engine) {
    g_work.engine = engine == 1   ? MatchEngine::backtrack_only
                    : engine == 2 ? MatchEngine::breadth_only
                    : engine == 3 ? MatchEngine::sets_only
                                  : MatchEngine::automatic;
}

// Closes s first, so s must be either default-initialised or left by an earlier open or close. The
// outcome is only returned; g_status is not touched.
PatternStatus pattern_searcher_open(PatternSearcher* s, const char* pattern, bool folded) {
    pattern_searcher_close(s);
    if (folded && !fold_table && !build_fold_table()) return PatternStatus::no_memory;
    auto* prog = new (std::nothrow) Program;
    auto* work = new (std::nothrow) MatchWork;
    if (!prog || !work) {
        delete prog;
        delete work;
        return PatternStatus::no_memory;
    }
    // Handed to s before compiling, so that the close on failure below frees them.
    s->prog = prog;
    s->work = work;
    s->dfa = dfa_create();
    CompileStatus c = pattern_compile(pattern, folded, prog);
    PatternStatus st = c == CompileStatus::ok ? PatternStatus::ok
                       : c == CompileStatus::too_long ? PatternStatus::too_long
                                                      : PatternStatus::no_memory;
    SearchStatus why;
    if (st == PatternStatus::ok && !match_work_prepare(work, *prog, &why)) st = status_of(why);
    if (st != PatternStatus::ok) pattern_searcher_close(s);
    return st;
}

void pattern_searcher_close(PatternSearcher* s) {
    if (s->prog) program_free(s->prog);
    if (s->work) match_work_free(s->work);
    delete s->prog;
    delete s->work;
    dfa_free(s->dfa);
    *s = PatternSearcher{};
}

// s must have been opened with status ok, as prog is dereferenced unchecked. Every outcome other
// than found comes back as false.
bool pattern_searcher_find(PatternSearcher* s, const char* text, uint32_t* start, uint32_t* end) {
    return program_search(*s->prog, text, start, end, s->work) == SearchStatus::found;
}

bool pattern_searcher_contains(PatternSearcher* s, const char* text) {
    return program_contains(*s->prog, text, s->work, s->dfa) == SearchStatus::found;
}

bool pattern_searcher_first_bytes(const PatternSearcher* s, FirstBytes* out) {
    const Program& p = *s->prog;
    static_assert(sizeof out->single == Program::kFirstMax);
    // A negative count means the program has no such list, and *out is then left as it was.
    // Otherwise the arrays are copied whole, and only the first singles or pairs elements count.
    if (p.first_singles < 0) return false;
    out->singles = p.first_singles;
    out->pairs = p.first_pairs;
    std::memcpy(out->single, p.first_single, sizeof out->single);
    std::memcpy(out->lead, p.first_lead, sizeof out->lead);
    std::memcpy(out->trail, p.first_trail, sizeof out->trail);
    return true;
}

}  // namespace rova
