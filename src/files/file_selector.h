// The file-name prompt and the directory listing behind it.
//
// ask_log_file asks for a file name on the message line (the line editor in
// path mode: ↑ and ↓ take the last path element off). When the answer names
// a directory, or is empty, a window lists that directory; the user walks
// through directories (".." goes up) and picks a file, whose full name is
// the answer. ESC in the listing brings the prompt back with the directory
// in it, ending in '\', so the path can be edited by hand. A name that is
// not a directory (a file, a new name, a wildcard pattern) is the answer as
// typed.
//
// Listing: every entry but ".", with ".." first outside the root, hidden
// (dot) files only when `list_hide_system` is clear, in the order that
// `dir_sort_mode` asks (0 as the directory holds them; 1/2 names up/down;
// 3/4 oldest/newest first; directories always before files). Files that
// have a line in the unread memory are marked '*' (all read) or '+'.
//
// Paths are texts in the DOS form of the platform ("C:\DIR\NAME", '/' also
// separates). Names are kept as the directory holds them, byte for byte, so
// that the name chosen always opens its file; only the window and the
// prompt show them converted (a UTF-8 name as Shift-JIS, with "・" for a
// character Shift-JIS has not). What the user types at the prompt is
// Shift-JIS text and becomes a name in the locale's encoding (UTF-8 on a
// UTF-8 locale); the part of the start text left as shown keeps its bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/files.h"

namespace rova {

// classify_path results.
constexpr int kPathIsDir = 0x4000;
constexpr int kPathNotDir = 0x8000;

// Attribute bits of a listed entry, as the directory search gave them, and
// the two bits the listing adds for the unread memory.
constexpr uint8_t kAttrReadOnly = 0x01;
constexpr uint8_t kAttrHidden = 0x02;
constexpr uint8_t kAttrSystem = 0x04;
constexpr uint8_t kAttrDirectory = 0x10;
constexpr uint8_t kAttrArchive = 0x20;
constexpr uint8_t kMarkAllRead = 0x80;  // unread memory line with '@'
constexpr uint8_t kMarkReadSome = 0x40;  // unread memory line without

// One entry of a listing; nodes and names live on the far heap.
struct DirListEntry {
    DirListEntry* next;
    DirListEntry* prev;
    uint8_t attr;
    int64_t mtime;  // seconds since 1970
    int64_t size;
    char* name;     // as the directory holds it
};

struct DirListing {
    DirListEntry* head = nullptr;
    DirListEntry* tail = nullptr;
    int count = 0;
};

// The listing of the last directory search; freed before each new one.
extern DirListing dir_listing;

void free_dir_listing();

// The selector's state back to its start: no listing held.
void file_selector_reset();

// Puts an entry into dir_listing at its place by dir_sort_mode. false when
// no memory was left (the entry is left out).
bool add_dir_entry(const char* name, uint8_t attr, int64_t mtime, int64_t size);

// Lists the directory `dir` (a full path from classify_path) into
// dir_listing. The number of entries, or -1 when the directory could not be
// read or holds nothing to list.
int list_directory(const char* dir);

// Whether the text names a directory. kPathIsDir: it does, and the text
// has become its full path (an empty text is the current directory, "X:"
// the root); kPathNotDir: it does not (a file, a wildcard, a name that does
// not exist), the text unchanged.
int classify_path(std::string& text);

// Lists and picks, starting from the text. 0: the text is a name that is not
// a directory (a chosen file's full path, or the text as it was); kPathIsDir:
// the user left with ESC, the text holds the directory; -1: nothing could be
// listed (the text holds the directory).
int browse_directory(std::string& text);

// The file-name prompt on the message line, starting with the text in buf
// (capacity cap, zero included). true with the answer in buf; false when the
// user pressed ESC (buf unchanged). An answer too long for buf is given
// relative to the current directory when that fits; otherwise the user is
// told and asked again.
bool ask_log_file(const char* prompt, char* buf, std::size_t cap);

// --- pieces the windows share ---------------------------------------------

// A name as the windows show it (name_for_screen): Shift-JIS names as they
// are, UTF-8 names converted ("・" for characters Shift-JIS cannot hold),
// control bytes and bytes that make no character as '?'.
std::string display_name(const char* raw);

// The listing line of an entry (47 columns).
std::string dir_entry_line(const DirListEntry& e);

// " YY-MM-DD HH:MM" in local time.
std::string file_date_text(int64_t mtime);

// Name and extension in the 12 columns of a directory line ("%-8s.%-3s",
// "%-8s.   " without an extension); a name that does not have that shape
// is shown whole, cut with '~' when longer.
std::string name_columns(const char* raw);

// The size in 7 columns; larger sizes in kilobytes ("12345K") or megabytes.
std::string size_columns(int64_t size);

// Compares two names character by character, a Shift-JIS double-byte
// character counting as one 16-bit code: <0, 0, >0.
int compare_names(const char* a, const char* b);

// Appends a path separator unless the text ends in one: '\', or '/' where a
// '\' would be taken as the second byte of a double-byte character.
void append_separator(std::string& text);

}  // namespace rova
