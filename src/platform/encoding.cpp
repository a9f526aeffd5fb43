// Conversion through the CP932 table of cp932_table.h. The text of every
// single byte and every double-byte code, with the columns it takes, is
// worked out at compile time: drawing and converting only look it up, and
// nothing is opened, loaded or filled in at run time (so any thread may
// convert at any time).
#include "platform/encoding.h"

#include <array>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "platform/cp932_table.h"
#include "platform/env.h"
#include "platform/files.h"
#include "platform/sjis.h"
#include "platform/text_codec.h"

namespace rova {
namespace {

constexpr const char* kPairUnknown = "\xE3\x83\xBB";  // ・ U+30FB
constexpr const char* kByteUnknown = "\xEF\xBD\xA5";  // ･ U+FF65

// The text of one code: at most two half-width characters (an FM-R voiced
// form), zero-terminated.
struct Entry {
    char utf8[7];
    uint8_t len;
    uint8_t width;
    bool ambiguous;
};

// Code points of CP932 that terminals may draw one or two columns wide.
constexpr bool is_ambiguous(char32_t u) {
    if (u < 0x00A7 || u > 0x266F) return false;  // kana and kanji: no need to look
    constexpr std::pair<char32_t, char32_t> ranges[] = {
        {0x00A7, 0x00A8}, {0x00B0, 0x00B1}, {0x00B4, 0x00B4}, {0x00B6, 0x00B6},
        {0x00D7, 0x00D7}, {0x00F7, 0x00F7}, {0x0391, 0x03A9}, {0x03B1, 0x03C9},
        {0x0401, 0x0401}, {0x0410, 0x044F}, {0x0451, 0x0451}, {0x2010, 0x2010},
        {0x2015, 0x2016}, {0x2018, 0x2019}, {0x201C, 0x201D}, {0x2020, 0x2021},
        {0x2025, 0x2026}, {0x2030, 0x2030}, {0x2032, 0x2033}, {0x203B, 0x203B},
        {0x2103, 0x2103}, {0x2116, 0x2116}, {0x2121, 0x2121}, {0x212B, 0x212B},
        {0x2160, 0x2179}, {0x2190, 0x2199}, {0x21D2, 0x21D4}, {0x2200, 0x22FF},
        {0x2312, 0x2312}, {0x2460, 0x24FF}, {0x2500, 0x257F}, {0x25A0, 0x25FF},
        {0x2605, 0x2606}, {0x2640, 0x2642}, {0x266A, 0x266F},
    };
    for (auto [lo, hi] : ranges)
        if (u >= lo && u <= hi) return true;
    return false;
}

constexpr bool is_wide(char32_t u) {
    return (u >= 0x1100 && u <= 0x115F) || (u >= 0x2E80 && u <= 0xA4CF) || (u >= 0xAC00 && u <= 0xD7A3) ||
           (u >= 0xF900 && u <= 0xFAFF) || (u >= 0xFE30 && u <= 0xFE4F) || (u >= 0xFF00 && u <= 0xFF60) ||
           (u >= 0xFFE0 && u <= 0xFFE6);
}

// The first character of a UTF-8 text.
constexpr char32_t decode_utf8(const char* s) {
    auto b = [s](int i) { return static_cast<char32_t>(static_cast<uint8_t>(s[i])); };
    const char32_t c = b(0);
    if (c < 0x80) return c;
    if ((c & 0xE0) == 0xC0) return ((c & 0x1F) << 6) | (b(1) & 0x3F);
    if ((c & 0xF0) == 0xE0) return ((c & 0x0F) << 12) | ((b(1) & 0x3F) << 6) | (b(2) & 0x3F);
    return ((c & 0x07) << 18) | ((b(1) & 0x3F) << 12) | ((b(2) & 0x3F) << 6) | (b(3) & 0x3F);
}

constexpr Entry make_entry(const char* utf8) {
    Entry e{};
    std::size_t n = 0;
    while (utf8[n] != 0 && n + 1 < sizeof e.utf8) {
        e.utf8[n] = utf8[n];
        ++n;
    }
    e.len = static_cast<uint8_t>(n);
    const char32_t u = decode_utf8(utf8);
    const bool wide = is_wide(u);
    e.ambiguous = !wide && is_ambiguous(u);
    e.width = wide ? 2 : 1;
    // Two half-width characters (a voiced form) take two columns.
    if (!wide && n == 6 && static_cast<uint8_t>(utf8[0]) == 0xEF) e.width = 2;
    return e;
}

constexpr Entry entry_of(char32_t u) {
    char s[4] = {};
    if (u < 0x80) {
        s[0] = static_cast<char>(u);
    } else if (u < 0x800) {
        s[0] = static_cast<char>(0xC0 | (u >> 6));
        s[1] = static_cast<char>(0x80 | (u & 0x3F));
    } else {
        s[0] = static_cast<char>(0xE0 | (u >> 12));
        s[1] = static_cast<char>(0x80 | ((u >> 6) & 0x3F));
        s[2] = static_cast<char>(0x80 | (u & 0x3F));
    }
    return make_entry(s);
}

constexpr std::array<Entry, 256> make_bytes() {
    std::array<Entry, 256> t{};
    for (int b = 0; b < 256; ++b) {
        if (b >= 0x20 && b <= 0x7E) t[b] = entry_of(static_cast<char32_t>(b));
        else if (b >= 0xA1 && b <= 0xDF) t[b] = entry_of(0xFF61 + (b - 0xA1));
        else t[b] = make_entry(kByteUnknown);
    }
    return t;
}

constexpr std::array<Entry, 256> kBytes = make_bytes();

// The single byte that an FM-R half-width form 85xxh stands for, or 0.
constexpr uint8_t fmr_half_width_byte(uint8_t trail) {
    if (trail >= 0x40 && trail <= 0x9E && trail != 0x7F) {
        int c = 0x21 + (trail - 0x40) - (trail >= 0x80 ? 1 : 0);
        return static_cast<uint8_t>(c);
    }
    if (trail >= 0x9F && trail <= 0xDD) return static_cast<uint8_t>(0xA1 + (trail - 0x9F));
    return 0;
}

// The voiced half-width forms 85DEh-85FCh: a katakana and its mark.
constexpr const char* fmr_voiced_text(uint8_t trail) {
    constexpr const char* forms[] = {
        "ｲ", "ｴ", "ﾜ", "ｶ", "ｹ", "ｳﾞ", "ｶﾞ", "ｷﾞ", "ｸﾞ", "ｹﾞ", "ｺﾞ", "ｻﾞ", "ｼﾞ", "ｽﾞ", "ｾﾞ",
        "ｿﾞ", "ﾀﾞ", "ﾁﾞ", "ﾂﾞ", "ﾃﾞ", "ﾄﾞ", "ﾊﾞ", "ﾊﾟ", "ﾋﾞ", "ﾋﾟ", "ﾌﾞ", "ﾌﾟ", "ﾍﾞ", "ﾍﾟ",
        "ﾎﾞ", "ﾎﾟ"};
    if (trail >= 0xDE && trail <= 0xFC) return forms[trail - 0xDE];
    return nullptr;
}

// Every lead byte (81h-9Fh, E0h-FCh) with every byte 40h-FCh after it.
constexpr int kLeadCount = 0x1F + 0x1D;
constexpr int kTrailCount = 0xFC - 0x40 + 1;
constexpr int lead_index(uint8_t lead) { return lead <= 0x9F ? lead - 0x81 : lead - 0xE0 + 0x1F; }

constexpr int pair_index(uint8_t lead, uint8_t trail) { return lead_index(lead) * kTrailCount + (trail - 0x40); }

// Worked out in one pass over the CP932 table (a search per code would take
// a compiler's constant evaluation too many steps).
constexpr std::array<Entry, kLeadCount * kTrailCount> make_pairs() {
    std::array<Entry, kLeadCount * kTrailCount> t{};
    const Entry unknown = make_entry(kPairUnknown);
    for (Entry& e : t) e = unknown;
    for (const Cp932Pair& p : kCp932ByCode)
        if (p.code > 0xFF) t[pair_index(static_cast<uint8_t>(p.code >> 8), static_cast<uint8_t>(p.code))] = entry_of(p.unicode);
    // The FM-R forms 85xxh, which CP932 has no characters for.
    for (int trail = 0x40; trail <= 0xFC; ++trail) {
        const auto tb = static_cast<uint8_t>(trail);
        if (uint8_t b = fmr_half_width_byte(tb)) t[pair_index(0x85, tb)] = kBytes[b];
        else if (const char* v = fmr_voiced_text(tb)) t[pair_index(0x85, tb)] = make_entry(v);
    }
    return t;
}

constexpr std::array<Entry, kLeadCount * kTrailCount> kPairs = make_pairs();

// lead must be a lead byte and trail a trail byte.
inline const Entry& pair(uint8_t lead, uint8_t trail) {
    return kPairs[lead_index(lead) * kTrailCount + (trail - 0x40)];
}

// The codes of the characters, as a table indexed by character: each block
// of 256 characters that CP932 has any of gets 256 codes (kNoCode where it
// has none); blocks without any share the first, empty, one.
constexpr uint16_t kNoCode = 0xFFFF;

constexpr size_t count_blocks() {
    size_t n = 0;
    int last = -1;
    for (const Cp932Pair& p : kCp932ByUnicode)
        if (p.unicode >> 8 != last) {
            last = p.unicode >> 8;
            ++n;
        }
    return n;
}
constexpr size_t kUsedBlocks = count_blocks();

struct EncodeTable {
    std::array<uint8_t, 256> block{};  // 0: no character of CP932 in the block
    std::array<uint16_t, (kUsedBlocks + 1) * 256> code{};
};

constexpr EncodeTable make_encode_table() {
    EncodeTable t{};
    for (uint16_t& c : t.code) c = kNoCode;
    size_t used = 0;
    for (const Cp932Pair& p : kCp932ByUnicode) {
        const int b = p.unicode >> 8;
        if (t.block[b] == 0) t.block[b] = static_cast<uint8_t>(++used);
        t.code[t.block[b] * 256 + (p.unicode & 0xFF)] = p.code;
    }
    return t;
}
constexpr EncodeTable kEncode = make_encode_table();
static_assert(kUsedBlocks < 256);

// cp932_encode by the table.
inline int32_t encode(char32_t u) {
    if (u > 0xFFFF) return -1;
    const uint16_t c = kEncode.code[kEncode.block[u >> 8] * 256 + (u & 0xFF)];
    return c == kNoCode ? -1 : c;
}

// utf8_to_sjis copies ASCII straight through.
constexpr bool ascii_is_itself() {
    for (char32_t u = 0; u < 0x80; ++u)
        if (cp932_encode(u) != static_cast<int32_t>(u)) return false;
    return true;
}
static_assert(ascii_is_itself());

}  // namespace

std::string sjis_to_utf8(std::string_view sjis) {
    // Written through a pointer into room for the longest result (a byte
    // gives at most 3 bytes, a pair at most 6), each entry copied whole.
    std::string out(sjis.size() * 3 + sizeof(Entry::utf8), '\0');
    char* w = out.data();
    for (size_t i = 0; i < sjis.size(); ++i) {
        auto c = static_cast<uint8_t>(sjis[i]);
        if (c < 0x20 || c == 0x7F) {
            *w++ = static_cast<char>(c);
            continue;
        }
        const Entry* e;
        if (sjis_is_lead(c) && i + 1 < sjis.size() && sjis_is_trail(static_cast<uint8_t>(sjis[i + 1]))) {
            e = &pair(c, static_cast<uint8_t>(sjis[i + 1]));
            ++i;
        } else {
            e = &kBytes[c];
        }
        std::memcpy(w, e->utf8, sizeof e->utf8);
        w += e->len;
    }
    out.resize(static_cast<size_t>(w - out.data()));
    return out;
}

CellText sjis_pair_text(uint8_t lead, uint8_t trail) {
    if (!sjis_is_lead(lead) || !sjis_is_trail(trail)) return {kPairUnknown, 2, false};
    const Entry& e = pair(lead, trail);
    return {e.utf8, e.width, e.ambiguous};
}

CellText sjis_byte_text(uint8_t byte) {
    const Entry& e = kBytes[byte];
    return {e.utf8, e.width, e.ambiguous};
}

std::string utf8_to_sjis(std::string_view utf8) {
    // CP932 never takes more bytes than UTF-8 for a character.
    std::string out(utf8.size(), '\0');
    char* w = out.data();
    const size_t n = utf8.size();
    size_t i = 0;
    while (i < n) {
        auto c = static_cast<uint8_t>(utf8[i]);
        if (c < 0x80) {
            *w++ = static_cast<char>(c);
            ++i;
            continue;
        }
        if ((c & 0xF0) == 0xE0 && i + 2 < n) {
            // Three bytes: kana, kanji and the full-width forms.
            const auto b1 = static_cast<uint8_t>(utf8[i + 1]), b2 = static_cast<uint8_t>(utf8[i + 2]);
            if ((b1 & 0xC0) == 0x80 && (b2 & 0xC0) == 0x80) {
                const char32_t u = ((c & 0x0Fu) << 12) | ((b1 & 0x3Fu) << 6) | (b2 & 0x3Fu);
                if (u >= 0x800 && (u < 0xD800 || u > 0xDFFF)) {
                    const int32_t code = encode(u);
                    if (code > 0xFF) *w++ = static_cast<char>(code >> 8);
                    if (code >= 0) *w++ = static_cast<char>(code & 0xFF);
                }
                i += 3;
                continue;
            }
        }
        size_t len = (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 0;
        // A broken sequence loses its first byte only: the bytes after it
        // are looked at again (an ASCII byte among them is kept).
        for (size_t k = 1; k < len; ++k)
            if (i + k >= n || (static_cast<uint8_t>(utf8[i + k]) & 0xC0) != 0x80) len = 0;
        if (len == 0) {
            ++i;
            continue;
        }
        // A whole sequence that is no character (too long a form, a
        // surrogate, beyond U+10FFFF) or one CP932 lacks is dropped whole.
        constexpr char32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
        const char32_t u = decode_utf8(utf8.data() + i);
        if (u >= kLeast[len] && (u < 0xD800 || u > 0xDFFF)) {
            const int32_t code = encode(u);
            if (code > 0xFF) *w++ = static_cast<char>(code >> 8);
            if (code >= 0) *w++ = static_cast<char>(code & 0xFF);
        }
        i += len;
    }
    out.resize(static_cast<size_t>(w - out.data()));
    return out;
}

// --- file names -------------------------------------------------------------

namespace {

bool pair_at(std::string_view s, size_t i) {
    return i + 1 < s.size() && sjis_is_lead(static_cast<uint8_t>(s[i])) &&
           sjis_is_trail(static_cast<uint8_t>(s[i + 1]));
}

bool all_ascii(std::string_view s) {
    for (const char c : s)
        if (static_cast<uint8_t>(c) >= 0x80) return false;
    return true;
}

bool utf8_element(std::string_view s) { return !all_ascii(s) && looks_utf8(s); }

bool control(uint8_t c) { return c < 0x20 || c == 0x7F; }

// A UTF-8 text in Shift-JIS, character by character.
void screen_from_utf8(std::string_view s, std::string& out) {
    const auto* p = reinterpret_cast<const uint8_t*>(s.data());
    size_t i = 0;
    while (i < s.size()) {
        const size_t n = utf8_sequence_length(p + i, s.size() - i);
        if (n <= 1) {
            out += n == 1 && !control(p[i]) ? static_cast<char>(p[i]) : '?';
            ++i;
            continue;
        }
        const std::string sj = utf8_to_sjis(s.substr(i, n));
        out += sj.empty() ? "\x81\x45" : sj;  // ・
        i += n;
    }
}

// Shift-JIS bytes as they are, with '?' for what makes no character.
void screen_from_sjis(std::string_view s, std::string& out) {
    for (size_t i = 0; i < s.size(); ++i) {
        const auto c = static_cast<uint8_t>(s[i]);
        if (pair_at(s, i)) {
            out.append(s.substr(i, 2));
            ++i;
        } else if (control(c) || c == 0x80 || c == 0xA0 || c >= 0xFD || sjis_is_lead(c)) {
            out += '?';
        } else {
            out += static_cast<char>(c);
        }
    }
}

bool separator(char c) { return c == '/' || c == '\\'; }

// The elements of a text that is Shift-JIS, with perhaps names of the file
// system in UTF-8 among its elements. A '\\' in Shift-JIS may be the second
// byte of a pair, and the last byte of a UTF-8 character may read as a
// lead byte: the text is cut at every separator first, the pieces that
// look like UTF-8 are elements of their own, and the runs between them
// are read as Shift-JIS.
std::vector<std::string_view> split_elements(std::string_view s) {
    std::vector<std::string_view> pieces;
    for (size_t start = 0, i = 0; i <= s.size(); ++i) {
        if (i < s.size() && !separator(s[i])) continue;
        pieces.push_back(s.substr(start, i - start));
        start = i + 1;
    }
    std::vector<std::string_view> out;
    auto sjis_run = [&](size_t from, size_t to) {  // bytes [from, to) of s
        const std::string_view r = s.substr(from, to - from);
        size_t start = 0;
        for (size_t i = 0; i <= r.size(); ++i) {
            if (i < r.size() && pair_at(r, i)) {
                ++i;
                continue;
            }
            if (i == r.size() || separator(r[i])) {
                out.push_back(r.substr(start, i - start));
                start = i + 1;
            }
        }
    };
    size_t run = std::string_view::npos;  // start of the Shift-JIS run
    for (const std::string_view p : pieces) {
        const size_t at = static_cast<size_t>(p.data() - s.data());
        if (!utf8_element(p)) {
            if (run == std::string_view::npos) run = at;
            continue;
        }
        if (run != std::string_view::npos) sjis_run(run, at - 1);
        run = std::string_view::npos;
        out.push_back(p);
    }
    if (run != std::string_view::npos) sjis_run(run, s.size());
    return out;
}

// One element in UTF-8; bytes that make no Shift-JIS character stay.
std::string utf8_from_sjis_element(std::string_view s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        const auto c = static_cast<uint8_t>(s[i]);
        if (pair_at(s, i)) {
            out += sjis_to_utf8(s.substr(i, 2));
            ++i;
        } else if (c < 0x80 || (c >= 0xA1 && c <= 0xDF)) {
            out += sjis_to_utf8(s.substr(i, 1));
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

std::string from_sjis(std::string_view sjis, bool look, std::string_view base) {
    if (all_ascii(sjis) || !env_names_utf8()) return std::string(base) + std::string(sjis);
    const size_t drive = base.empty() && sjis.size() >= 2 && sjis[1] == ':' &&
                                 static_cast<uint8_t>(sjis[0]) < 0x80
                             ? 2
                             : 0;
    std::string out(base);
    out += sjis.substr(0, drive);
    const std::vector<std::string_view> elems = split_elements(sjis.substr(drive));
    for (size_t k = 0; k < elems.size(); ++k) {
        const std::string_view elem = elems[k];
        if (k > 0) out += '/';
        // An element in UTF-8 is a name of the file system already (a name
        // given on the command line, an answer kept for the next prompt).
        const std::string conv = utf8_element(elem) ? std::string(elem) : utf8_from_sjis_element(elem);
        if (look && conv != elem) {
            FileStatus st;
            const std::string as_sjis = out + std::string(elem);
            if (!dos_stat((out + conv).c_str(), &st) && dos_stat(as_sjis.c_str(), &st)) {
                out = as_sjis;
                continue;
            }
        }
        out += conv;
    }
    return out;
}

}  // namespace

std::string name_for_screen(std::string_view name) {
    std::string out;
    if (utf8_element(name)) {
        screen_from_utf8(name, out);
        return out;
    }
    // Element by element: a UTF-8 directory may hold a Shift-JIS name.
    // Elements shown as bytes are taken together with the separators
    // between them, since a '\' there may be the second byte of a pair.
    size_t run = 0;  // start of the bytes not yet shown
    size_t start = 0;
    for (size_t i = 0; i <= name.size(); ++i) {
        if (i < name.size() && !separator(name[i])) continue;
        const std::string_view elem = name.substr(start, i - start);
        if (utf8_element(elem)) {
            screen_from_sjis(name.substr(run, start - run), out);
            screen_from_utf8(elem, out);
            run = i;
        }
        start = i + 1;
    }
    screen_from_sjis(name.substr(run), out);
    return out;
}

std::string name_from_sjis(std::string_view sjis) { return from_sjis(sjis, false, {}); }

std::string name_found_from_sjis(std::string_view sjis, std::string_view base) {
    return from_sjis(sjis, true, base);
}

}  // namespace rova
