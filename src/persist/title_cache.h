// The title cache files of read tracking modes 3 to 5: per log file a
// section with one line per title, so that the next load rebuilds the title
// list without parsing the log and the read marks and tags come back.
//
// Name: settings.unread_file followed by the log's name (its full path when
// unread_file is empty), the extension (from the last '.' of the name)
// replaced by '.' and settings.cache_suffix unless the suffix begins with
// '.'. Logs of the same name in different directories share one file.
//
// A section is
//   KEY                 the log's full path ("C:\DIR\NAME"); only these
//                       lines have ':' as their second character
//   *POS,TEXT | @POS,TEXT | **
//                       the check line: '*' some item unread, '@' all read;
//                       POS (hex) the start of the last title before the
//                       end-of-data record and TEXT the log line there;
//                       "**" is trusted without a check (it is read, but
//                       never written: a rewrite writes a check line of
//                       the new log)
//   records             one per title in log order, separators left out,
//                       the last one for the end-of-data record:
//                       kind,flags,number,start,end,group,depth,-line,id,
//                       msg,room,ref,text   (hex without leading zeros,
//                       flags AND 0F34h), or with short_cache_records only
//                       the flags ("ffff" for the end-of-data record)
// Files are text files (CR LF line ends); the cache file is always written
// whole under a temporary name and renamed over the old one.
#pragma once

#include <cstdint>
#include <string>

namespace rova {

struct TitleRecord;

// The flags a cache record keeps: long_header, read, tagged, the two
// pattern-class bits, list_line, hidden.
constexpr uint16_t kCacheFlags = 0x0F34;

// The cache file name for a log, or "" when the settings would make it the
// log file itself (the cache is then not used: it would overwrite the log).
std::string title_cache_name(const char* log_path);

// path with the extension of its last element (from its last '.') replaced
// by '.' and ext; a name without '.' gets ".ext" appended.
std::string replace_extension(const std::string& path, const char* ext);

// ------------------------------------------------------------- reading
// The reader's side (installed as title_cache_source, see
// reader/title_cache_source.h). One section is open at a time.

// Finds the log's section; 0: the file stands after its header line, -1: no
// cache file or no section.
int open_cache_section(const char* log_path);
// The next line of the open section, cleaned, at most n - 1 bytes; with peek
// set it is not consumed. -1 at the next header line or the end of the file.
int read_cache_line(char* buf, int n, int peek);
// Builds one TitleRecord from the next full record and appends it to the
// title store (with a separator before it where a forum or HP message
// number jumps, unless separators are off): 0 more follow, 1 the section
// ended (its end-of-data record was read, or the line was not a record), -1
// no memory (reported).
int read_cache_record();
void close_cache_section();

// ------------------------------------------------------------- writing

// The fields of one record line.
struct CacheFields {
    uint16_t kind = 0;
    uint16_t flags = 0;
    uint16_t number = 0;
    uint32_t start_pos = 0;
    uint32_t end_pos = 0;
    uint16_t group_number = 0;
    uint16_t depth = 0;
    uint32_t line_no = 0;
    char id[9] = {};
    uint32_t msg_no = 0;
    uint16_t room = 0;
    uint32_t ref_no = 0;
    char text[80] = {};
};

// The fields of rec as it stands (rec is mapped here).
CacheFields cache_fields_of(TitleRecord* rec);

// The record line for f without its line end: full, or the short form
// (the flags only) when short_form is set.
std::string format_cache_record(const CacheFields& f, bool short_form);

// Starts rewriting the log's cache file: the work file is made, the other
// sections are copied into it, and (unless drop) the log's header line is
// written, so that its new section follows. 0 ready, -1 failed (reported).
int begin_cache_update(const char* log_path, bool drop);
// One line (without its line end) of the new section. 0, -1 failed (reported).
int write_cache_line(const char* text);
// The record line of f in the form settings.short_cache_records chooses.
int write_cache_record(const CacheFields& f);
// commit: the rest of the old file is copied and the work file replaces the
// cache file (0, or -1 reported: the old file stays). Otherwise the work is
// thrown away and the cache file stays as it was (0).
int end_cache_update(bool commit);
// Whether an update is open (begin_cache_update succeeded, not yet ended).
bool cache_update_open();

// The check line of the loaded log: mark '*' or '@', the start of the last
// title before the end-of-data record and the log line there. When the log
// was changed by another program since it was opened, the line names a
// position past any end, so that the next load does not trust the positions
// (it parses the log and puts the marks back by kind and text).
std::string cache_check_line(char mark);

// The loaded log's section, written at the exit processing without a
// rewrite (modes 3 to 5; nothing with -M or ｷｬﾝ終, nothing when no file of
// the run changed).
void save_title_cache();

// Writes the section unconditionally (save_title_cache without its tests).
void write_title_cache_section();

// Removes the log's section from its cache file (the log is gone).
void drop_cache_section(const char* log_path);

}  // namespace rova
