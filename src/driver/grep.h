// rova --grep PATTERN LOG...: every line of the logs in which the pattern
// matcher finds PATTERN, as file:line:text in UTF-8.
#pragma once

namespace rova {

// argv[0] is "--grep"; returns the exit code (0 found, 1 not found, 2 error).
int grep_main(int argc, char** argv);

}  // namespace rova
