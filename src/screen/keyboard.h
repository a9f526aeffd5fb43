// The keyboard: key codes with their modifier banks, key names, the
// function-key set-up, and the key reader of the command screens.
//
// Every key reaches the screens as one 8-bit key code that names the key
// with its modifier bank (PF1 81h, S+PF1 A1h, C+PF1 C1h, SC+PF1 F5h, ↑ 90h,
// 前頁 9Ch, Return 0Dh ...). The screens map it through
// settings.key_command_map to a command code (config/command_codes.h,
// screen/commands.h).
#pragma once

#include <cstdint>
#include <functional>

#include "platform/console/fmr_keys.h"

namespace rova {

// --- function keys ---------------------------------------------------------

// Redefines the PF keys (24 slots for machine types 0 and 1, 10 for 2 and
// 3) to send FFh and their code byte, and the control keys (DEL sends 1Ah)
// for every machine type but 2; keys_restore puts back what was there.
// Called by con_setup and con_restore.
void keys_setup();
void keys_restore();

// --- key codes -------------------------------------------------------------

// The modifier bank of a shift state: 0 none, 1 shift, 2 control, 3 both
// (or anything else held).
int key_bank_of(uint8_t shift_state);

// The key code of a key the FM-R keyboard lacks (a character typed with
// Alt): a code without a name, so that no command is bound to it.
constexpr uint8_t kKeyCodeUnmapped = 0xE5;

// The key code of a keyboard entry read in `bank`, or -1 when the key has
// none (it is skipped). `next_code` reads the character code of the entry
// after a PF key's FFh. A double-byte character typed as text has no key
// code: the command screens drop it whole.
int key_code_of(const FmrKey& key, int bank, const std::function<uint8_t()>& next_code);

// True when a key waits (the long operations poll it: ESC stops them).
bool con_key_ready();
// The poll of a long operation between its items: takes one waiting key,
// whole (a PF key's code byte with it), and answers true when it was ESC.
// Other keys are dropped. false at once when no key waits.
bool con_poll_escape();
// Drops what was typed ahead, waits for one key, drops again.
void con_wait_key();
// One key code for a command screen. idle_kind: 0 none, 1 title list or
// content view (background reading), 2 auto display, which returns 0 when
// the auto display timer is due. While it waits the label bank follows the
// modifiers, the clock ticks, and a resize makes the screen redraw itself.
// Keys typed ahead stay for the next reads: a terminal brings key repeat,
// pastes and a slow link's keys in bursts, and each of them counts.
int con_read_command_key(int idle_kind);
// One byte as a character read returns it (FFh and the code of a PF key,
// both bytes of a double-byte character): the line editor, the questions
// and the help pages read keys this way.
uint8_t con_read_byte();

// The timed triggers of the key wait, run once per second by the clock:
// idle kind 1 calls screen_hooks.background_read when `reread_wait`
// seconds passed since the last key or background read; idle kind 2 sets
// screen_state.auto_display_tick when the auto display interval passed
// (a fifth of it while shift is held).
void con_idle_timers(int idle_kind);

// --- key names -------------------------------------------------------------

// The display name of a key code (Shift-JIS), or nullptr for a key code
// without a name; such keys are never listed in the help.
const char* key_name(uint8_t code);
// The key code of a name, or -1 when no key has it.
int key_code_from_name(const char* name);

}  // namespace rova
