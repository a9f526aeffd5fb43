// The keyboard as the program expects it: terminal key events turned into
// the entries an FM-R keyboard buffer would hold.
//
// Every terminal key becomes one entry (character code c, scan code k, key
// flag f) or, for a function key whose definition sends two bytes, the
// entries FFh and its code byte. The shift state that comes with an entry
// stands for the modifier keys held while it was pressed. The keyboard layer
// above turns entries into key codes; nothing above it sees terminal keys.
//
// The function keys send FFh + code only while the keys are redefined (from
// the console set-up to its restore), and only the PF keys of the redefined
// slots; DEL sends 1Ah only while the control keys are redefined, else 7Fh.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace rova {

// Keys a terminal can deliver, beside plain characters.
enum class TermKey : uint8_t {
    character,  // `text` holds the character (UTF-8) or one raw byte
    f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12,
    up, down, left, right,
    home, end, page_up, page_down, insert, del,
    enter, esc, backspace, tab,
};

// Modifier bits of a terminal key event.
constexpr uint8_t kModShift = 1;
constexpr uint8_t kModCtrl = 2;
constexpr uint8_t kModAlt = 4;

struct TermKeyEvent {
    TermKey key = TermKey::character;
    uint8_t mods = 0;
    std::string text;  // for TermKey::character
};

// The shift state bits of a keyboard buffer entry: 1 shift, 4 control.
constexpr uint8_t kShiftBit = 1;
constexpr uint8_t kCtrlBit = 4;

// One keyboard buffer entry.
struct FmrKey {
    uint8_t c = 0;      // character code
    uint8_t k = 0;      // scan code
    uint8_t f = 0;      // 80h for a key that is not a character
    uint8_t shift = 0;  // shift state held with the key
    // A double-byte character typed as text: c is its lead byte, c2 its
    // trail byte. It stays one entry so that a command screen can drop it
    // whole; the byte reader hands out both bytes.
    bool pair = false;
    uint8_t c2 = 0;
    // A key the FM-R keyboard has no key for (a character typed with Alt):
    // it types nothing, and the keyboard layer gives it a key code without
    // a name, so that no command is bound to it.
    bool unmapped = false;
};

// How many PF key slots are redefined (0, 10 or 24) and whether the control
// keys are; set by the keyboard layer's set-up and restore.
struct KeyDefinitions {
    int pf_slots = 0;
    bool control_keys = false;
};

// Appends the entries of one terminal key event. Typed text is converted to
// Shift-JIS (CP932); characters it cannot hold are dropped. A character with
// Alt is one unmapped entry.
void fmr_keys_from_event(const TermKeyEvent& ev, const KeyDefinitions& defs, std::vector<FmrKey>* out);

// Entries for Shift-JIS bytes typed as they are (a lead byte followed by a
// trail byte becomes one double-byte entry).
void fmr_keys_from_sjis(std::string_view sjis, std::vector<FmrKey>* out);

}  // namespace rova
