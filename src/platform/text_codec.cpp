// Deciding between Shift-JIS, UTF-8 and EUC-JP, and converting lines of a
// log. UTF-8 reaches CP932 through the program's own table (cp932_table.h),
// each code point searched once and kept (a log meets a few thousand of
// them); EUC-JP double bytes are JIS X 0208 codes and become Shift-JIS by
// arithmetic.
#include "platform/text_codec.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/cp932_table.h"
#include "platform/encoding.h"
#include "platform/sjis.h"

namespace rova {
namespace {

constexpr uint8_t kBadByte = 0xA5;                  // ･ for a byte that begins nothing
constexpr uint8_t kNoFormLead = 0x81, kNoFormTrail = 0x45;  // ・ for a character CP932 lacks
constexpr std::string_view kBom = "\xEF\xBB\xBF";

bool is_cont(uint8_t c) { return c >= 0x80 && c <= 0xBF; }
bool is_euc_byte(uint8_t c) { return c >= 0xA1 && c <= 0xFE; }

const uint8_t* bytes_of(std::string_view s) { return reinterpret_cast<const uint8_t*>(s.data()); }

bool is_ascii(std::string_view s) {
    for (char c : s)
        if (static_cast<uint8_t>(c) >= 0x80) return false;
    return true;
}

// ------------------------------------------------------------ code points

// CP932 form of each BMP code point: 0 not looked up yet, kNone none,
// 100h + b a single byte b, else the pair (lead * 256 + trail).
constexpr uint16_t kNone = 0xFFFF;
// One slot for each BMP code point, zero at the start. Relaxed order is enough because a slot
// stands alone, and two threads that miss together store the same value.
std::atomic<uint16_t> g_codes[0x10000];

uint16_t look_up(char32_t u) {
    const int32_t code = cp932_encode(u);
    if (code < 0) return kNone;
    // The 100h flag keeps a single byte apart from an empty slot and from the pairs: byte 41h is
    // stored as 0141h. put_code relies on this when it takes anything below 200h as a single byte.
    if (code < 0x100) return static_cast<uint16_t>(0x100 | code);
    return static_cast<uint16_t>(code);
}

uint16_t cp932_code(char32_t u) {
    if (u > 0xFFFF) return kNone;  // CP932 has nothing outside the BMP
    uint16_t v = g_codes[u].load(std::memory_order_relaxed);
    if (v == 0) {
        v = look_up(u);
        g_codes[u].store(v, std::memory_order_relaxed);
    }
    return v;
}

// The length must be one that utf8_sequence_length accepted, as the bytes are not checked again;
// the default case is four bytes. E3 81 82 gives 3 << 12 | 1 << 6 | 2 = 3042h.
char32_t code_point(const uint8_t* p, std::size_t len) {
    switch (len) {
        case 2: return static_cast<char32_t>(((p[0] & 0x1F) << 6) | (p[1] & 0x3F));
        case 3: return static_cast<char32_t>(((p[0] & 0x0F) << 12) | ((p[1] & 0x3F) << 6) | (p[2] & 0x3F));
        default:
            return static_cast<char32_t>(((p[0] & 0x07) << 18) | ((p[1] & 0x3F) << 12) | ((p[2] & 0x3F) << 6) |
                                         (p[3] & 0x3F));
    }
}

// ------------------------------------------------------------ decoding

// Valid characters and invalid bytes of one decoding of a line.
struct Tally {
    // ASCII bytes count in neither field, so the comparison in decode_log_line weighs only the
    // bytes that tell encodings apart.
    std::size_t good = 0;
    std::size_t bad = 0;
};

// Collects the output bytes and, for each, the input offset it came from. Both arrays need room
// for as many entries as the input has bytes. That is enough because no decoder here writes more
// than it reads: two- and three-byte characters give at most two bytes, a bad byte gives one.
// Offsets are 16 bits wide, so an input must not exceed 65536 bytes.
struct Sink {
    uint8_t* out;
    uint16_t* from;
    std::size_t n = 0;
    void one(uint8_t b, std::size_t at) {
        out[n] = b;
        from[n++] = static_cast<uint16_t>(at);
    }
    void two(uint8_t lead, uint8_t trail, std::size_t at) {
        one(lead, at);
        one(trail, at + 1);
    }
};

// A run of bytes below 80h, eight at a time.
std::size_t ascii_run(const uint8_t* in, std::size_t n) {
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        uint64_t x;
        std::memcpy(&x, in + i, 8);
        // A high bit somewhere in the word ends the fast loop, and the byte loop below finds the
        // exact place.
        if (x & 0x8080808080808080ULL) break;
    }
    while (i < n && in[i] < 0x80) ++i;
    return i;
}

void put_code(Sink& s, char32_t u, std::size_t at) {
    if (u >= 0xFF61 && u <= 0xFF9F) {
        s.one(static_cast<uint8_t>(0xA1 + (u - 0xFF61)), at);
        return;
    }
    // A byte order mark writes nothing, wherever it stands in the line.
    if (u == 0xFEFF) return;
    const uint16_t c = cp932_code(u);
    if (c == kNone)
        s.two(kNoFormLead, kNoFormTrail, at);
    else if (c < 0x200)
        s.one(static_cast<uint8_t>(c), at);
    else
        s.two(static_cast<uint8_t>(c >> 8), static_cast<uint8_t>(c), at);
}

// The sink comes by value, so the caller's copy stays at position 0 and can serve a second
// decoding; the length goes back as the result.
std::size_t decode_utf8(const uint8_t* in, std::size_t n, Sink s, Tally* t) {
    for (std::size_t i = 0; i < n;) {
        const uint8_t b = in[i];
        if (b < 0x80) {
            const std::size_t run = ascii_run(in + i, n - i);
            std::memcpy(s.out + s.n, in + i, run);
            for (std::size_t k = 0; k < run; ++k) s.from[s.n + k] = static_cast<uint16_t>(i + k);
            s.n += run;
            i += run;
            continue;
        }
        // Three bytes (all of Japanese) without a call.
        if ((b & 0xF0) == 0xE0 && i + 2 < n && is_cont(in[i + 1]) && is_cont(in[i + 2])) {
            const auto u = static_cast<char32_t>(((b & 0x0F) << 12) | ((in[i + 1] & 0x3F) << 6) | (in[i + 2] & 0x3F));
            // Overlong forms and surrogates fall through to utf8_sequence_length, which refuses
            // them, so they end up counted as bad.
            if (u >= 0x800 && (u < 0xD800 || u > 0xDFFF)) {
                ++t->good;
                put_code(s, u, i);
                i += 3;
                continue;
            }
        }
        const std::size_t len = utf8_sequence_length(in + i, n - i);
        if (len == 0) {
            ++t->bad;
            // Just one byte is skipped, so decoding can pick up at the very next one. A line cut
            // after E3 81 gives two of these marks.
            s.one(kBadByte, i++);
            continue;
        }
        ++t->good;
        put_code(s, code_point(in + i, len), i);
        i += len;
    }
    return s.n;
}

std::size_t decode_euc(const uint8_t* in, std::size_t n, Sink s, Tally* t) {
    for (std::size_t i = 0; i < n;) {
        const uint8_t b = in[i];
        if (b < 0x80) {
            s.one(b, i++);
            continue;
        }
        const std::size_t len = euc_sequence_length(in + i, n - i);
        if (len == 0) {
            ++t->bad;
            s.one(kBadByte, i++);
            continue;
        }
        ++t->good;
        if (b == 0x8E) {
            // The 8Eh prefix is dropped and the katakana byte kept as it is; its offset points at
            // the prefix.
            s.one(in[i + 1], i);  // half-width katakana
        } else if (b == 0x8F) {
            s.two(kNoFormLead, kNoFormTrail, i);  // JIS X 0212: not in CP932
        } else {
            // Clearing the high bits leaves the JIS code: A4 A2 becomes 2422h, which turns into
            // the pair 82 A0.
            const uint16_t p = jis_to_sjis(static_cast<uint16_t>(((b & 0x7F) << 8) | (in[i + 1] & 0x7F)));
            s.two(static_cast<uint8_t>(p >> 8), static_cast<uint8_t>(p), i);
        }
        i += len;
    }
    return s.n;
}

// Every byte maps to its own offset; nothing is checked.
std::size_t copy_line(const uint8_t* in, std::size_t n, Sink s) {
    std::memcpy(s.out, in, n);
    for (std::size_t i = 0; i < n; ++i) s.from[i] = static_cast<uint16_t>(i);
    return n;
}

// Whether the EUC-JP line holds a character of row 1, 4 or 5.
bool has_kana_row(std::string_view s) {
    const uint8_t* p = bytes_of(s);
    for (std::size_t i = 0; i < s.size();) {
        const std::size_t len = euc_sequence_length(p + i, s.size() - i);
        if (len == 0) return false;
        // Row 1 is punctuation, rows 4 and 5 are hiragana and katakana. The length test keeps the
        // three-byte characters out.
        if (len == 2 && (p[i] == 0xA1 || p[i] == 0xA4 || p[i] == 0xA5)) return true;
        i += len;
    }
    return false;
}

template <typename Fn>
void for_each_line(std::string_view text, Fn fn) {
    std::size_t i = 0;
    while (i < text.size()) {
        const std::size_t nl = text.find('\n', i);
        // The newline stays with its line; a last line without one is passed on too, and an empty
        // text makes no call.
        const std::size_t end = nl == std::string_view::npos ? text.size() : nl + 1;
        fn(text.substr(i, end - i));
        i = end;
    }
}

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Only the first name is folded, so b must be in lower case.
bool same_name(std::string_view a, const char* b) {
    const std::size_t n = std::strlen(b);
    if (a.size() != n) return false;
    for (std::size_t i = 0; i < n; ++i)
        if (lower(a[i]) != b[i]) return false;
    return true;
}

}  // namespace

const char* text_encoding_name(TextEncoding e) {
    switch (e) {
        case TextEncoding::sjis: return "Shift-JIS";
        case TextEncoding::utf8: return "UTF-8";
        case TextEncoding::euc_jp: return "EUC-JP";
    }
    return "";
}

// An unknown name returns false and leaves *out untouched.
bool parse_text_encoding(std::string_view name, TextEncoding* out) {
    static const struct {
        const char* name;
        TextEncoding e;
    } names[] = {
        {"sjis", TextEncoding::sjis},   {"shift_jis", TextEncoding::sjis}, {"shift-jis", TextEncoding::sjis},
        {"cp932", TextEncoding::sjis},  {"utf-8", TextEncoding::utf8},     {"utf8", TextEncoding::utf8},
        {"euc-jp", TextEncoding::euc_jp}, {"eucjp", TextEncoding::euc_jp}, {"euc_jp", TextEncoding::euc_jp},
    };
    for (const auto& n : names)
        if (same_name(name, n.name)) {
            *out = n.e;
            return true;
        }
    return false;
}

std::size_t utf8_sequence_length(const uint8_t* p, std::size_t n) {
    // Places past the end read as 0, which is no continuation byte, so a character cut off by the
    // end gives 0 just like a broken one.
    const auto at = [&](std::size_t k) -> uint8_t { return k < n ? p[k] : 0; };
    const uint8_t c = at(0);
    if (n == 0) return 0;
    if (c < 0x80) return 1;
    if (c >= 0xC2 && c <= 0xDF) return is_cont(at(1)) ? 2 : 0;
    if (c >= 0xE0 && c <= 0xEF) {
        // After E0h a second byte below A0h would be an overlong form; after EDh one above 9Fh
        // would be a surrogate.
        const uint8_t lo = c == 0xE0 ? 0xA0 : 0x80, hi = c == 0xED ? 0x9F : 0xBF;
        return at(1) >= lo && at(1) <= hi && is_cont(at(2)) ? 3 : 0;
    }
    if (c >= 0xF0 && c <= 0xF4) {
        // F0h needs 90h or more to avoid an overlong form, and F4h allows no more than 8Fh, which
        // ends the range at U+10FFFF.
        const uint8_t lo = c == 0xF0 ? 0x90 : 0x80, hi = c == 0xF4 ? 0x8F : 0xBF;
        return at(1) >= lo && at(1) <= hi && is_cont(at(2)) && is_cont(at(3)) ? 4 : 0;
    }
    return 0;
}

std::size_t euc_sequence_length(const uint8_t* p, std::size_t n) {
    if (n == 0) return 0;
    const uint8_t c = p[0];
    if (c < 0x80) return 1;
    if (c == 0x8E) return n >= 2 && p[1] >= 0xA1 && p[1] <= 0xDF ? 2 : 0;
    if (c == 0x8F) return n >= 3 && is_euc_byte(p[1]) && is_euc_byte(p[2]) ? 3 : 0;
    if (is_euc_byte(c)) return n >= 2 && is_euc_byte(p[1]) ? 2 : 0;
    return 0;
}

bool valid_utf8(std::string_view s) {
    const uint8_t* p = bytes_of(s);
    for (std::size_t i = 0; i < s.size();) {
        const std::size_t n = utf8_sequence_length(p + i, s.size() - i);
        if (n == 0) return false;
        i += n;
    }
    return true;
}

bool valid_sjis(std::string_view s) {
    for (std::size_t i = 0; i < s.size(); ++i) {
        const auto c = static_cast<uint8_t>(s[i]);
        // Half-width katakana stand alone. What is left must be a lead byte with its trail, so
        // 80h, A0h and FDh-FFh fail.
        if (c < 0x80 || (c >= 0xA1 && c <= 0xDF)) continue;
        if (!sjis_is_lead(c) || i + 1 >= s.size() || !sjis_is_trail(static_cast<uint8_t>(s[i + 1]))) return false;
        ++i;
    }
    return true;
}

bool valid_euc(std::string_view s) {
    const uint8_t* p = bytes_of(s);
    for (std::size_t i = 0; i < s.size();) {
        const std::size_t n = euc_sequence_length(p + i, s.size() - i);
        if (n == 0) return false;
        i += n;
    }
    return true;
}

bool looks_utf8(std::string_view line) {
    if (!valid_utf8(line)) return false;
    // In valid UTF-8 a byte from E0h up starts a character of three or four bytes, taken as proof
    // enough. With two-byte characters alone the line may be Shift-JIS as well: C3 A9 is also two
    // half-width katakana, so such a line does not count.
    for (char c : line)
        if (static_cast<uint8_t>(c) >= 0xE0) return true;
    return !valid_sjis(line);
}

bool looks_euc(std::string_view line) {
    // A4 A2 is valid EUC-JP and also two half-width katakana in Shift-JIS; the kana row settles it
    // for EUC-JP. Without such a row an ambiguous line is not counted.
    if (!valid_euc(line) || valid_utf8(line)) return false;
    return !valid_sjis(line) || has_kana_row(line);
}

TextEncoding detect_log_encoding(std::string_view sample) {
    if (sample.substr(0, kBom.size()) == kBom) return TextEncoding::utf8;
    long utf8_lines = 0, not_utf8 = 0, euc_lines = 0, not_euc = 0;
    for_each_line(sample, [&](std::string_view line) {
        if (is_ascii(line)) return;
        // Votes for and against are kept apart: a valid but ambiguous line adds to neither.
        utf8_lines += looks_utf8(line);
        not_utf8 += !valid_utf8(line);
        euc_lines += looks_euc(line);
        not_euc += !valid_euc(line);
    });
    // A tie is not enough: one line for and one against moves on to the next test. UTF-8 is asked
    // first, and a sample of pure ASCII ends as Shift-JIS.
    if (utf8_lines > not_utf8) return TextEncoding::utf8;
    if (euc_lines > not_euc) return TextEncoding::euc_jp;
    return TextEncoding::sjis;
}

std::size_t decode_log_line(TextEncoding enc, const uint8_t* in, std::size_t n, uint8_t* out, uint16_t* from) {
    const Sink sink{out, from};
    if (enc == TextEncoding::sjis) return copy_line(in, n, sink);
    Tally t;
    const std::size_t got = enc == TextEncoding::utf8 ? decode_utf8(in, n, sink, &t) : decode_euc(in, n, sink, &t);
    // One bad byte is enough to consider another encoding for this line alone, as a log may mix
    // them.
    if (t.bad == 0) return got;
    const std::string_view line(reinterpret_cast<const char*>(in), n);
    // The second decoding starts at position 0 again and overwrites what the first one left in out
    // and from.
    if (enc == TextEncoding::euc_jp && looks_utf8(line)) {
        Tally u;
        return decode_utf8(in, n, sink, &u);
    }
    // The bytes are taken as Shift-JIS only when bad ones outnumber good characters; a mostly
    // readable line keeps its marks for the few bad bytes.
    if (t.bad > t.good && valid_sjis(line)) return copy_line(in, n, sink);
    return got;
}

void log_line_to_sjis(TextEncoding enc, std::string_view line, std::string* out) {
    const uint8_t* p = bytes_of(line);
    std::size_t at = 0;
    std::vector<uint8_t> sjis;
    std::vector<uint16_t> from;
    while (at < line.size()) {
        std::size_t n = std::min(line.size() - at, kDecodeLineMax);
        if (at + n < line.size()) {
            // Back to the start of a character: a byte that is no UTF-8
            // continuation byte, or one just after an EUC-JP byte below A1h.
            std::size_t k = n;
            // Three steps back are enough, since a UTF-8 character has at most three continuation
            // bytes. If the byte at the cut begins a character, k stays at n.
            if (enc == TextEncoding::utf8)
                while (k > n - 4 && (p[at + k] & 0xC0) == 0x80) --k;
            else if (enc == TextEncoding::euc_jp)
                while (k > 0 && p[at + k - 1] >= 0xA1) --k;
            if (k > 0 && k > n - 4096) n = k;
        }
        sjis.resize(n);
        from.resize(n);
        // Each piece is judged separately, so pieces of one long line may fall back to different
        // encodings. The offsets in from are not used here.
        const std::size_t got = decode_log_line(enc, p + at, n, sjis.data(), from.data());
        out->append(reinterpret_cast<const char*>(sjis.data()), got);
        at += n;
    }
}

std::string sjis_to_text(TextEncoding enc, std::string_view sjis) {
    if (enc == TextEncoding::sjis) return std::string(sjis);
    if (enc == TextEncoding::utf8) return sjis_to_utf8(sjis);
    std::string out;
    out.reserve(sjis.size() + 8);
    for (std::size_t i = 0; i < sjis.size(); ++i) {
        const auto c = static_cast<uint8_t>(sjis[i]);
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c >= 0xA1 && c <= 0xDF) {
            // EUC-JP needs the 8Eh prefix before a half-width katakana byte, so one byte becomes
            // two.
            out += '\x8E';
            out += static_cast<char>(c);
        } else if (sjis_is_lead(c) && i + 1 < sjis.size() && sjis_is_trail(static_cast<uint8_t>(sjis[i + 1]))) {
            const auto t = static_cast<uint8_t>(sjis[++i]);
            // Leads F0h-FCh (user-defined and IBM extensions) are no JIS
            // X 0208 rows.
            if (c <= 0xEF) {
                // The reverse of decode_euc: 82 A0 gives 2422h, and setting the high bits gives A4
                // A2.
                const uint16_t j = sjis_to_jis(c, t);
                out += static_cast<char>((j >> 8) | 0x80);
                out += static_cast<char>((j & 0xFF) | 0x80);
            } else {
                out += "\xA1\xA6";  // ・
            }
        } else {
            // A lead byte without its trail comes here, and so do 80h, A0h and FDh-FFh.
            out += "\x8E\xA5";  // ･ for a byte that is no character
        }
    }
    return out;
}

std::optional<TextEncoding> env_log_encoding() {
    const char* v = std::getenv("ROVA_LOG_ENCODING");
    TextEncoding e;
    // An unknown name counts the same as an unset variable.
    if (v && parse_text_encoding(v, &e)) return e;
    return std::nullopt;
}

}  // namespace rova
