// Label slots, the label banks built from the key map, and the label line.
#include "screen/labels.h"

#include <cstring>

#include "config/settings.h"
#include "platform/text.h"
#include "screen/commands.h"
#include "screen/console.h"
#include "screen/keyboard.h"
#include "screen/navigation.h"
#include "screen/screen_state.h"

namespace rova {
namespace {

// First of the user command slots: slot 49 belongs to user command 0, slot 63 to command 14.
constexpr int kFirstUserSlot = 49;
constexpr int kAltSlotBase = 100;

// One bank: its text and, per column, whether the column is part of a
// key's label (drawn highlighted).
struct LabelBank {
    // One byte beyond the columns holds the terminating zero. A full bank is the 2-byte prefix,
    // ten times a digit with 5 label bytes, and 2 blanks: 2 + 60 + 2 = 64.
    char text[kLabelBankColumns + 1];
    bool label_cell[kLabelBankColumns];
};

LabelBank g_banks[kLabelBankCount];
// The banks are built on first use and then kept, so a change of key map, screen mode or front
// screen shows only after con_build_key_labels.
bool g_built = false;

const char* const kBankPrefix[4] = {"  ", "S+", "C+", "SC"};

// The first key code of each bank's PF1-PF10 minus 1: PF k of bank b is
// kBankKeyBase[b] + k.
constexpr uint8_t kBankKeyBase[4] = {0x80, 0xA0, 0xC0, 0xF4};

// The filters (comment tree, tree with ID, search, ID) are not normal mode.
bool normal_mode() {
    // Modes 2 to 5 are the filters. Mode 8, set while a line is edited, counts as normal here.
    const int m = screen_state.screen_mode;
    return m < 2 || m > 5;
}

const char* builtin_slot_text(int slot) {
    if (slot >= kFirstUserSlot && slot < kFirstUserSlot + kUserCommandCount) {
        // One static row per command keeps the returned pointer valid after the call, and texts of
        // different slots don't overwrite each other. An undefined command leaves its row empty.
        static char names[kUserCommandCount][6];
        char* out = names[slot - kFirstUserSlot];
        user_command_name(slot - kFirstUserSlot, 5, out);
        return out;
    }
    for (const CommandInfo& c : kCommandTable) {
        // A row with the right slot but no label is passed over, so a later row sharing the slot
        // can still supply the text.
        if (c.slot == slot && c.label) return c.label;
        if (c.alt_slot == slot && c.alt_label) return c.alt_label;
    }
    return "";
}

const char* configured_text(int slot) {
    // Slot 112 has base 12 and reads that slot's alternate text. Null stands for both a slot out
    // of range and an empty text, which sends label_slot_text to the built-in one.
    const int base = slot >= kAltSlotBase ? slot - kAltSlotBase : slot;
    if (base < 0 || base >= kLabelSlotCount || slot < 0) return nullptr;
    const KeyLabel& kl = settings.key_labels[static_cast<std::size_t>(base)];
    const char* text = slot >= kAltSlotBase ? kl.alternate : kl.primary;
    return text[0] ? text : nullptr;
}

void build_bank(int b) {
    LabelBank& bank = g_banks[b];
    std::memset(bank.label_cell, 0, sizeof bank.label_cell);
    const bool in_view = !list_state.list_active;
    std::size_t n = 0;
    auto append = [&](const char* s, std::size_t len, bool label) {
        // Text past column 64 is dropped, which keeps the terminating zero within the array.
        for (std::size_t i = 0; i < len && n < kLabelBankColumns; ++i) {
            bank.label_cell[n] = label;
            bank.text[n++] = s[i];
        }
    };
    if (b < 4) {
        append(kBankPrefix[b], 2, false);
    } else {
        // The insert state is read only here, at build time, so switching it needs a rebuild
        // before the bank is drawn again.
        const char* prefix = screen_state.screen_mode == 8 ? (screen_state.insert_mode ? "IN" : "OV") : "  ";
        append(prefix, 2, false);
    }
    for (int k = 1; k <= 10; ++k) {
        if (k == 6) append("  ", 2, false);
        // Key 10 is shown as 0, since 10 % 10 is 0.
        const char digit = static_cast<char>('0' + k % 10);
        append(&digit, 1, false);
        char label[6] = "     ";
        // In bank 1, k = 3 gives A0h + 3 = A3h, the code of S+PF3. The input bank has no commands,
        // so its labels stay blank.
        if (b < 4) command_label(key_command(static_cast<uint8_t>(kBankKeyBase[b] + k)), in_view, label);
        append(label, 5, true);
    }
    bank.text[n] = 0;
}

}  // namespace

bool label_slot_configured(int slot) { return configured_text(slot) != nullptr; }

const char* label_slot_text(int slot) {
    if (const char* text = configured_text(slot)) return text;
    return builtin_slot_text(slot);
}

void user_command_name(int n, int max, char* out) {
    out[0] = 0;
    if (n < 0 || n >= kUserCommandCount) return;
    const char* text = settings.user_commands[n];
    if (!text[0]) return;
    char word[81];
    std::size_t len = 0;
    while (text[len] && text[len] != ' ' && len < sizeof word - 1) {
        word[len] = text[len];
        ++len;
    }
    word[len] = 0;
    const std::size_t cut = sjis_copy_cut(out, word, static_cast<std::size_t>(max));
    // With max 5, "ls -l" gives the word "ls", then three blanks and the zero.
    std::memset(out + cut, ' ', static_cast<std::size_t>(max) - cut);
    out[max] = 0;
}

void command_label(uint8_t command, bool in_view, char out[6]) {
    // Six bytes include the terminating zero. Each early return below therefore leaves a valid
    // blank label.
    std::memcpy(out, "     ", 6);
    const CommandInfo* info = command == cmd::none ? nullptr : command_info(command);
    if (!info) return;
    if ((info->flags & command_flag::tree_only) && normal_mode()) return;
    if (in_view && !info->view) return;
    int slot = info->slot;
    // With this flag the screen mode alone picks the slot; for other commands an alternate slot
    // applies in the content view.
    if (info->flags & command_flag::alt_outside_normal) slot = normal_mode() ? info->slot : info->alt_slot;
    else if (info->alt_slot >= 0 && in_view) slot = info->alt_slot;
    if (slot < 0) return;
    const char* text = label_slot_text(slot);
    const std::size_t len = std::strlen(text);
    // Only the text's own bytes are copied, so a shorter label keeps the blanks behind it.
    std::memcpy(out, text, len < 5 ? len : 5);
}

void con_build_key_labels() {
    for (int b = 0; b < kLabelBankCount; ++b) build_bank(b);
    g_built = true;
}

void con_show_key_labels(int bank) {
    if (bank < 0 || bank >= kLabelBankCount) bank = 0;
    if (!g_built) con_build_key_labels();
    screen_state.label_bank = static_cast<int8_t>(bank);
    const LabelBank& lb = g_banks[bank];
    const auto plain = static_cast<uint8_t>(settings.color_table[35] & 7);
    const auto label = static_cast<uint8_t>(plain | 0x08);  // reverse video
    // Runs of label and non-label columns, each in its attribute; a
    // double-byte character never straddles a run (labels hold whole ones).
    int start = 0;
    const int len = static_cast<int>(std::strlen(lb.text));
    while (start < len) {
        // The first run is columns 0 to 2 (prefix and digit 1), the next is columns 3 to 7 (the
        // label of key 1).
        int end = start;
        while (end < len && lb.label_cell[end] == lb.label_cell[start]) ++end;
        char run[kLabelBankColumns + 1];
        std::memcpy(run, lb.text + start, static_cast<std::size_t>(end - start));
        run[end - start] = 0;
        con_system_line(start + 1, run, lb.label_cell[start] ? label : plain);
        start = end;
    }
    // The rest of the 80-column line is blanked: a 64-byte bank leaves 16 blanks from column 65.
    char blanks[81];
    std::memset(blanks, ' ', 80);
    blanks[80 - len] = 0;
    con_system_line(len + 1, blanks, plain);
}

const char* key_label_bank_text(int bank) {
    if (bank < 0 || bank >= kLabelBankCount) return "";
    if (!g_built) con_build_key_labels();
    return g_banks[bank].text;
}

}  // namespace rova
