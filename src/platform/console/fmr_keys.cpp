#include "platform/console/fmr_keys.h"

#include "platform/encoding.h"
#include "platform/sjis.h"

namespace rova {
namespace {

// The entry each non-character terminal key stands for. The scan codes are
// the ones the keyboard layer's rules look for: 48h 挿入, 4Bh 削除,
// 6Bh/6Dh 前頁/次頁; arrows, HOME and CLS arrive as their control codes.
struct KeyRow {
    TermKey key;
    uint8_t c, k, f;
    uint8_t forced_shift;  // held as if shift were down
};

constexpr KeyRow kKeyTable[] = {
    {TermKey::up, 0x1E, 0x4D, 0x00, 0},
    {TermKey::down, 0x1F, 0x50, 0x00, 0},
    {TermKey::left, 0x1D, 0x4F, 0x00, 0},
    {TermKey::right, 0x1C, 0x51, 0x00, 0},
    {TermKey::home, 0x0B, 0x4E, 0x00, 0},
    // End is the HOME/CLS key with shift: CLS.
    {TermKey::end, 0x0C, 0x4E, 0x00, kShiftBit},
    {TermKey::page_up, 0x00, 0x6B, 0x80, 0},
    {TermKey::page_down, 0x00, 0x6D, 0x80, 0},
    // The insert key sends 19h, the line editor's insert/overwrite toggle.
    {TermKey::insert, 0x19, 0x48, 0x00, 0},
    {TermKey::del, 0x1A, 0x4B, 0x00, 0},
    {TermKey::enter, 0x0D, 0x1C, 0x00, 0},
    {TermKey::esc, 0x1B, 0x01, 0x00, 0},
    {TermKey::backspace, 0x08, 0x0F, 0x00, 0},
    {TermKey::tab, 0x09, 0x10, 0x00, 0},
};

uint8_t shift_state(uint8_t mods) {
    uint8_t s = 0;
    if (mods & kModShift) s |= kShiftBit;
    if (mods & kModCtrl) s |= kCtrlBit;
    return s;
}

// Scan codes of the digit row: '1'..'9' are 02h..0Ah, '0' is 0Bh.
uint8_t digit_scan(uint8_t c) {
    if (c >= '1' && c <= '9') return static_cast<uint8_t>(c - '1' + 0x02);
    if (c == '0') return 0x0B;
    return 0;
}

}  // namespace

void fmr_keys_from_sjis(std::string_view sjis, std::vector<FmrKey>* out) {
    for (size_t i = 0; i < sjis.size(); ++i) {
        auto c = static_cast<uint8_t>(sjis[i]);
        FmrKey key;
        if (sjis_is_lead(c) && i + 1 < sjis.size() && sjis_is_trail(static_cast<uint8_t>(sjis[i + 1]))) {
            key.c = c;
            key.c2 = static_cast<uint8_t>(sjis[++i]);
            key.pair = true;
        } else {
            key.c = c;
            key.k = digit_scan(c);
        }
        out->push_back(key);
    }
}

void fmr_keys_from_event(const TermKeyEvent& ev, const KeyDefinitions& defs, std::vector<FmrKey>* out) {
    const uint8_t s = shift_state(ev.mods);
    if (ev.key == TermKey::character) {
        if (ev.mods & kModAlt) {
            FmrKey k;
            k.f = 0x80;
            k.unmapped = true;
            out->push_back(k);
            return;
        }
        size_t first = out->size();
        fmr_keys_from_sjis(utf8_to_sjis(ev.text), out);
        for (size_t i = first; i < out->size(); ++i) (*out)[i].shift = s;
        return;
    }
    if (ev.key >= TermKey::f1 && ev.key <= TermKey::f12) {
        int n = static_cast<int>(ev.key) - static_cast<int>(TermKey::f1) + 1;
        // Alt with F1-F8 reaches the FM-R's PF13-PF20.
        if ((ev.mods & kModAlt) && n <= 8) n += 12;
        if (n > defs.pf_slots) return;  // not redefined: sends nothing
        out->push_back(FmrKey{0xFF, 0, 0x80, s, false, 0});
        out->push_back(FmrKey{static_cast<uint8_t>('0' + n), 0, 0x80, s, false, 0});
        return;
    }
    for (const KeyRow& row : kKeyTable) {
        if (row.key != ev.key) continue;
        uint8_t c = row.c;
        if (row.key == TermKey::del && !defs.control_keys) c = 0x7F;
        out->push_back(FmrKey{c, row.k, row.f, static_cast<uint8_t>(s | row.forced_shift), false, 0});
        return;
    }
}

}  // namespace rova
