// The DOS shell: the user leaves ROVA for an interactive shell ($SHELL, else
// /bin/sh) and comes back with "exit" to the same place. The log may have
// been changed or deleted meanwhile (a terminal program appending to it), so
// the change watch looks at it afterwards.
#pragma once

#include "platform/sjis_text.h"

namespace rova {

// Written before the shell starts.
inline constexpr const char* kMsgShellExit = "\nexitで元に戻ります。\n"_sj;

// Runs the shell, then the change watch. 0 the log is as it was (the caller
// redraws); -1 it was changed (the read state is saved, the caller loads it
// again); -2 it was deleted (the caller ends the viewing).
int dos_shell();

}  // namespace rova
