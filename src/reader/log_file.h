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
// cur_file is the number (from 1) of the open file in the run's list
// (reader/log_files.h); title_seek reopens another file of the list when a
// title lies in it.
#pragma once

#include <array>
#include <cstdint>

#include "platform/files.h"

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
};

extern LogAccess log_access;

// Opens the file for reading, computes log_size, empties the buffer and sets
// the position to 0. A file already open is closed first. Returns the stream,
// or nullptr when the path cannot be opened (missing, a directory, no read
// permission, or no plain file: a FIFO or a device is refused at once,
// without waiting). cur_file is left alone: see log_open_file.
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

// Tests only: block size 1..8192 (the program uses 8192). Empties the buffer.
void log_set_block_size(uint32_t size);

}  // namespace rova
