// The unread memory table: how many items at the start of each log have been
// read, kept between runs in the unread memory file (ROVA.DAT).
//
// The file holds one line per log, its key being the log's full path in the
// form "C:\DIR\NAME" (dos_full_path), followed by one blank and either
//   COUNT           the first COUNT items are read, or
//   @COUNT TIME     all COUNT items are read; TIME is the log's modification
//                   time in seconds since 1970 (absent in lines written by
//                   log organization).
// The driver loads the table at start-up, looks a log up before it is shown,
// replaces its line when the title list ends and writes the file at the end
// of the run. Log organization adds lines for its output files the same way.
#pragma once

#include <array>
#include <cstdint>
#include <set>
#include <string>

namespace rova {

constexpr int kUnreadSlots = 1000;
// A key is a full path; on this system paths are far longer than on DOS, so
// lines and keys are not held to the old 139 bytes.
constexpr int kUnreadKeyMax = 4096;
constexpr int kUnreadLineMax = kUnreadKeyMax + 48;

struct UnreadMemory {
    std::array<char*, kUnreadSlots> unread_lines{};  // far-heap texts, or empty
    bool loaded = false;                   // loaded in this run: only then it is saved
    bool whole = true;                     // every line of the file was taken (not
                                           // after memory ran out): only then it is written
    char unread_key_path[kUnreadKeyMax + 1] = {};  // key of the current log
    char unread_log_path[kUnreadKeyMax + 1] = {};  // its name as given (the key is
                                                   // upper-cased: no name to open)
    int32_t unread_position = 0;           // read items to remember; < 0: all read; 0: nothing
    std::set<std::string> touched;         // keys whose line this run set or removed
};

extern UnreadMemory unread_memory;

// Frees every line and returns the table to its start state.
void unread_memory_reset();

// Reads the file into the empty slots in order, at most 1000 lines, each
// cleaned of its line end and control bytes. A missing file is no error. The
// table counts as loaded afterwards. Result 0, or -1 when memory ran out
// (the lines read so far stay, and the table is no longer whole: the file
// is then never written over).
int load_unread_memory(const char* path);

// The slot whose key is the full path of `path`, or -1. With keep set the key
// goes to unread_key_path and the path itself to unread_log_path.
int find_unread_line(const char* path, bool keep);

// The start value of a found slot: the number after its key, one '@' passed
// over ("KEY @12 ..." gives 12). 0 for an empty or malformed slot.
int32_t unread_start_value(int slot);

// Puts the line for unread_key_path and unread_position into the table,
// replacing `slot` (-1: the first empty slot). Position 0 stores nothing
// (the old line is dropped all the same). Result 0; -1 when memory ran out
// or the table is full (the line is lost).
int update_unread_line(int slot);

// Stores a ready-made line ("KEY COUNT" or "KEY @COUNT") for another file,
// replacing that file's line. Used by log organization for its output files.
int put_unread_line(const char* key, const char* value);

// Removes the line of the key (a category file whose count is 0 again).
void drop_unread_line(const char* key);

// Writes the file anew with this run's lines: under the file's lock (other
// runs saving at the same time wait), the file is read again, the lines of
// the keys this run set or removed are replaced, added or left out, and
// every other line stays as the file has it (another run's lines are never
// lost, and a file of more than 1000 lines keeps the rest). Lines whose
// text after the blank begins with '0' are dropped. The new file is written
// under a temporary name and renamed over the old one; missing directories
// of the path are created. Result 0 written, -1 not written (the old file
// stays): also when the table was not loaded whole.
int save_unread_memory(const char* path);

}  // namespace rova
