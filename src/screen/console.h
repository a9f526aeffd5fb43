// The console layer: the only way the screens touch the screen.
//
// Everything above works in 1-based text coordinates (column 1-80, row 1 to
// screen_lines), in attributes chosen by role from settings.color_table, and
// in Shift-JIS text. Row 1 is the header, row 2 the current-title line, rows
// 3 to screen_lines-2 the list or text area, row screen_lines-1 the status
// line that doubles as the message line; the function-key labels sit on the
// system line below the text rows.
//
// The layer writes cells at an output position (con_locate) in the current
// attribute, as the FM-R display BIOS did; the visible cursor moves only with
// con_goto. Console escape sequences written with con_write are interpreted
// by the platform, never passed to the terminal.
//
// The device is the terminal unless a test installs a headless one with
// con_use_device().
#pragma once

#include <cstdint>

#include "platform/console/console_device.h"

namespace rova {

// The console device in use; the terminal one is made on first use.
ConsoleDevice& con_device();
// Installs `dev` (not owned) in place of the terminal; nullptr goes back to
// the terminal. Tests install a HeadlessConsole.
void con_use_device(ConsoleDevice* dev);

// Set-up and restore. mode 2 at program start, 0 after a child program, 1
// after the TYPE display (leaves Ctrl-C handling alone). con_setup returns
// 1, or -1 when there is no terminal to take (standard input or output is
// not a terminal), or -2 when the terminal cannot show the screens
// (con_refusal says why); the caller reports that and ends. From the set-up
// on, SIGTERM and SIGHUP end the run through the screens
// (con_terminating).
int con_setup(int mode);
void con_restore(int keep_break_off);
// Why the last con_setup refused the terminal (English), or nullptr.
const char* con_refusal();

// The run must end (SIGTERM, SIGHUP, the terminal gone): every key read is
// ESC and every screen leaves as at a quit without questions; the driver
// saves the read state and ends the process (termination.h).
bool con_terminating();

// Output position, visible cursor, attributes.
void con_locate(int col, int row);
void con_goto(int col, int row);
void con_set_attr(uint8_t attr);
void con_set_color(int index);  // color_table[index], 0..38
void con_normal();              // colour 6
uint8_t con_attr();             // the current attribute
int con_col();                  // the output position
int con_row();

// Cells and text.
void con_put_char(uint16_t code);
void con_put_text(const char* text);
void con_fill_line(int index);
// Scrolls the rectangle by one line: dir 0 up (rows move up), 1 down.
void con_scroll(int dir, int col1, int row1, int col2, int row2);
void con_clear_screen();
void con_cursor_on();
void con_cursor_off();

// Line modes.
int con_screen_lines();
void con_lines_toggle();
void con_lines_restore(int n);
// The line mode in force, and putting it back after something that changed
// it (the help pages, the TYPE display, a child program). Unlike a line
// count, the mode still means the same when the terminal has changed size
// meanwhile. The screen is cleared when the mode changes.
LineMode con_line_mode();
void con_line_mode_restore(LineMode mode);
// The line mode the start-up asks for: 1 the 20-line mode (the screen
// cleared), 2 the full one, else the mode in force.
void con_start_line_mode(int mode);

// The message line and questions.
int con_ask_yes_no(const char* question);
void con_message(const char* text);
void con_message_wait(const char* text);
void con_error_wait(const char* text);
void con_prompt(const char* text);
void con_notice(const char* text);
// Before the set-up: text in red on the plain terminal at column 10 of row
// 5, and below it the request to press a key (on output that is no
// terminal, two lines).
void con_plain_error(const char* text, const char* press_key);
// While the terminal is handed back (the TYPE display): the prompt on the
// message line, blanked first, in the prompt colour.
void con_plain_prompt(const char* text);
void con_clear_message_line();
void con_erase_to_end(int col);

// Window and progress gauge.
void con_draw_window(int col, int row, int height, int width, const char* title, const char* footer);
void con_gauge_open(const char* title, bool escapable);
void con_gauge_update(long done, long total);
// Takes the gauge away: the cells it covered come back (unless the screen
// has changed size since, when the screen redraws itself anyway).
void con_gauge_close();

// Standard output of the program: console escape sequences (cursor
// placement "\e[%d;%dH", "\e[2K", "\e[=2l"/"\e[=3l" line modes, "\e[=7l/h",
// colours "\e[..m") act on the screen. Before the set-up, and in batch runs,
// the text goes to the process's standard output as UTF-8 with only colour
// changes kept: the driver's start-up errors and batch output use this.
void con_write(const char* text);

// Draws what changed on the terminal now (the key waits do it themselves).
void con_flush();

// The function-key label line: writes Shift-JIS text at column col (1-80)
// of the system line below the text rows in attribute attr.
void con_system_line(int col, const char* text, uint8_t attr);

// After the terminal changed its size: takes the new line count into
// screen_lines, lets the screen redraw itself (screen_hooks.redraw) and
// shows the label bank again. True when there was a resize. The key waits
// call it; a screen's own wait loop may too.
bool con_check_resize();

// The console's clocks: wall time in seconds, and a millisecond count for
// timers (virtual on the headless console).
int64_t con_time();
int64_t con_clock_ms();

// Runs a child program with the terminal handed back (the bracket below)
// through the command processor; returns its exit code, or -1 when it could
// not be started. The calling screen redraws itself afterwards.
int con_run_child(const char* shell_command);
// The bracket itself, for callers that run the child their own way.
void con_child_begin();
void con_child_end();

}  // namespace rova
