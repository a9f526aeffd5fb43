#include "reader/line_reader.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/sjis.h"
#include "platform/text.h"
#include "reader/log_file.h"
#include "reader/reader_state.h"

namespace rova {
namespace {

// True when the byte at `at` begins a character of buf (walking pairs from
// the start), rather than being the second byte of one.
bool starts_character(const char* buf, int at) {
    int i = 0;
    while (i < at) i += sjis_pair_at(buf, i) ? 2 : 1;
    return i == at;
}

bool is_paging_prompt(const char* piece) {
    if (piece[0] == ' ') return std::strcmp(piece, " \b\n") == 0;
    if (piece[0] != 'n') return false;
    return std::strcmp(piece, "next>") == 0 || std::strcmp(piece, "next>\n") == 0;
}

// Byte classes of the walk over a line: 0 a single byte that cleaning
// keeps as it is (20h-DFh but a lead byte), 1 a lead byte (kept with a
// trail byte after it), 2 anything else: control bytes (among them NUL, CR,
// LF and 1Ah) and FDh-FFh.
struct PlainClasses {
    uint8_t cls[256];
    bool trail[256];
    constexpr PlainClasses() : cls(), trail() {
        for (int c = 0; c < 256; ++c) {
            const auto b = static_cast<uint8_t>(c);
            cls[c] = sjis_is_lead(b) ? 1 : (c >= 0x20 && c <= 0xDF) ? 0 : 2;
            trail[c] = sjis_is_trail(b);
        }
    }
};
constexpr PlainClasses kPlain;

// True when cleaning keeps t[0..len) as it is: single bytes of class 0 and
// lead bytes followed by a trail byte, up to t[len], which is of class 2.
bool walk_is_plain(const uint8_t* t, std::size_t len) {
    std::size_t r = 0;
    for (;;) {
        const uint8_t k = kPlain.cls[t[r]];
        if (k == 0)
            ++r;
        else if (k == 1 && kPlain.trail[t[r + 1]])
            r += 2;
        else
            break;
    }
    return r == len;
}

bool g_plain_path = true;

constexpr std::size_t kPlainMax = kLinePiece - 1;   // the longest plain line
constexpr std::size_t kPlainView = kLinePiece + 1;  // bytes looked at: 80 and the one after

// What the pass over a line found: where its text ends (at the first byte
// below 20h or above FCh, or kPlainView when none is among the first 80),
// and whether a byte of the lead range in the text is followed by a byte
// that is no trail byte (then the walk decides).
struct LineEnd {
    std::size_t len;
    bool unpaired;
};

#if defined(__SSE2__)
// Sixteen bytes at a time. t holds kPlainView bytes.
LineEnd find_line_end(const uint8_t* t) {
    const __m128i c_e0 = _mm_set1_epi8(static_cast<char>(0xE0)), c_fd = _mm_set1_epi8(static_cast<char>(0xFD));
    const __m128i c_20 = _mm_set1_epi8(0x20);
    const __m128i c_a0 = _mm_set1_epi8(static_cast<char>(0xA0)), c_dd = _mm_set1_epi8(static_cast<char>(0xDD));
    const __m128i c_c0 = _mm_set1_epi8(static_cast<char>(0xC0)), c_7f = _mm_set1_epi8(0x7F);
    const __m128i zero = _mm_setzero_si128();
    unsigned unpaired = 0;
    for (std::size_t o = 0; o < kLinePiece; o += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t + o));
        const __m128i n = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t + o + 1));
        // Below 20h (no bit of E0h set) or FDh-FFh.
        const __m128i ends = _mm_or_si128(_mm_cmpeq_epi8(_mm_and_si128(v, c_e0), zero),
                                          _mm_cmpeq_epi8(_mm_max_epu8(v, c_fd), v));
        // Lead bytes 81h-9Fh and E0h-FCh: with bit 5 flipped they are the
        // one range A1h-DCh (compared as signed bytes).
        const __m128i flipped = _mm_xor_si128(v, c_20);
        const __m128i lead = _mm_and_si128(_mm_cmpgt_epi8(flipped, c_a0), _mm_cmplt_epi8(flipped, c_dd));
        // No trail byte: below 40h, or 7Fh (FDh-FFh end the text anyway).
        const __m128i no_trail =
            _mm_or_si128(_mm_cmpeq_epi8(_mm_and_si128(n, c_c0), zero), _mm_cmpeq_epi8(n, c_7f));
        const auto lone = static_cast<unsigned>(_mm_movemask_epi8(_mm_and_si128(lead, no_trail)));
        const auto end = static_cast<unsigned>(_mm_movemask_epi8(ends));
        if (end) {
            const int k = std::countr_zero(end);
            unpaired |= lone & ((1u << k) - 1);
            return {o + static_cast<std::size_t>(k), unpaired != 0};
        }
        unpaired |= lone;
    }
    return {kPlainView, unpaired != 0};
}

// buf[0..80] = t[0..len), then zeros.
void copy_text(char* buf, const uint8_t* t, std::size_t len) {
    const __m128i iota = _mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    const __m128i n = _mm_set1_epi8(static_cast<char>(len));
    for (std::size_t o = 0; o < kLinePiece; o += 16) {
        const __m128i keep = _mm_cmplt_epi8(_mm_add_epi8(iota, _mm_set1_epi8(static_cast<char>(o))), n);
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t + o));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(buf + o), _mm_and_si128(v, keep));
    }
    buf[kLinePiece] = 0;
}
#else
LineEnd find_line_end(const uint8_t* t) {
    std::size_t i = 0;
    while (i < kLinePiece && t[i] >= 0x20 && t[i] <= 0xFC) ++i;
    return {i < kLinePiece ? i : kPlainView, true};
}

void copy_text(char* buf, const uint8_t* t, std::size_t len) {
    std::memcpy(buf, t, len);
    std::memset(buf + len, 0, kLinePiece + 1 - len);
}
#endif

constexpr int kNotPlain = -1;

// The plain line at t (avail bytes of the log, kPlainView readable), read
// into buf: its read_log_line result, or kNotPlain (nothing consumed).
//
// The pass stops at the first byte below 20h or above FCh: a plain line
// holds none, and its line end is one. Up to there the text is plain when
// every lead byte that begins a character is followed by a trail byte.
// Which lead bytes begin a character needs a walk from the start (a trail
// byte may lie in the lead range), so the pass only asks whether any byte
// of the lead range is followed by a byte that is no trail byte; when none
// is, the text is plain; when one is, the walk decides.
int take_plain_line(char* buf, int check_more, const uint8_t* t, std::size_t avail) {
    // Bytes beyond avail may be stale: an end found there is no end.
    const LineEnd e = find_line_end(t);
    const std::size_t len = e.len;
    if (len > kPlainMax || len >= avail) return kNotPlain;
    std::size_t used;
    if (t[len] == '\n')
        used = len + 1;
    else if (t[len] == '\r' && len + 1 < avail && t[len + 1] == '\n')
        used = len + 2;
    else
        return kNotPlain;
    if (e.unpaired && !walk_is_plain(t, len)) return kNotPlain;

    copy_text(buf, t, len);
    log_window_take(used);
    if (check_more && len == 5 && std::memcmp(buf, "next>", 5) == 0) {
        buf[5] = '\n';  // a paging prompt is left raw
        return kLinePaging;
    }
    return kLineRead;
}

// A line that starts in the last 80 bytes of the buffer is looked at in a
// copy, with zeros after the log's bytes.
[[gnu::noinline]] int take_plain_line_at_end(char* buf, int check_more, const uint8_t* t, std::size_t avail) {
    alignas(16) uint8_t tail[kPlainView + 15];
    const std::size_t n = avail < kPlainView ? avail : kPlainView;
    std::memcpy(tail, t, n);
    std::memset(tail + n, 0, sizeof tail - n);
    return take_plain_line(buf, check_more, tail, avail);
}

// Almost every line of a log is plain: no lead byte is carried into it, it
// lies in memory with its line end (the block buffer, or the converted line
// of a log in UTF-8 or EUC-JP: log_window), it is at most 79 bytes long
// (so it is one piece, the line end included), and it holds nothing that
// log_gets drops (NUL, CR, 1Ah; a CR just before the LF is the line end)
// or that con_clean_line changes. Such a line is its own piece as it
// stands: one pass over those bytes finds its end and checks it, and
// one copy delivers it, instead of a copy, a scan for dropped bytes, a
// length and a cleaning pass. buf ends up exactly as the general path
// leaves it (the text, then zeros up to byte 80). kNotPlain: not a plain
// line, nothing consumed.
int read_plain_line(char* buf, int check_more) {
    LogWindow w;
    if (reader.carry_byte || !log_window(&w)) return kNotPlain;
    if (w.room < kPlainView) return take_plain_line_at_end(buf, check_more, w.bytes, w.avail);
    return take_plain_line(buf, check_more, w.bytes, w.avail);
}

// Every other piece: log_gets, the carried lead byte, cleaning.
[[gnu::noinline]] int read_general_line(char* buf, int check_more) {
    std::memset(buf, 0, kLinePiece + 1);
    int have = 0;
    if (reader.carry_byte) {
        buf[0] = static_cast<char>(reader.carry_byte);
        reader.carry_byte = 0;
        have = 1;
    }
    if (!log_gets(buf + have, kLinePiece + 1 - have)) {
        // A lead byte carried to the very end has no character to finish.
        buf[0] = 0;
        return kLineEnd;
    }
    if (std::strlen(buf) == kLinePiece) {
        auto last = static_cast<uint8_t>(buf[kLinePiece - 1]);
        if (sjis_is_lead(last) && starts_character(buf, kLinePiece - 1)) {
            reader.carry_byte = last;
            buf[kLinePiece - 1] = 0;
        }
    }
    if (check_more && is_paging_prompt(buf)) return kLinePaging;
    if (con_clean_line(buf) == 0) --reader.line_count;
    return kLineRead;
}

}  // namespace

int read_log_line(char* buf, int check_more) {
    if (g_plain_path) {
        const int r = read_plain_line(buf, check_more);
        if (r != kNotPlain) return r;
    }
    return read_general_line(buf, check_more);
}

int read_long_log_line(char* buf) {
    std::memset(buf, 0, kLongLinePiece + 1);
    if (!log_gets(buf, kLongLinePiece + 1)) return kLineEnd;
    if (con_clean_line(buf) == 0) --reader.line_count;
    return kLineRead;
}

void line_reader_set_plain_path(bool on) { g_plain_path = on; }

}  // namespace rova
