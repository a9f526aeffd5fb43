// The log reader's state: one record for everything that crosses lines and
// calls of read_titles, with one reset.
//
// It holds the line state (the line being examined, the line before it, the
// carried lead byte, line counts), the state of the reading driver (where it
// stands, the checkpoint from which the next call continues, what the next
// title will carry) and the area, forum and message state that the driver
// itself reads or writes. The recognizers keep their cross-line state here
// too, so that a reload starts from one known state.
//
// The open log file and its position are not part of this record: they
// belong to the file access layer (reader/log_file.h), because the driver
// opens the log before it resets the reader.
#pragma once

#include <cstdint>

namespace rova {

constexpr int kLinePiece = 80;       // bytes of one piece of a log line
constexpr int kLongLinePiece = 256;  // the same when a script defines the format
constexpr int kTitleLineLimit = 999; // lines of one title before it is continued
constexpr int kRoomCount = 20;       // meeting rooms / libraries of one forum
constexpr int kHpTitleMax = 62;      // bytes of a home party's title line

// hp_mode values
constexpr int16_t kHpModeNone = 0;
constexpr int16_t kHpModeGuest = 2;      // the next HP page is its guest information
constexpr int16_t kHpModeTitles = 3;     // the next HP page is its title list
constexpr int16_t kHpModeMember = 4;     // member information of member_id follows

// reader_state values
constexpr int16_t kReaderNotStarted = 0;
constexpr int16_t kReaderReading = 1;
constexpr int16_t kReaderFinished = 2;

struct ReaderState {
    // ------------------------------------------------------- line state
    char line_buf[kLongLinePiece + 1];  // the line being examined
    char prev_line[kLinePiece + 1];     // the line examined before it
    uint32_t prev_start;                // where prev_line begins (kept by the area recognizer)
    int32_t prev_index;                 // its 0-based line number
    uint8_t carry_byte;                 // lead byte held back from an 80-byte piece; 0 none
    int32_t line_count;                 // whole lines read so far in the current file
    uint32_t line_start;                // file position where line_buf begins
    int32_t line_index;                 // 0-based number of the line in line_buf
    int32_t title_lines;                // lines of the last title read so far

    // ---------------------------------------------------- reading driver
    int16_t reader_state;               // 0 not started, 1 reading, 2 finished
    int32_t titles_wanted;              // titles this call may still append
    uint32_t cur_start;                 // position the next title carries
    int32_t cur_line;                   // its 0-based line number
    char cur_id[9];                     // current author / user ID; empty when none seen
    int32_t group_ref;                  // title_count when the current area header was made
    int16_t pending_command;            // class of the last command line; 0 none
    uint32_t pending_pos;
    int32_t pending_line;
    uint8_t skip_paging;                // skip lines up to the next paging prompt
    uint8_t dlm_on;                     // "SET DLM ON" was typed
    int16_t cache_mode;                 // 0 rebuilt from the cache, 1 flags in order, 2 by kind+text

    // Checkpoint: the next call continues exactly here.
    bool has_checkpoint;
    uint32_t resume_pos;                // log_tell at the checkpoint
    uint32_t resume_line_start;         // line_start then
    int32_t resume_start;               // line_index then (the line position)
    int32_t resume_line_count;          // line_count then
    int16_t resume_file;                // file being read then (cur_file)
    uint8_t resume_carry;               // carry_byte then
    char resume_line[kLongLinePiece + 1];  // line_buf then

    // ------------------------------------------- area, forum and message
    int16_t area;                       // page code of the current area; 0 none yet
    int16_t service_context;            // 0 top level, 1 in a forum, 2 in mail
    char forum_name[19];                // current forum (at most 18 bytes)
    uint32_t last_msg_no;               // number of the last forum / HP message; 0 none
    char room_mark[2] = {'X', 0};       // room of the last forum message; 'X' first = unknown
    uint32_t forum_open_pos;            // where the forum's opening text starts; 0 none
    int32_t forum_open_line;
    char forum_welcome[kLinePiece + 1]; // welcome line of the forum being entered; empty: none

    // What the next home-party page is (kHpMode* below).
    int16_t hp_mode;
    // Set after a message header and by the CB and RTC headings: while it is
    // set (and dlm_flag is 0) page headings are not looked for.
    uint8_t in_message;

    int16_t room_no;                    // current meeting room / library, 1..20; 0 none
    // Names of the current forum's meeting rooms and libraries, entries
    // 1..kRoomCount (entry 0 unused). Entries 1 to 4 of room_names also take
    // the clipboard menu lines.
    char room_names[kRoomCount + 1][kLinePiece + 1];
    char library_names[kRoomCount + 1][kLinePiece + 1];

    char hp_name[9];                    // home party being entered (8 bytes)
    char hp_title[kHpTitleMax + 1];     // its title line (62 bytes)
    char patio_name[9];                 // patio being entered (8 bytes)
    char member_id[9];                  // ID whose member information is expected
    int16_t clip_no;                    // chosen clipboard 1..3; 0 none
    char clip_title[kLinePiece + 1];    // its header text
};

extern ReaderState reader;

// Back to the start state (a new load): nothing read, no checkpoint, no
// area, empty lines.
void reader_reset();

}  // namespace rova
