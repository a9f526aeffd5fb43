// The screen state: what every screen and the console layer share about the
// screen in force. One instance, `screen_state`; screen_state_reset() puts
// it back to its start (tests use it between cases).
#pragma once

#include <cstdint>

namespace rova {

struct ScreenState {
    // 1 normal, 2 comment tree, 3 comment tree with ID, 4 search, 5 ID,
    // 6 auto display, 7 auto display paused, 8 line input.
    int16_t screen_mode = 1;
    int16_t jump_mode = 0;          // 0, 1 or 2
    int16_t screen_lines = 25;      // text lines of the mode in force
    int16_t start_lines = 0;        // line count found at start-up, 0 = not known
    // 0 nothing on the message line; 1 a message is shown and later ones
    // are dropped until it is cleared; 2 messages go to standard output
    // (batch runs, never left).
    uint8_t message_shown = 0;
    bool error_flag = false;        // set by con_error_wait; log organization and rewrite refuse to run
    int8_t label_bank = 0;          // function-key label bank shown: 0 plain, 1 S+, 2 C+, 3 SC+, 4 input
    bool insert_mode = true;        // line editor: insert (true) or overwrite, kept for the whole run
    bool body_text = false;         // set while the content view writes body lines: tab and line-end marks
    bool auto_display_tick = false; // set by the auto display timer, taken by the key reader
    int32_t auto_display_step_s = 0;  // seconds until the auto display's next step
    int64_t last_key_ms = 0;        // console clock at the last key read or timed step
};

extern ScreenState screen_state;

void screen_state_reset();

}  // namespace rova
