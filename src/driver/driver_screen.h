// The screen side of the driver's run: setting the console up and down,
// the error notice in the middle of the screen, and what the screen shows
// while a log file is being loaded. Only interactive runs call these.
#pragma once

#include <cstddef>

namespace rova {

// Start-up: console set-up, line mode, the empty screen with its header.
// Remembers the line count found, for screen_end. false when there is no
// terminal to take.
bool screen_start();

// Batch runs have no screen: every message of every layer becomes a line
// on standard output.
void screen_batch_start();

// End of the run: line count of the start, console restored, cursor on.
void screen_end();

// The notice at column 10, rows 5 and 6, and the wait for a key.
void screen_error_wait(const char* text);

// Before the console is set up: the same on the plain terminal.
void screen_startup_error(const char* text);

// A new log: the empty screen with header, and the file counters on the
// status line while it is read.
void screen_prepare_file();
void screen_show_progress(int index, int count);

// A message on the message line, no wait.
void screen_message(const char* text);

// A line of input on the message line after the prompt, starting with the
// text in buf (capacity cap, zero included). false for ESC or an empty text.
bool screen_ask_line(const char* prompt, char* buf, std::size_t cap);

// Text lines of the screen in force.
int screen_line_count();

}  // namespace rova
