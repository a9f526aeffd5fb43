// libFuzzer target: any bytes as a pattern and a text. The input is split
// at its first zero byte (pattern before, text after; no zero: the first
// half is the pattern). The pattern is compiled and listed, and searched in
// the text with and without folding; a match must lie inside the text.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "match/fold.h"
#include "match/pattern.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    using namespace rova;
    const char* bytes = reinterpret_cast<const char*>(data);
    const void* zero = std::memchr(data, 0, size);
    std::size_t split = zero ? static_cast<const uint8_t*>(zero) - data : size / 2;
    std::string pattern(bytes, split);
    std::string text = split < size ? std::string(bytes + split + (zero ? 1 : 0), bytes + size) : std::string();
    text = text.c_str();  // the matcher sees the text up to its first zero

    pattern_dump(pattern.c_str());
    const char* at = pattern_find(text.c_str(), pattern.c_str());
    if (at && static_cast<std::size_t>(at - text.c_str()) + last_match_length > text.size()) __builtin_trap();
    // The sets of states must give the same answer as the search.
    pattern_set_engine(3);
    const bool contained = pattern_contains(text.c_str(), pattern.c_str());
    pattern_set_engine(0);
    if (contained != (at != nullptr) && pattern_last_status() == PatternStatus::ok) __builtin_trap();
    MatchResult r;
    if (pattern_match(&r, text.c_str(), pattern.c_str(), nullptr)) {
        if (r.byte_offset + r.byte_length > text.size() || r.char_length > r.byte_length) __builtin_trap();
    }
    return 0;
}
