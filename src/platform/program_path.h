// Where the running program was found: DOS handed a program its whole path,
// from which ROVA.CFG's first place is derived. A name typed without a
// directory was found by the shell in PATH.
#pragma once

#include <string>

namespace rova {

// `argv0` itself when it names a directory ('/' in it); otherwise the file
// the shell would have run for it: the first directory of PATH (an empty
// entry is the current directory) that holds an executable regular file of
// exactly that name. `argv0` again when there is none.
std::string program_path(const char* argv0);

}  // namespace rova
