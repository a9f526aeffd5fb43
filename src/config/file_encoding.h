// Configuration and script files saved in Shift-JIS or in UTF-8.
//
// Both formats are Shift-JIS texts, and their readers compare Shift-JIS
// bytes. A file saved in UTF-8 by a Linux editor is turned into the same
// bytes its Shift-JIS twin holds before the readers see it:
//
// - A file that starts with a UTF-8 byte order mark is UTF-8 (the mark is
//   skipped). Otherwise a file is UTF-8 when more of its lines look like
//   UTF-8 than are not valid UTF-8. A line looks like UTF-8 when it is valid
//   UTF-8 and holds a character of three bytes or more (all of Japanese
//   does) or cannot be Shift-JIS; a few half-width katakana in Shift-JIS
//   happen to be valid UTF-8 of two bytes, and such lines decide nothing.
//   Shift-JIS text with Japanese in it is almost never valid UTF-8. Anything
//   else is Shift-JIS, and is passed on unchanged.
// - The encoding is decided once for the whole file. A line that is not
//   valid in it, or, in a Shift-JIS file, looks like UTF-8, is read in the
//   other encoding when it is valid there (a line pasted from another
//   file); a line that is valid in neither keeps
//   its bytes in a Shift-JIS file and loses the bytes that are not UTF-8 in
//   a UTF-8 file. Line ends stay where they were, so the blocks of ROVA.CFG
//   count their lines as in the Shift-JIS twin.
// - A character that Shift-JIS (CP932) cannot hold becomes "・".
//
// Every line that needed one of these repairs is noted with its line number
// (1 = the first line of the file), and file_faults_message() makes the
// warning the loaders report.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace rova {

enum class LineFault : uint8_t {
    read_as_sjis,   // UTF-8 file, line valid Shift-JIS only
    read_as_utf8,   // Shift-JIS file, line valid UTF-8 only
    bytes_dropped,  // UTF-8 file, line valid in neither: the bad bytes left out
    bytes_kept,     // Shift-JIS file, line valid in neither: read as it is
    unmappable,     // characters without a Shift-JIS form became "・"
};

// The lines that needed a repair: all of them counted, the first few kept.
struct FileFaults {
    static constexpr int kKept = 5;
    struct Note {
        int32_t line;
        LineFault fault;
    };
    int32_t count = 0;
    Note notes[kKept] = {};
};

struct DecodedFile {
    std::string sjis;   // the text as Shift-JIS
    bool utf8 = false;  // the file was taken as UTF-8
    FileFaults faults;
};

// `raw` is the file's text as read (line ends and all).
DecodedFile decode_file_text(std::string_view raw);

// The warning for `faults` (Shift-JIS, one line per noted line and one for
// the rest), naming the file by `path`; empty when there is nothing to say.
std::string file_faults_message(const char* path, const FileFaults& faults);

// A path of the file system (UTF-8 on a UTF-8 locale) as Shift-JIS text to
// show; a path that is not valid UTF-8 is shown as its bytes.
std::string path_for_display(std::string_view path);

}  // namespace rova
