// The function-key labels: 68 label slots with a built-in text each (and an
// alternate text at slot + 100 for the slots that have one), replaced by the
// labels configured in the key assignment block, and five label banks built
// from the key map in force: 0 plain, 1 S+, 2 C+, 3 SC+, 4 input.
//
// A bank is 64 columns: a two-character prefix ("  ", "S+", "C+", "SC"; the
// input bank shows "IN" or "OV" while a line is edited), then for the keys
// 1 to 10 the key's digit and its 5-column label, with two blanks before key
// 6. It is drawn on the label line below the text rows, in colour 35 with
// the label positions in reverse video.
#pragma once

#include <cstdint>

namespace rova {

constexpr int kLabelSlotCount = 68;
constexpr int kLabelBankCount = 5;
constexpr int kLabelBankColumns = 64;

// The text of label slot `slot` (0-67, or 100 + slot for an alternate): the
// configured one when it is not empty, else the built-in one; user command
// slots 49-63 fall back to the user command's name. 5 bytes padded with
// blanks, or an empty text for a slot without any.
const char* label_slot_text(int slot);

// True when the key assignment block gave `slot` a text.
bool label_slot_configured(int slot);

// The name of user command n (0-14): its text up to the first blank, at
// most `max` bytes (never half a double-byte character), padded with blanks
// to `max`; empty when the command is not defined. out holds max + 1.
void user_command_name(int n, int max, char* out);

// The 5-column label of command code `command` on the screen in front
// (in_view 1 for the content view) in the screen mode in force; blank for
// commands without a label there.
void command_label(uint8_t command, bool in_view, char out[6]);

// Rebuilds the five banks from key_command_map, the labels, screen_mode and
// the screen in front (list_state.list_active).
void con_build_key_labels();

// Draws bank 0-4 on the label line.
void con_show_key_labels(int bank);

// The 64-column Shift-JIS text of a bank as last built.
const char* key_label_bank_text(int bank);

}  // namespace rova
