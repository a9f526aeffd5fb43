// Log organization: the titles of the loaded log appended to category files.
//
// For every title a file name is made from the name template of its kind in
// the major ("大") or the detailed ("詳") classification table, and the
// title's content is appended to that file; slot 000 of a table names the
// file of kinds without a line of their own. The templates know the forum or
// area of the title, its room, its author, its number and today's date
// (expand_category_name lists the macros), and the "ﾌｧｲﾙ" table turns IDs
// into file-name words.
//
// Organization runs from the title list (ﾛｸﾞ大 / ﾛｸﾞ詳, on all titles or on
// the selected ones) or for each log of a batch run (-o / -p). Both run with
// the log directory ("ログ", -D) as the current directory, so relative names
// land there. The log itself is never changed here; a batch run may dispose
// of it afterwards (the driver, "ﾊﾞｯﾁ").
//
// Category files are DOS text files like the logs: appended to, or, for a
// name that begins with ">", replaced as a whole (written under a temporary
// name and renamed over the old one when complete). With unread memory mode
// 1 or 2 each category file gets its line in the unread memory table, so
// that it opens after the titles that were already read when they were
// organized.
//
// Values taken from the log (IDs, names, captures) never make a file name
// leave the log directory: they lose '/' and '\', cannot form a "." or ".."
// path element, and an empty value cannot turn the rest of a template into
// a path from the root.
#pragma once

#include <cstdint>

namespace rova {

struct TitleRecord;

constexpr int kCategoryNameMax = 128;  // bytes of a category file name
constexpr int kClassMajor = 0;         // the major classification
constexpr int kClassDetailed = 1;      // the detailed classification

// The values the name macros stand for. Header values are taken from the
// area headers as the organization passes them; title values from the
// title being organized.
struct OrganizeValues {
    char hp_room_id[9];      // $h: the last HP room header (kind 128)
    char other_area_id[9];   // $i: mail, billing, opening and the like
    char forum_id[9];        // $F, $f: forums, patios, rooms, libraries
    char last_header_id[9];  // $I: any area header
    char room2[8];           // $M, $m, $l, $b: the header's room, 2 digits
    char room_decimal[8];    // $L: the same in decimal
    char title_id[9];        // $N: the title's own ID
    char number_text[12];    // $C: "%05lu" of its message number
    char group_short_id[9];  // $A
    char room_code[4];       // $B
};
extern OrganizeValues organize_values;

// Expands a name template with organize_values and the date and time of the
// last refresh_date_values into out (kCategoryNameMax + 1 bytes). Returns
// the length. Macros: $A group short ID, $B room code, $C first two digits
// of the number (looked up), $D day, $F/$f forum ID (looked up), $H hour,
// $I last header ID (looked up), $J hour on the 12-hour clock, $L room
// (decimal), $M/$m/$l room (2 digits), $N title ID up to its '@' with '.'
// as '_' (looked up), $O/$o/$t markers (nothing), $P AM/PM, $S seconds, $T
// month, $V Japanese weekday, $W weekday name, $Y year (2 digits), $a month
// as one character, $b room as one character, $h HP room ID (looked up), $i
// other-area ID (looked up), $p minutes, $v month abbreviation, $w weekday
// abbreviation, $x log name up to its first '.' (looked up), $y year.
// "$(d)" and "$(s,d)" cut the next value to its first d bytes or d bytes
// from byte s. With a script loaded "#v", "@v", "%v" and "~v" give capture
// variable v. Blanks and control bytes of the template are dropped.
int expand_category_name(const char* tmpl, char* out);

// ﾛｸﾞ大 / ﾛｸﾞ詳 from the title list (kind kClassMajor / kClassDetailed),
// with the log directory current. Asks first; works on the selection when
// there is one (and consumes it), else on every title shown; ESC stops it
// between titles. Refused without a word once the run's error flag is set.
// 1 when it ran, 0 when refused or not confirmed.
int organize_log(int detailed);

// One log of a batch run (the driver has read it whole and made the log
// directory current). Says on standard output what it does; no questions,
// a category file that fails is skipped title by title. 0 when every title
// that has a class was written (the log may be disposed of), 1 when it was
// stopped (ESC, the error flag) or some title could not be written.
int organize_log_batch(int detailed);

// The title list's entry: the log directory is made current (created when
// missing) for organize_log and the previous directory comes back after.
int organize_from_list(int detailed);

// Pieces of a run, for the tests and the operations above.
// organize_title: 0 done or skipped, -1 not written (no template, or the
// file failed), 1 the user asked to stop.
int organize_title(TitleRecord* rec, bool batch, bool detailed);
// Ends the run's current category file: its unread memory line, the time of
// its title cache file, and the file closed.
void close_category_file(bool update);

// A new log is loaded: its "organized" mark goes (the question no longer
// says it was organized). The driver calls it for each log it loads.
void organize_reset();

// Back to the start state, with nothing remembered (tests).
void organize_state_reset();

}  // namespace rova
