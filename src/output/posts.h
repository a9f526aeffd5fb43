// Posts: a reply text for the selected titles (or the current one) written
// into a post file, and the text editor started on it.
//
// The reply is made from a post pattern of the configuration: a header
// template, the text replied to, quoted with a prefix and re-wrapped to 77
// columns, and a footer template. 発言 (mode 1) uses the first template set
// and picks the pattern whose kind number equals the kind of the first
// selected title; 発言2 (mode 2) uses the second set, from the post-mode
// menu when the set has menu names, or pattern 1 as the skeleton menu filled
// it when a skeleton file is configured. The proposed file name comes from
// the pattern's file-name template with the pattern's running number; the
// number rises each time the proposal is taken, and typing the proposal with
// another number after its last "." sets it.
//
// Beside the post file the text replied to goes unchanged into the quote
// file "ROVA.@_@" in the temporary directory, so that the editor can show
// both; it is removed after every editor run. The editor is
// settings.editor_command (empty: $VISUAL, else $EDITOR, else vi), started
// as "editor quote-file post-file", or, when the setting holds "$p", with
// its macros ($p post file, $z quote file, $l the line where the new text
// begins in the post file, $L the first title's line in the log, $f the
// log's path). With settings.post_per_title every title gets its own
// editor run on the same post file.
//
// File names enter the command line as single shell words whatever they
// hold.
#pragma once

#include <string>

namespace rova {

struct TitleRecord;

// "ROVA.@_@" in the temporary directory.
std::string quote_file_name();

// The post operation: mode 0 発言, 1 発言2. 0 when cancelled or failed
// before the editor ran (the automatic selection of `current` is undone);
// 1 done.
int post_titles(TitleRecord* current, int mode);

// The post-mode menu of the second template set: 1 to 10, or 0 for ESC.
int post_mode_menu();

// The editor command line for the post file and the quote file (empty when
// there is none); first_line_no is the log line of the first title ($L).
std::string build_editor_command(const std::string& post_name, const std::string& quote_name,
                                 unsigned long first_line_no);

// The 発言 / 発言2 command of the screens (mode 1 / 2): for 発言2 with a
// skeleton setting the skeleton menu comes first (ESC there ends it); after
// the editor the change watch runs. 0 nothing done, 1 done, -1 the log
// changed meanwhile (read state saved: load it again), -2 it was deleted.
int post_command(TitleRecord* rec, int mode);

}  // namespace rova
