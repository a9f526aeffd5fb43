// rova --grep [--jobs=N] PATTERN LOG...
//
// The pattern comes from the shell in UTF-8 and is searched in Shift-JIS,
// exactly as the search commands search: the same matcher, the same folding.
// A line here is a line everywhere else in the program, as the log access
// layer delivers it: NUL, CR and 1Ah dropped, a final Ctrl-Z not part of the
// log, lines ended by LF, at most the first 4 GB of a file. A line is matched
// whole, however long it is. Output: file:line:text in UTF-8. Exit 0 when a
// line was found, 1 when none was, 2 on an error (even when lines were
// found), like grep.
//
// Several logs are searched by a pool of worker threads, one log at a time
// each (--jobs=N or ROVA_GREP_JOBS, by default one per core). The output is
// the same, byte for byte, as that of one worker: each log's lines go out in
// file order, its message (a log that cannot be opened) at its place. A
// worker keeps only a bounded part of its log's output until the logs before
// it have been written, so memory does not grow with the size of the logs.
//
// Each worker has its own compiled pattern and its own file and buffers;
// everything that uses the far heap or fills a table (compiling, the UTF-8
// of the double-byte characters) happens on the main thread before the
// workers start.
#include "driver/grep.h"

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "driver/long_options.h"
#include "match/fold.h"
#include "match/pattern.h"
#include "platform/encoding.h"
#include "platform/env.h"
#include "platform/files.h"
#include "platform/sjis.h"
#include "platform/std_output.h"
#include "platform/text.h"
#include "platform/text_codec.h"
#include "reader/log_file.h"

namespace rova {

namespace {

constexpr std::size_t kBlockSize = std::size_t(1) << 18;  // bytes read at a time
constexpr std::size_t kChunkSize = std::size_t(1) << 16;  // output handed on at a time
constexpr std::size_t kHeldMax = std::size_t(8) << 20;    // output held for logs ahead, in all
constexpr int kJobsMax = 64;

// The pattern in Shift-JIS, or false when some character has no Shift-JIS
// form (leaving it out would search for something else than was asked).
bool pattern_to_sjis(const char* utf8, std::string* out) {
    std::string_view s(utf8);
    out->clear();
    std::size_t i = 0;
    while (i < s.size()) {
        auto c = static_cast<uint8_t>(s[i]);
        std::size_t len = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 1;
        if (i + len > s.size()) len = s.size() - i;
        std::string one = utf8_to_sjis(s.substr(i, len));
        if (one.empty()) return false;
        *out += one;
        i += len;
    }
    return true;
}

// ------------------------------------------------------------ lines

inline bool dropped(uint8_t c) { return c == 0x00 || c == 0x0D || c == 0x1A; }


// Removes NUL, CR and 1Ah from p[0..n) in place; the new length. Most
// lines hold only the CR of their CR LF end.
std::size_t drop_bytes(char* p, std::size_t n) {
    if (n && p[n - 1] == '\r') {
        const std::size_t i = first_dropped_byte(p, n - 1);
        if (i == n - 1) return n - 1;
    }
    std::size_t i = first_dropped_byte(p, n);
    std::size_t d = i;
    for (; i < n; ++i) {
        const char c = p[i];
        p[d] = c;
        d += !dropped(static_cast<uint8_t>(c));
    }
    return d;
}

// The lines that cannot match, passed over a block at a time: when every
// match holds one of a few byte sequences (the forms of the pattern's first
// character), only the lines where one of them occurs are searched, and the
// others are only counted. A line with a NUL, a 1Ah or a CR that does not
// end it is always searched: dropping such a byte joins the bytes around it.
class BlockFilter {
public:
    void set(const FirstBytes& f) {
        on_ = true;
        singles_ = 0;
        for (int k = 0; k < f.singles; ++k) single_[singles_++] = f.single[k];
        single_[singles_++] = 0x00;
        single_[singles_++] = 0x1A;
        pairs_ = f.pairs;
        std::memcpy(lead_, f.lead, sizeof lead_);
        std::memcpy(trail_, f.trail, sizeof trail_);
    }
    bool on() const { return on_; }

    // The offset of the first byte in p[0..n) where a sequence (or a byte
    // that changes its line) starts, or n. p[0] starts a character; p[n]
    // must be readable.
    std::size_t next(const uint8_t* p, std::size_t n) const {
        std::size_t i = 0;
#if defined(__SSE2__)
        __m128i s[kSingles], l[16], r[16];
        for (int k = 0; k < singles_; ++k) s[k] = _mm_set1_epi8(static_cast<char>(single_[k]));
        for (int k = 0; k < pairs_; ++k) {
            l[k] = _mm_set1_epi8(static_cast<char>(lead_[k]));
            r[k] = _mm_set1_epi8(static_cast<char>(trail_[k]));
        }
        const __m128i cr = _mm_set1_epi8(0x0D), lf = _mm_set1_epi8(0x0A);
        for (; i + 16 <= n; i += 16) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
            const __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i + 1));
            __m128i m = _mm_andnot_si128(_mm_cmpeq_epi8(w, lf), _mm_cmpeq_epi8(v, cr));
            for (int k = 0; k < singles_; ++k) m = _mm_or_si128(m, _mm_cmpeq_epi8(v, s[k]));
            for (int k = 0; k < pairs_; ++k)
                m = _mm_or_si128(m, _mm_and_si128(_mm_cmpeq_epi8(v, l[k]), _mm_cmpeq_epi8(w, r[k])));
            for (unsigned bits = static_cast<unsigned>(_mm_movemask_epi8(m)); bits; bits &= bits - 1) {
                const std::size_t at = i + static_cast<std::size_t>(__builtin_ctz(bits));
                if (starts_char(p, at)) return at;
            }
        }
#endif
        for (; i < n; ++i) {
            const uint8_t b = p[i];
            bool hit = b == 0x0D && p[i + 1] != 0x0A;
            for (int k = 0; k < singles_ && !hit; ++k) hit = b == single_[k];
            for (int k = 0; k < pairs_ && !hit; ++k) hit = b == lead_[k] && p[i + 1] == trail_[k];
            if (hit && starts_char(p, i)) return i;
        }
        return n;
    }

private:
    static constexpr int kSingles = 18;

    // Whether p[at] starts a character: the byte after one that cannot be
    // a lead byte starts one, and the lead bytes after it pair up from
    // there. A byte that changes its line (NUL, 1Ah, CR) counts wherever
    // it is.
    static bool starts_char(const uint8_t* p, std::size_t at) {
        const uint8_t b = p[at];
        if (b == 0x00 || b == 0x1A || b == 0x0D) return true;
        std::size_t k = 0;
        while (k < at && sjis_is_lead(p[at - 1 - k])) ++k;
        return k % 2 == 0;
    }

    bool on_ = false;
    int singles_ = 0, pairs_ = 0;
    uint8_t single_[kSingles] = {};
    uint8_t lead_[16] = {}, trail_[16] = {};
};

// The number of LF bytes in p[0..n).
std::size_t count_lf(const char* p, std::size_t n) {
    std::size_t count = 0, i = 0;
#if defined(__SSE2__)
    const __m128i lf = _mm_set1_epi8(0x0A), zero = _mm_setzero_si128();
    while (i + 16 <= n) {
        // Up to 255 vectors counted in bytes (an equal byte is -1), then summed.
        __m128i acc = zero;
        for (int k = 0; k < 255 && i + 16 <= n; ++k, i += 16) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
            acc = _mm_sub_epi8(acc, _mm_cmpeq_epi8(v, lf));
        }
        const __m128i sum = _mm_sad_epu8(acc, zero);
        count += static_cast<std::size_t>(_mm_cvtsi128_si32(sum)) + static_cast<std::size_t>(_mm_extract_epi16(sum, 4));
    }
#endif
    for (; i < n; ++i) count += p[i] == '\n';
    return count;
}

// The lines of one log, read in large blocks. A line that lies within a
// block is given in place; one that runs over a block's end is gathered.
class LineReader {
public:
    LineReader() : block_(kBlockSize + 1) {}

    bool open(const char* name) {
        file_.close();
        FileStatus st;
        if (dos_stat(name, &st) && st.is_dir) return false;
        if (!file_.open(name, FileMode::read_binary)) return false;
        int64_t size = file_.size();
        if (size < 0) return false;
        if (size > 0) {
            uint8_t last = 0;
            if (file_.seek(size - 1) && file_.read(&last, 1) == 1 && last == 0x1A) --size;
        }
        if (size > 0xFFFFFFFELL) size = 0xFFFFFFFELL;  // positions are 32-bit
        left_ = static_cast<uint64_t>(size);
        pos_ = end_ = 0;
        long_.clear();
        gathering_ = false;
        line_no_ = 0;
        return file_.seek(0);
    }
    void close() { file_.close(); }
    void set_filter(const FirstBytes& f) { filter_.set(f); }
    // A log converted line by line is searched whole: the filter knows
    // only the Shift-JIS forms of the pattern.
    void use_filter(bool on) { filter_off_ = !on; }

    // The next line that may match, without its LF, zero-terminated (the
    // text may be changed by the caller), and its length; false at the end.
    // line_no() is its number.
    bool next(char** line, std::size_t* len) {
        hint_ = 0;
        for (;;) {
            std::size_t hint = 0;
            char* p = block_.data() + pos_;
            std::size_t avail = end_ - pos_;
            if (filter_.on() && !filter_off_ && !gathering_ && avail) {
                // The whole lines left in the block: those without a
                // sequence are counted and passed over.
                if (const void* last = memrchr(p, '\n', avail)) {
                    const std::size_t whole = static_cast<std::size_t>(static_cast<const char*>(last) - p) + 1;
                    const std::size_t c = filter_.next(reinterpret_cast<const uint8_t*>(p), whole);
                    std::size_t skip = whole;
                    if (c < whole) {
                        const void* before = c ? memrchr(p, '\n', c) : nullptr;
                        skip = before ? static_cast<std::size_t>(static_cast<const char*>(before) - p) + 1 : 0;
                        // No match starts before the sequence's character:
                        // the search of this line may start there.
                        if (!dropped(static_cast<uint8_t>(p[c]))) hint = c - skip;
                    }
                    line_no_ += count_lf(p, skip);
                    pos_ += skip;
                    p += skip;
                    avail -= skip;
                    if (avail == 0) continue;
                }
            }
            if (void* lf = std::memchr(p, '\n', avail)) {
                ++line_no_;
                const std::size_t raw = static_cast<std::size_t>(static_cast<char*>(lf) - p);
                pos_ += raw + 1;
                std::size_t n = drop_bytes(p, raw);
                if (long_.empty() && !gathering_) {
                    p[n] = 0;
                    *line = p;
                    *len = n;
                    hint_ = hint < n ? hint : 0;
                    return true;
                }
                long_.append(p, n);
                gathering_ = false;
                *line = long_.data();
                *len = long_.size();
                return true;
            }
            if (avail) {
                long_.append(p, drop_bytes(p, avail));
                gathering_ = true;
            }
            if (!fill()) {
                gathering_ = false;
                if (long_.empty()) return false;  // nothing but dropped bytes: no line
                ++line_no_;
                *line = long_.data();
                *len = long_.size();
                return true;
            }
        }
    }

    // Called after each line: a gathered line is forgotten.
    void done_with_line() {
        if (!gathering_) long_.clear();
    }
    unsigned long line_no() const { return line_no_; }
    // Where in the line the search may start to tell whether it matches
    // (no match can start before it); 0 when not known.
    std::size_t hint() const { return hint_; }

private:
    bool fill() {
        pos_ = end_ = 0;
        if (left_ == 0) return false;
        const std::size_t want = static_cast<std::size_t>(std::min<uint64_t>(left_, kBlockSize));
        const std::size_t got = file_.read(block_.data(), want);
        if (got == 0) {
            left_ = 0;  // the file shrank: its end
            return false;
        }
        left_ -= got;
        end_ = got;
        return true;
    }

    DosFile file_;
    std::vector<char> block_;  // one byte more, for the terminator
    std::size_t pos_ = 0, end_ = 0;
    uint64_t left_ = 0;
    std::string long_;
    bool gathering_ = false;
    unsigned long line_no_ = 0;
    std::size_t hint_ = 0;
    BlockFilter filter_;
    bool filter_off_ = false;
};

// ------------------------------------------------------------ output

// The UTF-8 of each double-byte character, taken from the platform's table.
struct PairUtf8 {
    char text[16];
    uint8_t len;  // of text
    bool known;   // looked up already (zero at start: the table costs nothing before --grep)
};
PairUtf8 g_pairs[256 * 256];

PairUtf8& pair_utf8(uint8_t lead, uint8_t trail) {
    PairUtf8& e = g_pairs[(lead << 8) | trail];
    if (!e.known) {
        const char* t = sjis_pair_text(lead, trail).utf8;
        std::size_t n = std::min(std::strlen(t), sizeof e.text);
        std::memcpy(e.text, t, n);
        e.len = static_cast<uint8_t>(n);
        e.known = true;
    }
    return e;
}

// Workers only read the table: it is filled whole before they start.
void fill_pairs() {
    for (int lead = 0x81; lead <= 0xFC; ++lead) {
        if (!sjis_is_lead(static_cast<uint8_t>(lead))) continue;
        for (int trail = 0x40; trail <= 0xFC; ++trail)
            if (sjis_is_trail(static_cast<uint8_t>(trail))) pair_utf8(static_cast<uint8_t>(lead), static_cast<uint8_t>(trail));
    }
    for (int b = 0; b < 256; ++b) sjis_byte_text(static_cast<uint8_t>(b));
}

// Appends the line in UTF-8, exactly as sjis_to_utf8 converts it.
void put_utf8(std::string& out, const char* sjis, std::size_t n) {
    const std::size_t at = out.size();
    out.resize(at + n * 8 + 16);  // room for the longest result, each piece copied whole
    char* w = out.data() + at;
    for (std::size_t i = 0; i < n; ++i) {
        auto c = static_cast<uint8_t>(sjis[i]);
        if (c < 0x80) {
            *w++ = static_cast<char>(c);
        } else if (sjis_is_lead(c) && i + 1 < n && sjis_is_trail(static_cast<uint8_t>(sjis[i + 1]))) {
            const PairUtf8& p = pair_utf8(c, static_cast<uint8_t>(sjis[++i]));
            std::memcpy(w, p.text, sizeof p.text);
            w += p.len;
        } else {
            const char* t = sjis_byte_text(c).utf8;
            const std::size_t k = std::strlen(t);
            std::memcpy(w, t, k);
            w += k;
        }
    }
    out.resize(static_cast<std::size_t>(w - out.data()));
}

// ------------------------------------------------------------ one log

enum class FileResult { ok, cannot_open };

// Where the output of one log goes, a chunk at a time.
class ChunkSink {
public:
    virtual ~ChunkSink() = default;
    virtual void take(std::string&& chunk) = 0;
};

struct Worker {
    PatternSearcher searcher;
    LineReader reader;
};

FileResult grep_file(Worker& wk, const char* name, ChunkSink& sink, bool* found) {
    // The encoding as the loader takes it (reader/log_file.h).
    TextEncoding enc = TextEncoding::sjis;
    bool crlf = true;
    if (!log_detect_file(name, &enc, &crlf) || !wk.reader.open(name)) return FileResult::cannot_open;
    const bool converted = enc != TextEncoding::sjis;
    wk.reader.use_filter(!converted);
    std::string chunk;
    chunk.reserve(kChunkSize + 4096);
    std::string sjis;
    const std::size_t name_len = std::strlen(name);
    char* line;
    std::size_t len;
    while (wk.reader.next(&line, &len)) {
        const char* text = line + wk.reader.hint();
        if (converted) {
            sjis.clear();
            log_line_to_sjis(enc, std::string_view(line, len), &sjis);
            text = sjis.c_str();
        }
        if (pattern_searcher_contains(&wk.searcher, text)) {
            *found = true;
            char number[32];
            const int n = std::snprintf(number, sizeof number, ":%lu:", wk.reader.line_no());
            chunk.append(name, name_len);
            chunk.append(number, static_cast<std::size_t>(n));
            // A UTF-8 log's own bytes are the line, with every character
            // CP932 lacks.
            if (enc == TextEncoding::utf8)
                chunk.append(line, len);
            else if (converted)
                put_utf8(chunk, sjis.data(), sjis.size());
            else
                put_utf8(chunk, line, len);
            chunk.push_back('\n');
            if (chunk.size() >= kChunkSize) {
                sink.take(std::move(chunk));
                chunk = std::string();
                chunk.reserve(kChunkSize + 4096);
            }
        }
        wk.reader.done_with_line();
    }
    wk.reader.close();
    if (!chunk.empty()) sink.take(std::move(chunk));
    return FileResult::ok;
}

void write_out(const std::string& s) { std::fwrite(s.data(), 1, s.size(), stdout); }

void report(const char* name, FileResult r) {
    if (r != FileResult::cannot_open) return;
    std::fflush(stdout);
    dump_report_unreadable(name);
}

class DirectSink : public ChunkSink {
public:
    void take(std::string&& chunk) override { write_out(chunk); }
};

// One worker, the logs in turn.
bool grep_serial(Worker& wk, char** names, int count, bool* found) {
    DirectSink sink;
    bool error = false;
    for (int i = 0; i < count; ++i) {
        FileResult r = grep_file(wk, names[i], sink, found);
        report(names[i], r);
        error = error || r != FileResult::ok;
    }
    return error;
}

// ------------------------------------------------------------ the pool

// The logs in flight: a ring of slots, log i in slot i % size. A worker
// takes the next log only while it is fewer than `size` logs ahead of the
// one being written. The ring is several times the number of workers, so
// that a worker held up (by a long log, or by the machine's other work)
// does not soon stop the others.
class Pool {
public:
    Pool(char** names, int count, int jobs) : names_(names), count_(count), slots_(static_cast<std::size_t>(8 * jobs)) {}

    // The main thread writes, the workers search; true when some log
    // could not be opened.
    bool run(std::vector<Worker>& workers, bool* found) {
        std::vector<std::thread> threads;
        threads.reserve(workers.size());
        for (Worker& w : workers) threads.emplace_back([this, &w] { work(w); });
        bool error = false;
        for (int k = 0; k < count_; ++k) {
            Slot& s = slot(k);
            for (;;) {
                std::deque<std::string> taken;
                bool done;
                {
                    std::unique_lock<std::mutex> lock(m_);
                    writer_cv_.wait(lock, [&] { return !s.chunks.empty() || s.done; });
                    taken.swap(s.chunks);
                    held_ -= s.held;
                    s.held = 0;
                    done = s.done;
                    if (room_waiting_ && held_ < kHeldMax) room_cv_.notify_all();
                }
                for (const std::string& c : taken) write_out(c);
                if (done && taken.empty()) break;
            }
            report(names_[k], s.result);
            error = error || s.result != FileResult::ok;
            *found = *found || s.found;
            {
                std::lock_guard<std::mutex> lock(m_);
                s = Slot{};
                writing_ = k + 1;
            }
            worker_cv_.notify_all();
            room_cv_.notify_all();
        }
        for (std::thread& t : threads) t.join();
        return error;
    }

private:
    struct Slot {
        std::deque<std::string> chunks;
        std::size_t held = 0;
        bool done = false;
        bool found = false;
        FileResult result = FileResult::ok;
    };

    class SlotSink : public ChunkSink {
    public:
        SlotSink(Pool& p, int index) : p_(p), index_(index) {}
        void take(std::string&& chunk) override {
            std::unique_lock<std::mutex> lock(p_.m_);
            Slot& s = p_.slot(index_);
            s.held += chunk.size();
            p_.held_ += chunk.size();
            s.chunks.push_back(std::move(chunk));
            if (p_.writing_ == index_) {
                p_.writer_cv_.notify_one();  // the writer waits for no other log
                return;
            }
            // Ahead of the writer, with too much held for the logs ahead:
            // wait until the writer comes here or writes some of it.
            ++p_.room_waiting_;
            p_.room_cv_.wait(lock, [&] { return p_.writing_ == index_ || p_.held_ < kHeldMax; });
            --p_.room_waiting_;
        }

    private:
        Pool& p_;
        int index_;
    };

    Slot& slot(int i) { return slots_[static_cast<std::size_t>(i) % slots_.size()]; }

    void work(Worker& w) {
        for (;;) {
            int i;
            {
                std::unique_lock<std::mutex> lock(m_);
                worker_cv_.wait(lock, [&] {
                    return next_ >= count_ || next_ < writing_ + static_cast<int>(slots_.size());
                });
                if (next_ >= count_) return;
                i = next_++;
            }
            SlotSink sink(*this, i);
            bool found = false;
            FileResult r = grep_file(w, names_[i], sink, &found);
            {
                std::lock_guard<std::mutex> lock(m_);
                Slot& s = slot(i);
                s.done = true;
                s.found = found;
                s.result = r;
                if (writing_ == i) writer_cv_.notify_one();
            }
        }
    }

    char** names_;
    int count_;
    std::vector<Slot> slots_;
    std::mutex m_;
    std::condition_variable writer_cv_, worker_cv_, room_cv_;
    int next_ = 0;     // the next log to take
    int writing_ = 0;  // the log being written
    std::size_t held_ = 0;  // output held in all slots
    int room_waiting_ = 0;
};

// --jobs=N, else ROVA_GREP_JOBS, else one per core; 0 when the value is bad.
int jobs_from(const char* text) {
    char* end = nullptr;
    long n = std::strtol(text, &end, 10);
    if (end == text || *end != 0 || n < 1) return 0;
    return static_cast<int>(std::min<long>(n, kJobsMax));
}

}  // namespace

int grep_main(int argc, char** argv) {
    int first = 1;
    int jobs = 0;
    bool log_given = false;
    std::optional<TextEncoding> log_encoding;
    for (; first < argc; ++first) {
        const char* a = argv[first];
        if (std::strncmp(a, "--jobs=", 7) == 0) {
            jobs = jobs_from(a + 7);
            if (jobs == 0) {
                std_errf("rova: --jobs needs a number of 1 or more\n");
                return 2;
            }
        } else if (std::strncmp(a, "--log-encoding=", 15) == 0) {
            TextEncoding e;
            if (std::strcmp(a + 15, "auto") == 0) {
                log_encoding.reset();
            } else if (parse_text_encoding(a + 15, &e)) {
                log_encoding = e;
            } else {
                std_errf("rova: %s: use sjis, utf-8, euc-jp or auto\n", a);
                return 2;
            }
            log_given = true;
        } else {
            break;
        }
    }
    if (argc < first + 2) {
        std_errf("usage: rova --grep [--jobs=N] [--log-encoding=ENC] PATTERN LOG...\n");
        return 2;
    }
    // Set before the workers start (they only read it), and undone at the end.
    struct ForcedEncoding {
        ForcedEncoding(bool given, std::optional<TextEncoding> e) {
            if (given && e)
                log_set_forced_encoding(e);
            else if (given)
                log_set_detection_only();
        }
        ~ForcedEncoding() { log_set_forced_encoding(std::nullopt); }
    } forced(log_given, log_encoding);
    if (jobs == 0) {
        if (const char* v = env_get("ROVA_GREP_JOBS"); v && *v) {
            jobs = jobs_from(v);
            if (jobs == 0) {
                std_errf("rova: ROVA_GREP_JOBS needs a number of 1 or more\n");
                return 2;
            }
        } else {
            jobs = static_cast<int>(std::min<unsigned>(std::max(1u, std::thread::hardware_concurrency()), kJobsMax));
        }
    }
    char** names = argv + first + 1;
    const int count = argc - first - 1;
    jobs = std::min(jobs, count);

    std::string pattern;
    if (!pattern_to_sjis(argv[first], &pattern)) {
        std_errf("rova: the pattern has characters that Shift-JIS cannot hold\n");
        return 2;
    }
    if (!build_fold_table()) {
        std_errf("rova: out of memory\n");
        return 2;
    }
    std::vector<Worker> workers(static_cast<std::size_t>(jobs));
    int status = -1;
    for (Worker& w : workers) {
        PatternStatus st = pattern_searcher_open(&w.searcher, pattern.c_str(), true);
        if (st == PatternStatus::too_long) {
            std_errf("rova: the pattern is too long, or its loops nest too deeply\n");
            status = 2;
            break;
        }
        if (st != PatternStatus::ok) {
            std_errf("rova: out of memory\n");
            status = 2;
            break;
        }
        FirstBytes first;
        if (pattern_searcher_first_bytes(&w.searcher, &first)) w.reader.set_filter(first);
    }
    if (status < 0) {
        static char out_buf[1 << 16];
        std::setvbuf(stdout, out_buf, _IOFBF, sizeof out_buf);
        bool found = false, error;
        if (jobs == 1) {
            error = grep_serial(workers[0], names, count, &found);
        } else {
            fill_pairs();
            Pool pool(names, count, jobs);
            error = pool.run(workers, &found);
        }
        std::fflush(stdout);
        status = error ? 2 : found ? 0 : 1;
    }
    for (Worker& w : workers) pattern_searcher_close(&w.searcher);
    release_fold_table();
    return status;
}

}  // namespace rova
