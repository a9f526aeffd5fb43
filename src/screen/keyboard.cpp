// The key reader: keyboard entries to key codes with the modifier banks,
// the function-key set-up, and the waits with their idle work.
#include "screen/keyboard.h"

#include "config/settings.h"
#include "screen/con_hooks.h"
#include "screen/console.h"
#include "screen/screen_state.h"

namespace rova {
namespace {

KeyDefinitions g_saved_definitions;
bool g_keys_set_up = false;

// Milliseconds until the wall clock's next second, so the clock is drawn on
// time and the wait sleeps in between.
int ms_to_next_second() {
    const int64_t ms = con_device().wall_ms();
    return static_cast<int>(1000 - ms % 1000) + 1;
}

// The label bank the screen should show for modifier bank `bank`.
int wanted_labels(int bank) {
    const int mode = screen_state.screen_mode;
    return (mode == 6 || mode == 8) ? 4 : bank;
}

void show_labels(int bank) {
    screen_state.label_bank = static_cast<int8_t>(bank);
    screen_hooks.show_key_labels(bank);
}

}  // namespace

void keys_setup() {
    ConsoleDevice& d = con_device();
    if (!g_keys_set_up) g_saved_definitions = d.key_definitions();
    g_keys_set_up = true;
    KeyDefinitions defs;
    defs.pf_slots = settings.machine_type <= 1 ? 24 : 10;
    defs.control_keys = settings.machine_type != 2;
    d.key_definitions() = defs;
}

void keys_restore() {
    if (!g_keys_set_up) return;
    con_device().key_definitions() = g_saved_definitions;
    g_keys_set_up = false;
}

int key_bank_of(uint8_t s) {
    if (s == 0) return 0;
    if (s == kShiftBit) return 1;
    if (s == kCtrlBit) return 2;
    return 3;
}

int key_code_of(const FmrKey& key, int bank, const std::function<uint8_t()>& next_code) {
    if (key.pair) return -1;
    if (key.unmapped) return kKeyCodeUnmapped;
    const int o = bank <= 2 ? bank * 32 : 0;
    const int c = key.c, k = key.k, f = key.f;
    // 1. A PF key: FFh, then the code byte of its definition.
    if (c == 0xFF) {
        const int p = next_code();
        if (p >= '1' && p <= ':') return bank == 3 ? p + 0xC4 : p + 0x50 + o;
        if (p >= ';' && p <= '?') return p + 0x50 + o;
        if (p >= '@' && p <= 'D') return p + 0xA0 + 8 * bank;
        if (p == 'E' || p == 'F') return p + 0x4F + o;
        return -1;
    }
    // 2.
    if (c == 0x81) return 0xAA;
    // 3. The digit row by scan code: PF1..PF10 of the bank.
    if (k >= 0x02 && k <= 0x0B) return bank == 3 ? k + 0xF3 : k + 0x7F + o;
    // 4. 取消 and 実行.
    if (k == 0x72) return 0x9B + o;
    if (k == 0x73) return 0x9A + o;
    // 5. Return: A0h with shift, C0h with control, 0Dh otherwise.
    if (c == 0x0D) return bank == 1 ? 0xA0 : bank == 2 ? 0xC0 : 0x0D;
    // 6. 挿入; ｾﾝﾀﾘﾝｸﾞ or 削除.
    if (k == 0x48) return 0x98 + o;
    if (k == 0x4B) return (f == 0x80 ? 0x97 : 0x99) + o;
    // 7. Keys that are not characters, by scan code.
    if (f == 0x80) {
        int r;
        switch (k) {
        case 0x29: r = 0x9F; break;
        case 0x4E: r = 0x96; break;
        case 0x6B: r = 0x9C; break;
        case 0x6C: r = 0x9D; break;
        case 0x6D: r = 0x9E; break;
        case 0x6E: r = 0x94; break;
        case 0x70: r = 0x95; break;
        case 0x71: r = 0x99; break;
        default: r = c; break;
        }
        return (r + o) & 0xFF;
    }
    // 8. Characters.
    if (c >= 0x80) return -1;
    switch (c) {
    case 0x0B:
    case 0x0C: return 0x96 + o;
    case 0x1C: return 0x93 + o;
    case 0x1D: return 0x92 + o;
    case 0x1E: return 0x90 + o;
    case 0x1F: return 0x91 + o;
    default: break;
    }
    if (c >= '0' && c <= '9') {
        const int n = c == '0' ? 10 : c - '0';
        return bank == 3 ? n + 0xF4 : n + 0x80 + o;
    }
    return c;
}

bool con_key_ready() {
    con_flush();
    return con_device().key_ready();
}

bool con_poll_escape() {
    if (!con_key_ready()) return false;
    // A whole key is taken: a PF key's code byte left behind would reach
    // the screen afterwards as a digit, that is as a command.
    ConsoleDevice& d = con_device();
    const FmrKey k = d.read_key();
    if (!k.pair && k.c == 0xFF && d.key_ready()) d.read_key();
    return !k.pair && k.c == 0x1B;
}

void con_wait_key() {
    ConsoleDevice& d = con_device();
    d.flush_input();
    if (!d.keyboard_present()) return;
    for (;;) {
        con_flush();
        if (d.wait_key(-1)) break;
        con_check_resize();
    }
    d.read_key();
    screen_state.last_key_ms = con_clock_ms();
    d.flush_input();
}

uint8_t con_read_byte() {
    ConsoleDevice& d = con_device();
    while (!d.key_ready()) {
        con_flush();
        if (!d.wait_key(-1)) con_check_resize();
    }
    screen_state.last_key_ms = con_clock_ms();
    return d.read_byte();
}

int con_read_command_key(int idle_kind) {
    ConsoleDevice& d = con_device();
    ScreenState& ss = screen_state;
    int code = -1;
    for (;;) {
        con_cursor_off();
        con_check_resize();
        // With pf_bank_cycling the FM-R moved on one bank at each press of a
        // modifier key held alone. A terminal reports the modifiers only
        // with the key they modify, and all of them at once: that key
        // selects its own bank (Ctrl+F8 is C+PF8), so both settings give
        // the same bank here.
        const int bank = key_bank_of(d.shift_state());
        if (wanted_labels(bank) != ss.label_bank) show_labels(wanted_labels(bank));
        screen_hooks.tick_clock(1, idle_kind);
        if (con_check_resize()) continue;
        if (idle_kind == 2 && ss.auto_display_tick) {
            ss.auto_display_tick = false;
            code = 0;
            break;
        }
        if (!d.key_ready()) {
            con_flush();
            d.wait_key(ms_to_next_second());
            continue;
        }
        ss.last_key_ms = con_clock_ms();
        const FmrKey key = d.read_key();
        code = key_code_of(key, bank, [&d] { return d.read_key().c; });
        if (code >= 0) break;
    }
    if (ss.label_bank != wanted_labels(0)) show_labels(wanted_labels(0));
    if (ss.message_shown != 0) {
        ss.message_shown = 0;
        screen_hooks.draw_mode_text();
    }
    // What was typed ahead stays: the design's flush of the key buffer
    // after each command would lose keys that a terminal sends in bursts.
    return code;
}

void con_idle_timers(int idle_kind) {
    ScreenState& ss = screen_state;
    const int64_t now = con_clock_ms();
    if (idle_kind == 1) {
        if (now - ss.last_key_ms >= static_cast<int64_t>(settings.reread_wait) * 1000) {
            screen_hooks.background_read();
            ss.last_key_ms = now;
        }
    } else if (idle_kind == 2) {
        int64_t interval = static_cast<int64_t>(ss.auto_display_step_s) * 1000;
        if (con_device().shift_state() & kShiftBit) interval /= 5;
        if (now - ss.last_key_ms >= interval) {
            ss.auto_display_tick = true;
            ss.last_key_ms = now;
        }
    }
}

}  // namespace rova
