// libFuzzer target: any bytes as terminal input to the key decoder. The
// first byte sets how the rest is cut into reads. Checks that the keys do
// not depend on where the reads split the bytes, that what the decoder
// holds back stays small and is gone after the wait expires, and that every
// key becomes keyboard entries.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/console/fmr_keys.h"
#include "platform/console/key_decoder.h"

namespace {

using namespace rova;

std::string describe(const std::vector<TermKeyEvent>& events) {
    std::string out;
    for (const TermKeyEvent& ev : events) {
        out += static_cast<char>(ev.key);
        out += static_cast<char>(ev.mods);
        out += ev.text;
        out += '\n';
    }
    return out;
}

void add_terminfo(KeyDecoder& d) {
    // Sequences a terminfo entry may announce, overlapping the grammar's.
    d.add_sequence("\x1b[[A", TermKey::f1, 0);
    d.add_sequence("\x1b[[B", TermKey::f2, 0);
    d.add_sequence("\x1b[25~", TermKey::f1, kModShift);
    d.add_sequence("\x1bOA", TermKey::up, 0);
    d.add_sequence("\x1b[1;2A", TermKey::up, kModShift);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const size_t piece = 1 + data[0] % 16;
    const std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);

    KeyDecoder whole, split, expiring;
    for (KeyDecoder* d : {&whole, &split, &expiring}) add_terminfo(*d);
    std::vector<TermKeyEvent> a, b, c;
    whole.feed(bytes, &a);
    whole.expire(&a);
    for (size_t i = 0; i < bytes.size(); i += piece) {
        split.feed(bytes.substr(i, piece), &b);
        expiring.feed(bytes.substr(i, piece), &c);
        if (expiring.wait_ms() < 0 || expiring.wait_ms() > 1000) std::abort();
        expiring.expire(&c);
        if (expiring.holding()) std::abort();
    }
    split.expire(&b);
    if (describe(a) != describe(b)) std::abort();
    if (whole.holding() || split.holding()) std::abort();

    const KeyDefinitions defs{24, true};
    std::vector<FmrKey> entries;
    for (const TermKeyEvent& ev : c) fmr_keys_from_event(ev, defs, &entries);
    return 0;
}
