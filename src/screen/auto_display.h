// The auto display: title after title, page by page, on a timer.
//
// The pace is settings.auto_display_interval, in tenths of a second per line
// drawn; a page stays (lines x pace + 9) / 10 whole seconds, and after a
// title's last page the display waits (5 x pace + 9) / 10 seconds before it
// goes on. Return or ESC stop it, the space key pauses and resumes, the
// shift key held makes it five times faster.
#pragma once

namespace rova {

struct TitleRecord;

// Runs the auto display from rec on; returns the record on which it stopped
// (the end-of-data record when it ran to the end).
TitleRecord* auto_display_run(TitleRecord* rec);

// Whole seconds that `lines` new lines stay on the screen at `pace` tenths
// of a second per line.
int auto_display_seconds(int lines, int pace);

}  // namespace rova
