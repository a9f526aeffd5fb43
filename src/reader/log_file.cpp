#include "reader/log_file.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/text.h"
#include "reader/log_files.h"
#include "store/title_store.h"

namespace rova {

LogAccess log_access;

namespace {

// Brings the block holding file offset pos into the buffer. false when
// nothing could be read there (the file shrank while open).
bool load_block(uint32_t pos) {
    LogAccess& a = log_access;
    if (a.block_valid && pos >= a.block_start && pos < a.block_end) return true;
    a.block_start = pos - pos % a.block_size;
    std::size_t got = 0;
    if (a.log_stream.seek(a.block_start)) got = a.log_stream.read(a.log_block.data(), a.block_size);
    a.block_end = a.block_start + static_cast<uint32_t>(got);
    a.block_valid = true;
    return pos < a.block_end;
}

// Brings the block holding log_pos into the buffer. false at the end of the
// data (nothing could be read there): the position is then log_size.
bool fill_block() {
    LogAccess& a = log_access;
    if (load_block(a.log_pos)) return true;
    a.log_pos = a.log_size;  // treat it as the end
    return false;
}

// Copies p[0..take) to d, leaving out NUL, CR and 1Ah; returns the bytes
// stored. A line usually holds only its CR of them, just before the LF:
// copy whole, then close up from the first dropped byte on.
std::size_t copy_kept(char* d0, const uint8_t* p, std::size_t take) {
    std::memcpy(d0, p, take);
    std::size_t i = first_dropped_byte(p, take);
    char* d = d0 + i;
    for (; i < take; ++i) {
        const uint8_t c = p[i];
        *d = static_cast<char>(c);
        d += !(c == 0x00 || c == 0x0D || c == 0x1A);
    }
    return static_cast<std::size_t>(d - d0);
}

// The file's bytes from the position, as log_gets delivers them from a
// Shift-JIS log.
char* raw_gets(char* buf, int n) {
    LogAccess& a = log_access;
    // Work on locals: stores through buf may alias the access state, and
    // this runs for every line of every log.
    int stored = 0;
    uint32_t pos = a.log_pos;
    const uint32_t size = a.log_size;
    while (stored < n - 1 && pos < size) {
        a.log_pos = pos;
        if (!fill_block()) {
            pos = a.log_pos;
            break;
        }
        const uint32_t stop = a.block_end < size ? a.block_end : size;
        const uint8_t* p = a.log_block.data() + (pos - a.block_start);
        std::size_t window = stop - pos;
        const std::size_t room = static_cast<std::size_t>(n - 1 - stored);
        if (window > room) window = room;
        // Up to and including the line end, or the whole window.
        const void* lf = std::memchr(p, '\n', window);
        const std::size_t take = lf ? static_cast<std::size_t>(static_cast<const uint8_t*>(lf) - p) + 1 : window;
        stored += static_cast<int>(copy_kept(buf + stored, p, take));
        pos += static_cast<uint32_t>(take);
        if (lf) break;
    }
    a.log_pos = pos;
    buf[stored] = 0;
    return stored > 0 ? buf : nullptr;
}

// ------------------------------------------------------------ converted logs
//
// A log in UTF-8 or EUC-JP is converted a segment at a time: a line, up to
// and including its LF. A line that runs on without an LF for 8192 bytes
// or more is also cut near each multiple of 8192 that lies 8192 bytes or
// more after the line's start: at the multiple, or just after the character
// that crosses it (cut_point). So a segment is shorter than 16 KB, and the
// start of the segment holding any position is found by looking back at
// most 16 KB: just after the last LF before the position, or a cut point.
// Reading on from a segment's end and seeking anywhere find the same
// segments, and so the same conversion and the same positions.

constexpr uint32_t kSegmentStep = 8192;
constexpr std::size_t kSegmentMax = 2 * kSegmentStep + 8;
constexpr std::size_t kSegmentRoom = kSegmentMax + 96;  // log_window may look past the end

struct Segment {
    bool valid = false;
    uint32_t start = 0;  // its file bytes: [start, end)
    uint32_t end = 0;
    uint32_t len = 0;    // bytes of Shift-JIS in sjis
    uint32_t at = 0;     // index of the byte at log_pos, when from[at] says so
    bool ends_line = false;  // its last byte is an LF
    uint8_t raw[kSegmentMax];
    uint8_t sjis[kSegmentRoom];
    uint16_t from[kSegmentMax];  // offset from start of the file byte of each sjis byte
};
Segment g_seg;

std::optional<TextEncoding> g_forced;
bool g_detect_only = false;  // the environment is not asked either

// Copies the file bytes [from, to) to dst; returns how many there were.
std::size_t read_bytes(uint32_t from, uint32_t to, uint8_t* dst) {
    const LogAccess& a = log_access;
    std::size_t n = 0;
    for (uint32_t p = from; p < to && load_block(p);) {
        const uint32_t stop = std::min(a.block_end, to);
        std::memcpy(dst + n, a.log_block.data() + (p - a.block_start), stop - p);
        n += stop - p;
        p = stop;
    }
    return n;
}

// Offset of the last LF in [lo, hi), or -1.
int64_t last_lf(uint32_t lo, uint32_t hi) {
    const LogAccess& a = log_access;
    uint32_t p = hi;
    while (p > lo) {
        if (!load_block(p - 1)) return -1;
        const uint32_t b = std::max(lo, a.block_start);
        const uint8_t* base = a.log_block.data() - a.block_start;
        for (uint32_t k = p; k > b; --k)
            if (base[k - 1] == '\n') return k - 1;
        p = b;
    }
    return -1;
}

// Where a long line is cut near the multiple m: after the character that
// crosses m, when that can be told from the bytes before m, else at m. In
// UTF-8 a character is found from its first byte, at most three bytes
// back. In EUC-JP only a byte below A1h (no second byte is one) begins a
// character for sure: the characters are followed from the last such byte
// in the 8192 bytes before m.
uint32_t cut_point(uint32_t m) {
    const LogAccess& a = log_access;
    const uint32_t back = a.encoding == TextEncoding::utf8 ? 3 : kSegmentStep;
    const uint32_t lo = m > back ? m - back : 0;
    static uint8_t bytes[kSegmentStep + 4];
    const std::size_t n = read_bytes(lo, m + 3, bytes);
    if (n <= m - lo) return m;
    if (a.encoding == TextEncoding::utf8) {
        for (std::size_t q = m - lo; q-- > 0;) {
            if ((bytes[q] & 0xC0) == 0x80) continue;
            const std::size_t len = utf8_sequence_length(bytes + q, n - q);
            return lo + q + len > m ? static_cast<uint32_t>(lo + q + len) : m;
        }
        return m;
    }
    std::size_t q = m - lo;
    while (q > 0 && bytes[q - 1] >= 0xA1) --q;
    if (q == 0) return m;
    for (--q; q < m - lo;) q += std::max<std::size_t>(1, euc_sequence_length(bytes + q, n - q));
    return static_cast<uint32_t>(lo + q);
}

struct SegmentStart {
    uint32_t pos;
    bool line_start;  // just after an LF (or at 0), else a cut point
};

SegmentStart segment_start(uint32_t pos) {
    for (;;) {
        const uint32_t m = pos - pos % kSegmentStep;
        const int64_t lf = last_lf(m >= kSegmentStep ? m - kSegmentStep : 0, pos);
        if (lf >= 0) return {static_cast<uint32_t>(lf + 1), true};
        if (m == 0) return {0, true};
        const uint32_t cut = cut_point(m);
        if (pos >= cut) return {cut, false};
        pos = m - 1;  // inside the character the cut leaves to the segment before
    }
}

// Reads and converts the segment that starts at start. false when nothing
// could be read there.
bool load_segment(SegmentStart from) {
    LogAccess& a = log_access;
    Segment& s = g_seg;
    s.valid = false;
    const uint32_t start = from.pos;
    // The multiple of 8192 the segment may be cut at.
    const uint64_t m = from.line_start ? (uint64_t{start} + 2 * kSegmentStep - 1) / kSegmentStep * kSegmentStep
                                       : uint64_t{start} - start % kSegmentStep + kSegmentStep;
    const uint32_t limit = static_cast<uint32_t>(std::min<uint64_t>(m, a.log_size));
    uint32_t p = start;
    std::size_t n = 0;
    bool lf_seen = false;
    while (p < limit && !lf_seen && load_block(p)) {
        const uint32_t stop = std::min(a.block_end, limit);
        const uint8_t* q = a.log_block.data() + (p - a.block_start);
        const void* lf = std::memchr(q, '\n', stop - p);
        const std::size_t take = lf ? static_cast<std::size_t>(static_cast<const uint8_t*>(lf) - q) + 1 : stop - p;
        std::memcpy(s.raw + n, q, take);
        n += take;
        p += static_cast<uint32_t>(take);
        lf_seen = lf != nullptr;
    }
    if (!lf_seen && p == m && m < a.log_size) {
        // The line goes on past the multiple: the rest of the character
        // that crosses it (no LF can be among those bytes).
        const uint32_t cut = std::min(cut_point(p), a.log_size);
        n += read_bytes(p, cut, s.raw + n);
    }
    if (n == 0) return false;
    s.start = start;
    s.end = start + static_cast<uint32_t>(n);
    s.ends_line = s.raw[n - 1] == '\n';
    s.len = static_cast<uint32_t>(decode_log_line(a.encoding, s.raw, n, s.sjis, s.from));
    s.at = 0;
    s.valid = true;
    return true;
}

// Makes the segment that holds the next byte to deliver current, with
// `at` its index; the position moves on past file bytes that deliver
// nothing (the rest of a character whose first byte was the position, a
// byte order mark). false at the end of the log.
bool converted_position() {
    LogAccess& a = log_access;
    Segment& s = g_seg;
    for (;;) {
        if (a.log_pos >= a.log_size) return false;
        if (!s.valid || a.log_pos < s.start || a.log_pos >= s.end) {
            const SegmentStart start =
                s.valid && a.log_pos == s.end ? SegmentStart{s.end, s.ends_line} : segment_start(a.log_pos);
            if (!load_segment(start) || a.log_pos >= s.end) {
                // Nothing there (the file shrank while open): the end.
                s.valid = false;
                a.log_pos = a.log_size;
                return false;
            }
        }
        const uint32_t off = a.log_pos - s.start;
        if (s.at >= s.len || s.from[s.at] != off)
            s.at = static_cast<uint32_t>(std::lower_bound(s.from, s.from + s.len, off) - s.from);
        if (s.at < s.len) {
            a.log_pos = s.start + s.from[s.at];
            return true;
        }
        a.log_pos = s.end;
    }
}

char* converted_gets(char* buf, int n) {
    Segment& s = g_seg;
    std::size_t stored = 0;
    const auto want = static_cast<std::size_t>(n - 1);
    while (stored < want && converted_position()) {
        const uint8_t* p = s.sjis + s.at;
        std::size_t window = s.len - s.at;
        if (window > want - stored) window = want - stored;
        const void* lf = std::memchr(p, '\n', window);
        const std::size_t take = lf ? static_cast<std::size_t>(static_cast<const uint8_t*>(lf) - p) + 1 : window;
        stored += copy_kept(buf + stored, p, take);
        log_converted_take(take);
        if (lf) break;
    }
    buf[stored] = 0;
    return stored > 0 ? buf : nullptr;
}

// Index of the first byte of 80h or above in p[0..n), or n.
std::size_t first_high_byte(const char* p, std::size_t n) {
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        uint64_t x;
        std::memcpy(&x, p + i, 8);
        if (x & 0x8080808080808080ULL) break;
    }
    for (; i < n; ++i)
        if (static_cast<uint8_t>(p[i]) >= 0x80) return i;
    return n;
}

constexpr std::size_t kSampleSize = 64 * 1024;
constexpr uint32_t kSearchLimit = 4u << 20;

// The line ends and (with decide) the encoding of the file open in f, of
// size bytes, as the header describes. The result says whether a byte of
// 80h or above was found (else the encoding is Shift-JIS for want of any).
bool look_at_log(DosFile& f, uint32_t size, bool decide, TextEncoding* enc, bool* crlf) {
    *enc = TextEncoding::sjis;
    *crlf = true;
    std::string buf(kSampleSize, '\0');
    bool line_end_seen = false;
    char before = 0;  // the byte before the chunk
    for (uint32_t pos = 0; pos < size && pos < kSearchLimit;) {
        const std::size_t want = std::min<std::size_t>(kSampleSize, size - pos);
        const std::size_t n = f.seek(pos) ? f.read(buf.data(), want) : 0;
        if (n == 0) return false;
        const std::string_view chunk(buf.data(), n);
        if (!line_end_seen) {
            const std::size_t k = chunk.find('\n');
            if (k != std::string_view::npos) {
                line_end_seen = true;
                *crlf = (k > 0 ? chunk[k - 1] : before) == '\r';
            }
            before = chunk.back();
        }
        const std::size_t h = first_high_byte(chunk.data(), n);
        if (h < n) {
            if (!decide) return true;
            const std::size_t lf = chunk.rfind('\n', h);
            const uint32_t from = pos + static_cast<uint32_t>(lf == std::string_view::npos ? 0 : lf + 1);
            const std::size_t got = f.seek(from) ? f.read(buf.data(), std::min<std::size_t>(kSampleSize, size - from)) : 0;
            std::string_view sample(buf.data(), got);
            // A line cut by the end of the sample is no line.
            const std::size_t last = sample.rfind('\n');
            if (last != std::string_view::npos && from + got < size) sample = sample.substr(0, last + 1);
            *enc = detect_log_encoding(sample);
            return true;
        }
        pos += static_cast<uint32_t>(n);
    }
    return false;
}

// The encoding a log opened now takes: forced, else the environment's, else
// as detected.
std::optional<TextEncoding> chosen_encoding() {
    if (g_forced) return g_forced;
    if (g_detect_only) return std::nullopt;
    return env_log_encoding();
}

}  // namespace

DosFile* log_open(const char* path) {
    LogAccess& a = log_access;
    log_close();
    // Only a plain file is a log: a FIFO or a device would block the
    // program or never end.
    if (!path || !a.log_stream.open(path, FileMode::read_binary, OpenCheck::regular)) return nullptr;
    int64_t size = a.log_stream.size();
    if (size < 0) {
        a.log_stream.close();
        return nullptr;
    }
    if (size > 0) {
        uint8_t last = 0;
        if (a.log_stream.seek(size - 1) && a.log_stream.read(&last, 1) == 1 && last == 0x1A) --size;
    }
    // Positions are 32-bit: a larger file is read up to its first 4 GB.
    if (size > 0xFFFFFFFELL) size = 0xFFFFFFFELL;
    a.log_size = static_cast<uint32_t>(size);
    const std::optional<TextEncoding> chosen = chosen_encoding();
    look_at_log(a.log_stream, a.log_size, !chosen, &a.encoding, &a.crlf);
    if (chosen) a.encoding = *chosen;
    // What the look read stays out of the blocks: they read the file anew.
    a.log_stream.flush();
    a.log_pos = 0;
    a.block_start = a.block_end = 0;
    a.block_valid = false;
    g_seg.valid = false;
    return &a.log_stream;
}

int log_open_file(int n) {
    if (!log_open(log_file_path(n))) return -1;
    log_access.cur_file = static_cast<int16_t>(n);
    return 0;
}

bool log_is_open() { return log_access.log_stream.is_open(); }

void log_close() {
    LogAccess& a = log_access;
    a.log_stream.close();
    a.log_size = 0;
    a.log_pos = 0;
    a.block_start = a.block_end = 0;
    a.block_valid = false;
    a.encoding = TextEncoding::sjis;
    a.crlf = true;
    g_seg.valid = false;
}

int log_seek(uint32_t pos) {
    if (pos >= log_access.log_size) return -1;
    log_access.log_pos = pos;
    return 0;
}

void log_seek_end() { log_access.log_pos = log_access.log_size; }

uint32_t log_tell() { return log_access.log_pos; }

int log_eof() { return log_access.log_pos >= log_access.log_size ? 1 : 0; }

int log_getc() {
    LogAccess& a = log_access;
    if (a.encoding != TextEncoding::sjis) {
        if (!converted_position()) return -1;
        const int c = g_seg.sjis[g_seg.at];
        log_converted_take(1);
        return c;
    }
    if (a.log_pos >= a.log_size || !fill_block()) return -1;
    return a.log_block[a.log_pos++ - a.block_start];
}

char* log_gets(char* buf, int n) {
    const LogAccess& a = log_access;
    if (n <= 0 || a.log_pos >= a.log_size) return nullptr;
    return a.encoding == TextEncoding::sjis ? raw_gets(buf, n) : converted_gets(buf, n);
}

char* log_gets_raw(char* buf, int n) {
    if (n <= 0 || log_access.log_pos >= log_access.log_size) return nullptr;
    return raw_gets(buf, n);
}

bool log_converted_window(LogWindow* w) {
    if (!converted_position()) return false;
    const Segment& s = g_seg;
    *w = {s.sjis + s.at, s.len - s.at, kSegmentRoom - s.at};
    return true;
}

void log_converted_take(std::size_t n) {
    Segment& s = g_seg;
    s.at += static_cast<uint32_t>(n);
    log_access.log_pos = s.at < s.len ? s.start + s.from[s.at] : s.end;
}

void log_set_forced_encoding(std::optional<TextEncoding> e) {
    g_forced = e;
    g_detect_only = false;
}

void log_set_detection_only() {
    g_forced.reset();
    g_detect_only = true;
}

std::optional<TextEncoding> log_forced_encoding() { return g_forced; }

std::string log_text_from_sjis(std::string_view sjis, bool line_ends) {
    std::string text = sjis_to_text(log_access.encoding, sjis);
    if (!line_ends || !log_access.crlf) return text;
    std::string out;
    out.reserve(text.size() + 8);
    for (char c : text) {
        if (c == '\n' && (out.empty() || out.back() != '\r')) out += '\r';
        out += c;
    }
    return out;
}

namespace {

// 1: the file at path was looked at and shows its encoding, 0 it holds no
// byte of 80h or above, -1 it cannot be opened.
int detect_file(const char* path, TextEncoding* encoding, bool* crlf) {
    DosFile f;
    if (!path || !f.open(path, FileMode::read_binary, OpenCheck::regular)) return -1;
    int64_t size = f.size();
    if (size < 0) return -1;
    if (size > 0xFFFFFFFELL) size = 0xFFFFFFFELL;
    const std::optional<TextEncoding> chosen = chosen_encoding();
    const bool shown = look_at_log(f, static_cast<uint32_t>(size), !chosen, encoding, crlf);
    if (chosen) *encoding = *chosen;
    return shown || chosen ? 1 : 0;
}

}  // namespace

bool log_detect_file(const char* path, TextEncoding* encoding, bool* crlf) {
    return detect_file(path, encoding, crlf) >= 0;
}

TextEncoding log_encoding_for(const char* path) {
    TextEncoding e;
    bool crlf;
    return detect_file(path, &e, &crlf) == 1 ? e : log_access.encoding;
}

int title_seek(TitleRecord* rec, uint32_t pos) {
    TitleInfo* info = title_info(rec);
    if (!info) return -1;
    if (info->file_no != log_access.cur_file || !log_is_open()) {
        if (log_open_file(info->file_no) != 0) return -1;
    }
    return log_seek(pos);
}

void log_set_block_size(uint32_t size) {
    if (size < 1) size = 1;
    if (size > kLogBlockSize) size = kLogBlockSize;
    log_access.block_size = size;
    log_access.block_valid = false;
    g_seg.valid = false;
}

}  // namespace rova
