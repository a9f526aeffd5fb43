// The text forms the exports write: UTF-8 without control sequences, JSON
// strings, RFC 5322 header fields with RFC 2047 encoded words, dates,
// quoted-printable bodies and whole messages.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "archive/fields.h"

namespace rova {

struct ArchiveItem;

// A Shift-JIS text of the log as UTF-8 for an export: terminal control
// sequences (ESC and what follows it) and control bytes other than TAB and
// LF are left out.
std::string export_text(std::string_view sjis);

// Bytes that are meant as UTF-8 (file names): every byte that is not part
// of a valid sequence becomes U+FFFD.
std::string utf8_clean(std::string_view bytes);

// The text as the body of a JSON string (quotes not included). Bytes that
// are not valid UTF-8 become U+FFFD.
std::string json_escape(std::string_view utf8);

// "Name: value" for an unstructured header field (Subject, X-...): printable
// ASCII as it stands, folded at blanks when long; anything else as RFC 2047
// "B" encoded words of UTF-8, never split inside a character, each line at
// most 76 characters. Ends with LF.
std::string header_field(std::string_view name, std::string_view utf8_value);

// A display name for From and To: as it stands when it is plain words, in
// quotes when it holds specials, as encoded words when it is not ASCII.
std::string header_phrase(std::string_view utf8_name);

// "Mon, 02 Jan 1995 12:34:00 +0900" (00:00:00 when the date has no time).
std::string rfc5322_date(const MessageDate& d);

// "Mon Jan  2 12:34:00 1995", for the "From " line of mbox.
std::string asctime_date(const MessageDate& d);

// Quoted-printable of a text whose lines end with LF: lines of at most 76
// characters with soft breaks, '=', bytes above 7Eh and blanks before a line
// end encoded.
std::string quoted_printable(std::string_view text);

// The body text of an item: its content lines as UTF-8, each ending in LF.
std::string body_text(const ArchiveItem& item);

// The whole RFC 5322 message of a message-like item, lines ending in LF.
// The body is 8bit unless a line is longer than 998 bytes, then
// quoted-printable; both are declared.
std::string message_text(const ArchiveItem& item);

// The mailbox of the item's author (the "From" address) without the name.
std::string sender_address(const ArchiveItem& item);

}  // namespace rova
