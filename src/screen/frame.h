// The frame every screen shares: the header line (row 1: log file, mode,
// banner, clock), the current-title line (row 2), and the status line (row
// screen_lines-1: mode text, file and title counters, line counter, scroll
// arrows). The clock also runs the timed triggers of the key wait.
//
// frame_install() puts the frame's functions into the hooks through which
// the console layer, the key reader and the log reader call up: the clock,
// the mode text, the label banks (screen/labels.h), the header and file
// number while a log is read, the gauge, and the running title counter.
#pragma once

#include <cstdint>

namespace rova {

struct TitleRecord;

// Filled by the ID filters: the ID of the filter in force (8 bytes and a
// zero), shown in ID mode as "ＩＤ:%s". Empty until an ID filter runs.
extern char filter_id[9];

// Draws row 1: the shown log file's name (its last path element cut to 12
// bytes), the mode name, the banner and the clock.
void con_draw_header();

// The name the header shows for the file in front (also the name used in
// file messages), at most 12 bytes; and that file's number in the run's list.
const char* header_file_name();
int header_file_no();

// The clock of the header at column 71 of row 1 and the timed triggers of
// the key wait (idle_kind 1 background reading, 2 auto display; 0 none).
// With only_if_changed nothing happens within the second last shown.
void con_tick_clock(int only_if_changed, int idle_kind);

// Records rec as the current title and draws row 2 when its group or
// marks changed since it was last drawn, then (unless a message is shown)
// the mode text and the counters. in_view: 1 in the content view, where
// line and line_count are the last line on the page and the line count;
// 0 in the title list, where line is the number of the last record on the
// page. title_no is the current record's number, title_end the number of
// the view's end record.
void con_draw_status(int in_view, TitleRecord* rec, int title_no, int title_end, int line, int line_count);

// The left 38 columns of the status line for screen_mode; nothing while a
// message is shown.
void con_draw_mode_text();

// The running title counter while the reader reads: title_count - 1 at
// column 57 of the status line; nothing while a message is shown.
void con_show_counter(long title_count);

// The file number at column 40 of the status line (joined loads, while
// the reader moves on to the next file).
void con_show_file_number(int n);

// Forgets what row 2 shows, so that the next con_draw_status draws it
// again. Every full redraw and every command that changes marks calls it.
void con_clear_title_cache();

// Installs the frame and the labels into screen_hooks, reader_ui and
// ui_hooks.status_counter. Called at start-up and again after a child
// program (the console's restore puts ui_hooks back to its defaults).
void frame_install();

// The frame's state back to its start (tests).
void frame_reset();

}  // namespace rova
