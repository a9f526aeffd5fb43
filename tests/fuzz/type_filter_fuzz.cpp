// The TYPE filter over arbitrary log bytes: what reaches the terminal is
// UTF-8 text in which the only control sequences are colours, cursor moves
// and erasing (CSI with plain parameters and an allowed final byte), and the
// only control bytes TAB, BS, CR and LF; no C1 control. The log fed in two
// pieces (cut where the first byte says) gives the same output as fed whole.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/type_filter.h"
#include "fuzz_check.h"

using namespace rova;

namespace {

bool allowed_final(char f) { return f && std::strchr("mABCDEFGHfdae`JKXsu", f) != nullptr; }

// Length of the UTF-8 character at s[i] and its code point; 0 when it is
// not one.
std::size_t utf8_at(const std::string& s, std::size_t i, uint32_t* cp) {
    const auto c = static_cast<uint8_t>(s[i]);
    std::size_t n;
    if (c < 0x80) {
        *cp = c;
        return 1;
    }
    if (c >= 0xC2 && c <= 0xDF) {
        n = 2;
        *cp = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
        n = 3;
        *cp = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        n = 4;
        *cp = c & 0x07;
    } else {
        return 0;
    }
    if (i + n > s.size()) return 0;
    for (std::size_t k = 1; k < n; ++k) {
        const auto t = static_cast<uint8_t>(s[i + k]);
        if ((t & 0xC0) != 0x80) return 0;
        *cp = (*cp << 6) | (t & 0x3F);
    }
    return n;
}

void check_output(const std::string& out) {
    for (std::size_t i = 0; i < out.size();) {
        if (out[i] == '\x1b') {
            // CSI, plain parameters, an allowed final byte.
            check(i + 1 < out.size() && out[i + 1] == '[');
            std::size_t j = i + 2;
            while (j < out.size() && ((out[j] >= '0' && out[j] <= '9') || out[j] == ';' || out[j] == ':')) ++j;
            check(j < out.size() && allowed_final(out[j]));
            i = j + 1;
            continue;
        }
        uint32_t cp = 0;
        const std::size_t n = utf8_at(out, i, &cp);
        check(n > 0);
        if (cp < 0x20) check(cp == '\t' || cp == '\n' || cp == '\r' || cp == '\b');
        check(cp != 0x7F && !(cp >= 0x80 && cp <= 0x9F));
        i += n;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const char* bytes = reinterpret_cast<const char*>(data + 1);
    const std::size_t n = size - 1;
    TypeFilter whole;
    const std::string all = whole.feed(bytes, n) + whole.finish();
    check_output(all);
    const std::size_t cut = n ? data[0] % (n + 1) : 0;
    TypeFilter parts;
    std::string pieces = parts.feed(bytes, cut);
    pieces += parts.feed(bytes + cut, n - cut);
    pieces += parts.finish();
    check(pieces == all);
    return 0;
}
