// The pattern language of the script file's conditions and of the "カ"
// filters of kind '3': one condition matched against a subject, with
// captures.
//
// A condition is read from left to right against the subject line and ends,
// matched, at a zero byte, CR or LF. Elements:
//   - a literal byte (a double-byte character compared as a pair);
//   - '\\', '\{', '\|' the second character as a literal; '\b' one subject
//     byte back; '\s' any run of blanks, TABs and full-width blanks; '\l' the
//     next line becomes the subject; '\n' the subject must be at its end, then
//     as '\l'; '\' before any other byte matches a '\' and that byte is read
//     as the next element;
//   - '{' type count '}' a capture: type '#' a right-aligned number, '$'
//     letters, '%' digits, '&' letters, digits, '*', '.', '_', '*' anything
//     up to the terminator (the condition byte after the capture), '?' any byte
//     but the line end; count: the type repeated n times takes exactly n
//     bytes, one or two digits d at most d, nothing exactly 1 ('?' always
//     exactly). '{t|t|t}' gives alternative specs for the same capture;
//   - '|' between captures separates alternative pieces of literal text.
//
// Where the subject comes from is not the matcher's business: the caller
// gives the first line and a PatternLines source that produces the next one
// for '\l' and '\n' (the script-record engine reads the log, the content
// filters step through the content line table). Captures go to an optional
// PatternCaptures sink.
//
// The matcher only moves forward through the condition (an alternative goes
// back to a restart point in the subject, never in the condition), so a
// match costs at most a pass over the condition per subject byte: no
// pathological condition can hang the screen.
#pragma once

#include "config/script_file.h"  // kCaptureCount: capture numbers 0 to 20

namespace rova {

constexpr int kCaptureTextMax = kScriptVarCap;  // bytes a capture variable keeps

// Produces the subject lines after the first.
class PatternLines {
public:
    virtual ~PatternLines() = default;
    // The next subject line (zero-terminated, valid until the next call), or
    // nullptr when there is none: the match then fails.
    virtual const char* next_line() = 0;
};

// Receives the captures of a match attempt as they are taken (a failed
// attempt may have delivered some before it failed).
class PatternCaptures {
public:
    virtual ~PatternCaptures() = default;
    // number 1 to 20; text holds len bytes (at most 80, never ending with the
    // lead byte of a split double-byte character), not terminated; width is
    // the count of the capture form that took it.
    virtual void capture(int number, const char* text, int len, int width) = 0;
    // The count of a spec, given before its bytes are taken (also when the
    // spec then fails).
    virtual void width(int /*number*/, int /*width*/) {}
};

struct PatternResult {
    bool matched = false;
    int lines_moved = 0;   // '\l' and '\n' steps taken, also by a failed attempt
};

// Matches cond against subject. lines may be nullptr (a line escape then
// fails the match), captures may be nullptr. A condition that is empty (or
// begins with its end) matches every subject.
PatternResult pattern_match(const char* cond, const char* subject, PatternLines* lines,
                            PatternCaptures* captures);

}  // namespace rova
