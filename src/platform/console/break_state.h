// Ctrl-C and Ctrl-Break while the screens run: an interrupt signal is caught
// and ignored, and the handler found before is put back afterwards. In raw
// mode the keys arrive as plain bytes anyway; this covers an interrupt sent
// from outside.
#pragma once

namespace rova {

void break_ignore_begin();  // saves the previous handler, installs ours
void break_ignore_end();    // puts the previous handler back
bool break_ignored();

}  // namespace rova
