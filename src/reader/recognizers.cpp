// The built-in recognizers and their call points.
#include "reader/recognizers.h"

#include <cstring>

#include "reader/areas.h"
#include "reader/items.h"
#include "reader/log_file.h"
#include "reader/reader_state.h"
#include "reader/script_formats.h"

namespace rova {

Recognizers recognizers = {recognize_script_records, recognize_area_line, recognize_item_line};

void recognizers_reset() {
    recognizers = {recognize_script_records, recognize_area_line, recognize_item_line};
}

// The records of the script file (reader/script_formats.h); the loop only
// asks when a script defines the format.
int recognize_script_records() { return match_script_records(reader.line_buf); }

namespace {

// Where the line before the current one began. The reading loop keeps its
// text in prev_line; its position is followed here, from the lines these
// recognizers are shown and from where reading stood when they were done
// with each (a short or paging line that the loop skipped began there).
struct LineTrack {
    bool valid = false;
    uint32_t start = 0;       // the last line shown
    int32_t index = 0;
    uint32_t next_start = 0;  // where reading stood when it was done
    int32_t next_index = 0;
};
LineTrack g_track;

void track_previous_line() {
    ReaderState& r = reader;
    if (g_track.valid && r.line_start == g_track.next_start) {
        r.prev_start = g_track.start;
        r.prev_index = g_track.index;
    } else if (g_track.valid && r.line_index == g_track.next_index + 1) {
        r.prev_start = g_track.next_start;  // one skipped line lies between
        r.prev_index = g_track.next_index;
    } else {
        r.prev_start = r.line_start;  // not known: the line itself
        r.prev_index = r.line_index;
    }
    g_track.valid = true;
    g_track.start = r.line_start;
    g_track.index = r.line_index;
}

template <typename T>
T line_done(T result) {
    g_track.next_start = log_access.log_pos;  // log_tell(), read here twice a line
    g_track.next_index = reader.line_count;
    return result;
}

}  // namespace

// Commands and page headings (reader/areas.h).
int recognize_area_line() {
    // Reading went back (a new file, a new load): nothing is known.
    if (g_track.valid && reader.line_start <= g_track.start) g_track = LineTrack{};
    track_previous_line();
    return line_done(area_step());
}

// Messages, mails, list lines and pages (reader/items.h).
int recognize_item_line() { return line_done(recognize_items()); }

}  // namespace rova
