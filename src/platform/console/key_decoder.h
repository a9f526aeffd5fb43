// Terminal input bytes to key events, for both console backends.
//
// Every escape sequence is read whole by the CSI/SS3 grammar (parameter
// bytes 30h-3Fh, intermediate bytes 20h-2Fh, one final byte 40h-7Eh). A
// sequence that the terminal's terminfo entry announces becomes its key;
// otherwise the xterm forms of the keys are decoded whatever terminfo says
// (CSI 1;m A-D/H/F/P-S, CSI n;m ~, SS3 with or without a modifier, CSI u and
// xterm's modifyOtherKeys form CSI 27;m;c ~), and any other sequence is
// dropped whole, so that it never acts as ESC followed by letters. ESC with a
// character is that character with Alt, one key. ESC alone is the Esc key
// once no more bytes have come within the wait (ESCDELAY).
//
// Bytes may arrive split anywhere: what could still become a longer
// sequence is held back until the rest comes or the wait ends (expire()).
// Feeding the same bytes in one piece or in several gives the same keys.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/console/fmr_keys.h"

namespace rova {

class KeyDecoder {
public:
    // A key sequence of the terminal's terminfo entry. It wins over the
    // grammar's reading of the same bytes; one that the grammar would read
    // shorter (the Linux console's ESC [ [ A) is read whole.
    void add_sequence(std::string_view seq, TermKey key, uint8_t mods);
    void clear_sequences() { sequences_.clear(); }

    // Takes bytes as they arrive; the keys they complete are appended.
    void feed(std::string_view bytes, std::vector<TermKeyEvent>* out);
    // Milliseconds to wait for the rest of what is held back (or of a
    // sequence being skipped); 0 when there is nothing.
    int wait_ms() const;
    // The wait is over: what is held back becomes keys (ESC alone is the Esc
    // key, ESC [ and ESC O are Alt with [ and O) or is dropped (a sequence
    // cut short).
    void expire(std::vector<TermKeyEvent>* out);
    // Drops what is held back.
    void reset();
    bool holding() const { return !held_.empty() || skipping_; }

    // The wait after a lone ESC (ESCDELAY); inside a sequence that has begun
    // the wait is longer, since a slow link may split it.
    void set_esc_delay(int ms) { esc_delay_ms_ = ms < 1 ? 1 : ms; }

    // What a sequence may hold at most before it is taken for garbage: it
    // is dropped up to its final byte.
    static constexpr size_t kMaxSequence = 64;

private:
    struct Announced {
        std::string seq;
        TermKey key;
        uint8_t mods;
    };
    // Decodes at held_[i]: false when more bytes are needed, else *used is
    // the count of bytes taken (keys appended to out).
    bool decode_at(size_t i, bool final, std::vector<TermKeyEvent>* out, size_t* used);
    bool decode_escape(size_t i, bool final, std::vector<TermKeyEvent>* out, size_t* used);
    bool decode_text(size_t i, bool final, std::vector<TermKeyEvent>* out, size_t* used);
    void drain(bool final, std::vector<TermKeyEvent>* out);

    std::vector<Announced> sequences_;
    std::string held_;
    bool skipping_ = false;  // inside an over-long sequence, up to its final byte
    int esc_delay_ms_ = 100;
};

// One sequence decoded by the xterm grammar alone: `seq` is a whole CSI or
// SS3 sequence from its ESC. False when it names no key.
bool decode_xterm_sequence(std::string_view seq, TermKeyEvent* ev);

}  // namespace rova
