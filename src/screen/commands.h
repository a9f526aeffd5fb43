// The command table of the screens: one row per command code
// (config/command_codes.h) with everything the screens know of it — its
// function-key label, its help texts, and what it does in the title list and
// in the content view.
//
// The title list and the content view read a key, map it to a command code
// (key_command) and run the row's action for their screen; the label line
// and the help pages are built from the same rows, so a command is changed
// in one place. The actions themselves live with their screen
// (screen/command_actions.h).
#pragma once

#include <climits>
#include <cstdint>

#include "config/command_codes.h"

namespace rova {

// What an action returns: kStay, and the screen reads the next key; any
// other value leaves the screen with it (title_list_run's kList* or a log
// file number, content_view_run's kView*).
constexpr int kStay = INT_MIN;

// A child program (the editor, the shell, a user command) may change the
// log: both screens leave with these when the change watch found it changed
// (its read state saved, to be loaded again) or deleted.
constexpr int kLeaveLogChanged = -4;
constexpr int kLeaveLogDeleted = -5;

// The change watch's answer after a child program (0 unchanged, -1
// changed, -2 deleted) as an action's result: the screen leaves, or
// `redraw` draws it again and it stays.
int after_child_program(int watch, void (*redraw)());

// A command's action on one screen; `arg` is the row's argument (the
// direction of a move, the kind of an output, a user command's number).
using CommandAction = int (*)(int arg);

namespace command_flag {
// Its label means nothing in normal mode (→選, 無CMT).
constexpr uint8_t tree_only = 1;
// Its alternate label stands for the narrowed views (ｺﾒﾝﾄ/ﾉｰﾏﾙ), not for the
// content view.
constexpr uint8_t alt_outside_normal = 2;
}  // namespace command_flag

// One command. Its label: a slot of the label line with a built-in text,
// and an alternate slot and text where there is one (" 前項"/" 次項" in the
// content view, " ﾉｰﾏﾙ" out of normal mode); user commands 21h-2Fh have no
// built-in label, theirs is the user command's name. Its help: the title
// list's text, and the content view's where it differs (nullptr: the same).
// Its actions: nullptr where the command does nothing on that screen; a
// command without a view action is not there ("無効なｷｰ入力です") and has no
// label and no help row in the view.
struct CommandInfo {
    uint8_t code;
    int16_t slot;
    int16_t alt_slot;
    const char* label;
    const char* alt_label;
    const char* help_list;
    const char* help_view;
    CommandAction list;
    CommandAction view;
    int arg;
    uint8_t flags;
};

constexpr int kCommandCount = 70;
extern const CommandInfo kCommandTable[kCommandCount];
// The help text of ｺﾒﾝﾄ/ﾉｰﾏﾙ's second row: back to normal.
extern const char* const kCommandNormalHelp;

// The row of a command code, or nullptr.
const CommandInfo* command_info(uint8_t code);

// The command's help text on the title list (in_view false) or the content
// view; nullptr when the command is not on that screen.
const char* command_help(const CommandInfo& c, bool in_view);

// A key code's command in the key map in force (cmd::none: the key does
// nothing). While the run ends (con_terminating) the ESC key is ESC.
uint8_t key_command(uint8_t key_code);

}  // namespace rova
