// Log file access: the one place that touches the bytes of a log file.
//
// One log file is open at a time. It is read in aligned blocks (8192 bytes;
// tests make the block smaller to reach block boundaries with a few bytes of
// fixture) into one buffer, and every reader of log text (the reading
// driver, the recognizers, the content loader, the output commands) goes
// through the same position: log_seek / log_tell / log_getc / log_gets.
// A final Ctrl-Z (1Ah) byte is not part of the log: log_size stops before it.
// log_gets drops NUL, CR and 1Ah bytes from what it delivers.
//
// A log may be in Shift-JIS, UTF-8 or EUC-JP (decided when it is opened:
// log_open). Whatever the log's encoding, the readers above get Shift-JIS:
// a log in UTF-8 or EUC-JP is converted one line at a time as it is read,
// and every position (log_pos, log_tell, log_seek, log_size, the positions
// kept in titles and caches) is a byte offset in the file as it is. A
// position always means "the next byte to deliver": after the first byte
// of a double-byte character it is the file offset of that character plus
// one, and a seek there delivers the character's second byte. A line that
// runs on for more than 8192 bytes is converted in parts, cut near the
// multiples of 8192 (log_file.cpp says where).
//
// cur_file is the number (from 1) of the open file in the run's list
// (reader/log_files.h); title_seek reopens another file of the list when a
// title lies in it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/files.h"
#include "platform/text_codec.h"

namespace rova {

struct TitleRecord;

constexpr uint32_t kLogBlockSize = 8192;

struct LogAccess {
    DosFile log_stream;                  // binary, no text translation
    uint32_t log_size = 0;               // file length, less a final 1Ah
    uint32_t log_pos = 0;                // next byte to deliver
    std::array<uint8_t, kLogBlockSize> log_block{};
    uint32_t block_start = 0;            // multiple of block_size
    uint32_t block_end = 0;              // one past the last valid byte
    bool block_valid = false;            // false: the buffer is empty
    int16_t cur_file = 0;                // number of the open file in the list
    uint32_t block_size = kLogBlockSize; // a parameter only for the tests
    TextEncoding encoding = TextEncoding::sjis;  // of the open log
    bool crlf = true;                    // its lines end in CR LF
};

extern LogAccess log_access;

// Opens the file for reading, computes log_size, decides the encoding and
// the line ends, empties the buffer and sets the position to 0. A file
// already open is closed first. Returns the stream, or nullptr when the path
// cannot be opened (missing, a directory, no read permission, or no plain
// file: a FIFO or a device is refused at once, without waiting). cur_file is
// left alone: see log_open_file.
//
// The encoding is the forced one (log_set_forced_encoding), else the one
// ROVA_LOG_ENCODING names (unless log_set_detection_only), else detect_log_encoding (platform/text_codec.h)
// of up to 64 KB of lines from the line of the first byte of 80h or above
// (looked for in the first 4 MB; a log without one is Shift-JIS). Lines end
// in CR LF unless the first line end is a bare LF.
DosFile* log_open(const char* path);

// log_open of file n of the run's list (log_file_path(n)); on success n
// becomes cur_file. Returns 0, or -1 when it cannot be opened.
int log_open_file(int n);

bool log_is_open();
void log_close();

// pos < log_size: the position becomes pos, result 0. Otherwise -1 and the
// position stays where it was.
int log_seek(uint32_t pos);

// Puts the position at the end of the log (log_size); used where a saved
// position at the very end must be restored, which log_seek refuses.
void log_seek_end();

uint32_t log_tell();
int log_eof();                       // 1 when log_pos >= log_size

// The byte at the position, which advances by one; -1 at the end.
int log_getc();

// Reads from the position up to and including an LF, or until n - 1 bytes
// are stored, and terminates buf. NUL, CR and 1Ah are neither stored nor
// counted. nullptr when the position is at the end or the end came before any
// byte was stored; else buf.
char* log_gets(char* buf, int n);

// Maps rec; when its file_no differs from cur_file, closes the open log and
// opens file file_no of the list (the same name with a single log file),
// making it cur_file. Then log_seek(pos). Returns log_seek's result, or -1
// when the file cannot be opened.
int title_seek(TitleRecord* rec, uint32_t pos);

// Reads as log_gets does, but delivers the bytes of the file as they are,
// without conversion (the same bytes as log_gets for a Shift-JIS log): for
// copying a log's own bytes into another file.
char* log_gets_raw(char* buf, int n);

// The encoding every later log_open takes, or std::nullopt to go back to
// the environment and detection. For a setting or a switch.
void log_set_forced_encoding(std::optional<TextEncoding> e);
// Every later log_open detects the encoding, whatever ROVA_LOG_ENCODING
// says (--log-encoding=auto); log_set_forced_encoding ends it.
void log_set_detection_only();
std::optional<TextEncoding> log_forced_encoding();

// The open log's encoding (Shift-JIS when none is open).
inline TextEncoding log_encoding() { return log_access.encoding; }

// A Shift-JIS text (ROVA's own: a heading, a separator) in the open log's
// encoding; with line_ends, each LF also becomes CR LF when the log's lines
// end so (an LF after a CR stays alone).
std::string log_text_from_sjis(std::string_view sjis, bool line_ends);

// How log_open would take the file at path: its encoding and line ends.
// false when it cannot be opened.
bool log_detect_file(const char* path, TextEncoding* encoding, bool* crlf);

// The encoding that log text written into the file at path takes, so that
// the file keeps one encoding: its own when it exists and shows one (a byte
// of 80h or above in its first 4 MB, or a forced encoding), else the open
// log's. For category files.
TextEncoding log_encoding_for(const char* path);

// The bytes to deliver from the position that are in memory already, for a
// reader that takes whole lines from them itself: bytes[0..avail) are the
// next bytes log_getc would deliver (Shift-JIS, none dropped yet), and
// bytes[0..room) may be read (beyond avail they are stale). false when
// nothing is there yet: a Shift-JIS log offers only its block buffer and
// reads nothing; a converted log converts the line at the position.
struct LogWindow {
    const uint8_t* bytes;
    std::size_t avail;
    std::size_t room;
};
inline bool log_window(LogWindow* w);
// Moves the position past the first n bytes (n <= avail) of the window.
inline void log_window_take(std::size_t n);

// The same for a log in UTF-8 or EUC-JP (the inline forms call them).
bool log_converted_window(LogWindow* w);
void log_converted_take(std::size_t n);

inline bool log_window(LogWindow* w) {
    const LogAccess& a = log_access;
    if (a.encoding != TextEncoding::sjis) return log_converted_window(w);
    const uint32_t pos = a.log_pos;
    if (!a.block_valid || pos < a.block_start || pos >= a.block_end || pos >= a.log_size) return false;
    const uint32_t stop = a.block_end < a.log_size ? a.block_end : a.log_size;
    const std::size_t off = pos - a.block_start;
    *w = {a.log_block.data() + off, stop - pos, a.log_block.size() - off};
    return true;
}

inline void log_window_take(std::size_t n) {
    if (log_access.encoding != TextEncoding::sjis) return log_converted_take(n);
    log_access.log_pos += static_cast<uint32_t>(n);
}

// Tests only: block size 1..8192 (the program uses 8192). Empties the buffer.
void log_set_block_size(uint32_t size);

}  // namespace rova
