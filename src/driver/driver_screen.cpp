/*
 * Brackets an interactive run between console set-up and restore, and turns the driver's notices
 * and load progress into console calls. The header, mode text and key labels are drawn through
 * reader_ui and screen_hooks. screen_state ties the functions together: screen_start stores the
 * line counts that the progress line and screen_end read later.
 */
#include "driver/driver_screen.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "config/settings.h"
#include "platform/hooks.h"
#include "platform/sjis_text.h"
#include "platform/text.h"
#include "driver/driver_messages.h"
#include "reader/read_driver.h"
#include "screen/con_hooks.h"
#include "screen/list_actions.h"
#include "screen/console.h"
#include "screen/frame.h"
#include "screen/keyboard.h"
#include "screen/line_editor.h"
#include "screen/navigation.h"
#include "screen/screen_state.h"

namespace rova {
namespace {

// Only the two file numbers are filled in; the title counts are literal zeros.
constexpr const char* kFmtFileCounters = " %3d/%3dﾌｧｲﾙ    0/   0ﾀｲﾄﾙ  ----- ﾗｲﾝ 　　"_sj;

}  // namespace

bool screen_start() {
    if (con_setup(2) < 0) return false;
    frame_install();
    screen_state.jump_mode = settings.jump_mode_start;  // JUMP@ changes it for the rest of the run
    con_cursor_off();
    // Read before the line mode is applied, because screen_end passes this count to
    // con_lines_restore.
    screen_state.start_lines = static_cast<int16_t>(con_screen_lines());
    con_start_line_mode(settings.start_line_mode);
    screen_state.screen_lines = static_cast<int16_t>(con_screen_lines());
    con_lines_restore(screen_state.screen_lines);
    // Read again so that the stored count is what the console reports after the restore.
    screen_state.screen_lines = static_cast<int16_t>(con_screen_lines());
    con_clear_screen();
    screen_state.screen_mode = 1;
    reader_ui.draw_header();
    return true;
}

void screen_batch_start() {
    // Any nonzero value makes screen_show_progress skip its counters.
    screen_state.message_shown = 2;
    ui_hooks.message = con_message;
    ui_hooks.message_wait = con_message_wait;
    ui_hooks.error_wait = con_error_wait;
}

void screen_end() {
    con_lines_restore(screen_state.start_lines);
    con_restore(0);
    con_clear_screen();
    con_cursor_on();
}

void screen_error_wait(const char* text) {
    // Drawn again when the terminal changes size during the wait: the
    // header, the status line's mode text and the message.
    static const char* shown = nullptr;
    // Static, because the captureless lambdas below cannot hold the parameter.
    shown = text;
    static void (*const draw)() = [] {
        con_locate(10, 5);
        con_notice(shown);
        con_locate(10, 6);
        con_notice(kMsgPressKey);
    };
    ScreenHookScope redraw(screen_hooks.redraw, [] {
        reader_ui.draw_header();
        screen_hooks.draw_mode_text();
        draw();
    });
    draw();
    con_wait_key();
}

void screen_startup_error(const char* text) {
    con_plain_error(text, kMsgPressKey);
    con_wait_key();
}

void screen_prepare_file() {
    con_clear_screen();
    screen_state.screen_mode = 1;
    list_state.list_active = true;
    screen_hooks.build_key_labels();
    reader_ui.draw_header();
}

void screen_show_progress(int index, int count) {
    con_normal();
    screen_hooks.draw_mode_text();
    // The mode text is refreshed either way, but the counters give way to a message.
    if (screen_state.message_shown) return;
    char text[96];
    // File 3 of 12 starts the text with "   3/ 12".
    std::snprintf(text, sizeof text, kFmtFileCounters, index, count);
    // Rows count from 0, so 25 lines put this on row 24.
    con_locate(39, screen_state.screen_lines - 1);
    con_set_color(14);
    con_put_text(text);
    con_normal();
    con_flush();
}

void screen_message(const char* text) { con_message(text); }

bool screen_ask_line(const char* prompt, char* buf, std::size_t cap) {
    return ask_file_name_typed(prompt, buf, cap);
}

int screen_line_count() { return screen_state.screen_lines; }

}  // namespace rova
