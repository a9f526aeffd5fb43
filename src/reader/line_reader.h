// Reading the log line by line, as the reader and the recognizers see it.
//
// A log line comes in pieces of at most 80 bytes (256 when a script defines
// the format). A double-byte character that would straddle the end of an
// 80-byte piece is held back whole (its lead byte is carried) and starts the
// next piece. Only whole lines are counted in reader.line_count: a piece
// without a line end takes back the count its caller adds for it. So a
// recognizer that reads further lines itself (without check_more) adds 1 to
// reader.line_count and reader.title_lines for every piece, as the reading
// loop does.
#pragma once

namespace rova {

// read_log_line results
constexpr int kLineRead = 0;
constexpr int kLineEnd = 1;      // end of the file
constexpr int kLinePaging = 2;   // the service's paging prompt (check_more only)

// Reads the next piece into buf (81 bytes, cleared first). With check_more
// set, a raw piece that is a blank, a backspace and an LF, or a lone "next>"
// (with or without its LF), is reported as the paging prompt and left raw.
// Otherwise the piece is cleaned (line end removed, backspaces applied,
// control bytes blanked).
int read_log_line(char* buf, int check_more);

// The same for script-defined formats: buf holds 257 bytes, pieces of up to
// 256 bytes, no carried byte and no paging check.
int read_long_log_line(char* buf);

// Tests only: read_log_line delivers most lines of a log by a shorter path
// that gives the same pieces; off, every line takes the general path.
void line_reader_set_plain_path(bool on);

}  // namespace rova
