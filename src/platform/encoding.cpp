// Conversion through the C library's iconv CP932 tables: each double-byte
// code goes through iconv once, the first time it is met, and is cached,
// so that drawing a screen seldom calls iconv.
#include "platform/encoding.h"

#include <iconv.h>

#include <array>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/sjis.h"

namespace rova {
namespace {

constexpr const char* kPairUnknown = "\xE3\x83\xBB";  // ・ U+30FB
constexpr const char* kByteUnknown = "\xEF\xBD\xA5";  // ･ U+FF65

struct Entry {
    char utf8[12];
    uint8_t len;  // bytes of utf8; 0: a pair not converted yet
    uint8_t width;
    bool ambiguous;
};

// Code points of CP932 that terminals may draw one or two columns wide.
bool is_ambiguous(char32_t u) {
    static const std::pair<char32_t, char32_t> ranges[] = {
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

char32_t decode_utf8(const char* s) {
    auto c = static_cast<uint8_t>(s[0]);
    if (c < 0x80) return c;
    if ((c & 0xE0) == 0xC0) return ((c & 0x1F) << 6) | (s[1] & 0x3F);
    if ((c & 0xF0) == 0xE0) return ((c & 0x0F) << 12) | ((s[1] & 0x3F) << 6) | (s[2] & 0x3F);
    return ((c & 0x07) << 18) | ((s[1] & 0x3F) << 12) | ((s[2] & 0x3F) << 6) | (s[3] & 0x3F);
}

// The single byte that an FM-R half-width form 85xxh stands for, or 0.
uint8_t fmr_half_width_byte(uint8_t trail) {
    if (trail >= 0x40 && trail <= 0x9E && trail != 0x7F) {
        int c = 0x21 + (trail - 0x40) - (trail >= 0x80 ? 1 : 0);
        return static_cast<uint8_t>(c);
    }
    if (trail >= 0x9F && trail <= 0xDD) return static_cast<uint8_t>(0xA1 + (trail - 0x9F));
    return 0;
}

// The voiced half-width forms 85DEh-85FCh: a katakana and its mark.
const char* fmr_voiced_text(uint8_t trail) {
    static const char* const forms[] = {
        "ｲ", "ｴ", "ﾜ", "ｶ", "ｹ", "ｳﾞ", "ｶﾞ", "ｷﾞ", "ｸﾞ", "ｹﾞ", "ｺﾞ", "ｻﾞ", "ｼﾞ", "ｽﾞ", "ｾﾞ",
        "ｿﾞ", "ﾀﾞ", "ﾁﾞ", "ﾂﾞ", "ﾃﾞ", "ﾄﾞ", "ﾊﾞ", "ﾊﾟ", "ﾋﾞ", "ﾋﾟ", "ﾌﾞ", "ﾌﾟ", "ﾍﾞ", "ﾍﾟ",
        "ﾎﾞ", "ﾎﾟ"};
    if (trail >= 0xDE && trail <= 0xFC) return forms[trail - 0xDE];
    return nullptr;
}

// The single bytes are made at once, each pair the first time it is
// converted: a run of the program meets few of the 11,000 pairs, and
// each takes a call of iconv.
class Tables {
public:
    Tables() {
        for (int b = 0; b < 256; ++b) fill_byte(static_cast<uint8_t>(b));
        pairs_.resize(kLeadCount * 256);
    }
    ~Tables() {
        if (cd_ != kNoIconv) iconv_close(cd_);
    }
    Tables(const Tables&) = delete;
    Tables& operator=(const Tables&) = delete;

    const Entry& byte(uint8_t b) const { return bytes_[b]; }
    // lead must be a lead byte and trail a trail byte.
    const Entry& pair(uint8_t lead, uint8_t trail) {
        Entry& e = pairs_[lead_index(lead) * 256 + trail];
        if (e.len == 0) fill_pair(e, lead, trail);
        return e;
    }

private:
    static constexpr int kLeadCount = 0x1F + 0x1D;  // 81h-9Fh and E0h-FCh
    static int lead_index(uint8_t lead) { return lead <= 0x9F ? lead - 0x81 : lead - 0xE0 + 0x1F; }
    static inline const iconv_t kNoIconv = reinterpret_cast<iconv_t>(-1);

    iconv_t converter() {
        if (!cd_opened_) {
            cd_ = iconv_open("UTF-8", "CP932");
            cd_opened_ = true;
        }
        return cd_;
    }

    static void set(Entry& e, const char* utf8) {
        std::strncpy(e.utf8, utf8, sizeof e.utf8 - 1);
        e.utf8[sizeof e.utf8 - 1] = 0;
        e.len = static_cast<uint8_t>(std::strlen(e.utf8));
        char32_t u = decode_utf8(utf8);
        bool wide = (u >= 0x1100 && u <= 0x115F) || (u >= 0x2E80 && u <= 0xA4CF) ||
                    (u >= 0xAC00 && u <= 0xD7A3) || (u >= 0xF900 && u <= 0xFAFF) ||
                    (u >= 0xFE30 && u <= 0xFE4F) || (u >= 0xFF00 && u <= 0xFF60) ||
                    (u >= 0xFFE0 && u <= 0xFFE6);
        e.ambiguous = !wide && is_ambiguous(u);
        e.width = wide ? 2 : 1;
        // Two half-width characters (a voiced form) take two columns.
        if (!wide && std::strlen(utf8) == 6 && static_cast<uint8_t>(utf8[0]) == 0xEF) e.width = 2;
    }

    void fill_byte(uint8_t b) {
        Entry& e = bytes_[b];
        if (b >= 0x20 && b <= 0x7E) {
            char s[2] = {static_cast<char>(b), 0};
            set(e, s);
        } else if (b >= 0xA1 && b <= 0xDF) {
            char32_t u = 0xFF61 + (b - 0xA1);
            char s[4] = {static_cast<char>(0xE0 | (u >> 12)), static_cast<char>(0x80 | ((u >> 6) & 0x3F)),
                         static_cast<char>(0x80 | (u & 0x3F)), 0};
            set(e, s);
        } else {
            set(e, kByteUnknown);
        }
    }

    void fill_pair(Entry& e, uint8_t lead, uint8_t trail) {
        if (lead == 0x85) {
            if (uint8_t b = fmr_half_width_byte(trail)) {
                e = bytes_[b];
                return;
            }
            if (const char* v = fmr_voiced_text(trail)) {
                set(e, v);
                return;
            }
        }
        char in[2] = {static_cast<char>(lead), static_cast<char>(trail)};
        char out[16] = {};
        char* ip = in;
        char* op = out;
        size_t il = 2, ol = sizeof out - 1;
        const iconv_t cd = converter();
        if (cd != kNoIconv) {
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
            if (iconv(cd, &ip, &il, &op, &ol) != static_cast<size_t>(-1) && il == 0 && op != out) {
                *op = 0;
                set(e, out);
                return;
            }
        }
        set(e, kPairUnknown);
    }

    std::array<Entry, 256> bytes_{};
    std::vector<Entry> pairs_;
    bool cd_opened_ = false;
    iconv_t cd_ = kNoIconv;
};

Tables& tables() {
    static Tables t;
    return t;
}

}  // namespace

std::string sjis_to_utf8(std::string_view sjis) {
    Tables& t = tables();
    // Written through a pointer into room for the longest result (a byte
    // gives at most 3 bytes, a pair at most 11), each entry copied whole.
    std::string out(sjis.size() * 6 + sizeof(Entry::utf8), '\0');
    char* w = out.data();
    for (size_t i = 0; i < sjis.size(); ++i) {
        auto c = static_cast<uint8_t>(sjis[i]);
        if (c < 0x20 || c == 0x7F) {
            *w++ = static_cast<char>(c);
            continue;
        }
        const Entry* e;
        if (sjis_is_lead(c) && i + 1 < sjis.size() && sjis_is_trail(static_cast<uint8_t>(sjis[i + 1]))) {
            e = &t.pair(c, static_cast<uint8_t>(sjis[i + 1]));
            ++i;
        } else {
            e = &t.byte(c);
        }
        std::memcpy(w, e->utf8, sizeof e->utf8);
        w += e->len;
    }
    out.resize(static_cast<size_t>(w - out.data()));
    return out;
}

CellText sjis_pair_text(uint8_t lead, uint8_t trail) {
    if (!sjis_is_lead(lead) || !sjis_is_trail(trail)) return {kPairUnknown, 2, false};
    const Entry& e = tables().pair(lead, trail);
    return {e.utf8, e.width, e.ambiguous};
}

CellText sjis_byte_text(uint8_t byte) {
    const Entry& e = tables().byte(byte);
    return {e.utf8, e.width, e.ambiguous};
}

std::string utf8_to_sjis(std::string_view utf8) {
    std::string out;
    iconv_t cd = iconv_open("CP932", "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1)) return out;
    {
        // Most texts convert whole; only a text with a character CP932
        // lacks (or broken UTF-8) goes character by character below.
        std::string whole(utf8.size() * 2 + 8, '\0');
        char* ip = const_cast<char*>(utf8.data());
        char* op = whole.data();
        size_t il = utf8.size(), ol = whole.size();
        if (iconv(cd, &ip, &il, &op, &ol) != static_cast<size_t>(-1) && il == 0) {
            whole.resize(static_cast<size_t>(op - whole.data()));
            iconv_close(cd);
            return whole;
        }
    }
    size_t i = 0;
    while (i < utf8.size()) {
        auto c = static_cast<uint8_t>(utf8[i]);
        size_t len = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 0;
        // A broken sequence loses its first byte only: the bytes after it
        // are looked at again (an ASCII byte among them is kept).
        for (size_t k = 1; k < len; ++k)
            if (i + k >= utf8.size() || (static_cast<uint8_t>(utf8[i + k]) & 0xC0) != 0x80) len = 0;
        if (len == 0) {
            ++i;
            continue;
        }
        char in[4];
        std::memcpy(in, utf8.data() + i, len);
        char buf[8];
        char* ip = in;
        char* op = buf;
        size_t il = len, ol = sizeof buf;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        if (iconv(cd, &ip, &il, &op, &ol) != static_cast<size_t>(-1)) out.append(buf, op);
        i += len;
    }
    iconv_close(cd);
    return out;
}

}  // namespace rova
