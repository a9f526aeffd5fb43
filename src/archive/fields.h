// What an export reads out of a title beside the fields of its record: the
// author's name, the subject, the addressee of a mail and the date and time
// of its header, all taken from the fixed-column Shift-JIS lines the service
// wrote (the title line and the first lines of the content).
//
// The functions here work on Shift-JIS text and never split a double-byte
// character; they know nothing of files or of the title store, so they are
// tested on lines alone.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace rova {

// A date of the service (Japan time). year 0: the text had no year; hour -1:
// no time; second -1: no seconds.
struct MessageDate {
    int year = 0;
    int month = 0;
    int day = 0;
    int hour = -1;
    int minute = 0;
    int second = -1;
    bool valid() const { return month != 0; }
    bool has_time() const { return hour >= 0; }
};

// The first date in text, in any of the forms the service writes:
// YYYY/MM/DD, YY/MM/DD, MM/DD/YY (notices), MM/DD, each optionally followed
// by blanks and HH:MM or HH:MM:SS. A form is taken only where no digit
// stands right before or after it and its month and day are possible.
// Two-digit years are 19YY from 80 on, else 20YY. *end and *begin (when
// given) get the offset just after the date (and time) and that of its
// first digit. false when there is none.
bool scan_date(std::string_view text, MessageDate* out, std::size_t* end = nullptr, std::size_t* begin = nullptr);

// A date without a year gets the year that puts it on or before `ref` (the
// log-in date of the connection, or the file's time): a mail of 12/28 read
// on 95/01/02 is of 1994. Returns false (and changes nothing) when ref has
// no year either.
bool complete_year(MessageDate* date, const MessageDate& ref);

// Days since 1970-01-01 of a date of the proleptic Gregorian calendar, and
// back; the weekday (0 Sunday) follows from it.
int64_t days_from_civil(int year, int month, int day);
void civil_from_days(int64_t days, int* year, int* month, int* day);
int weekday(int year, int month, int day);

// The date and time of an epoch second in Japan time (+0900).
MessageDate date_from_epoch(int64_t seconds);

// Bytes [from, to) of text, moved to character boundaries: a double-byte
// character that starts before `from` is left out, one that straddles `to`
// too. to past the end means the end.
std::string sjis_slice(std::string_view text, std::size_t from, std::size_t to = std::string_view::npos);

// text without leading and trailing blanks (ASCII blanks, TABs and the
// full-width blank 8140h).
std::string trim_blanks(std::string_view text);

// What the header lines of a message-like title say.
struct HeaderFields {
    std::string author_name;  // Shift-JIS; empty when the layout has none
    std::string subject;      // Shift-JIS
    std::string to_id;        // a mail the user sent ("TO >" in the list) or an own mail post
    std::string to_name;
    std::string from_line;    // gateway mail: the text after "From: " (as it stands)
    bool outgoing = false;    // the user wrote it (own posts, "TO >" mails)
    MessageDate date;         // as the header has it (year may be 0)
};

// Reads the fields of a title of `kind` from its title line, its ID and its
// first content lines (Shift-JIS log lines without their line ends). Layouts
// that do not fit leave the fields empty and the subject the title line.
HeaderFields parse_header_fields(uint16_t kind, std::string_view title, std::string_view id,
                                 const std::vector<std::string>& lines);

}  // namespace rova
