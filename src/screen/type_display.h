// The TYPE display: a title's bytes from the log written to the terminal
// as they stand, so that the colours and cursor moves captured in the log
// take effect, on the plain terminal outside the screens.
//
// The log goes through the terminal-safe filter (platform/type_filter.h):
// converted to UTF-8, only colours, cursor moves and erasing pass.
#pragma once

#include "platform/type_filter.h"

namespace rova {

struct TitleRecord;

// The TYPE display of rec (command FCh): the screen is handed back, the
// bytes from start_pos to end_pos (the end of the file when end_pos is 0)
// go out one by one with settings.type_delay squared empty steps after
// each; ESC stops it. Then "何かｷｰを押してください", a key, and the screen
// is set up again with its line count. The caller redraws.
void type_display(TitleRecord* rec);

}  // namespace rova
