// --grep has its own arguments and goes first; every other long option is
// taken out of the arguments before the DOS-style run, which gets the real
// screens and exit processing (tests of the file loop put in their own).
#include "driver/driver_main.h"

#include <cstring>

#include "driver/grep.h"
#include "driver/hand_over.h"
#include "driver/long_options.h"

namespace rova {

int driver_main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "--grep") == 0) return grep_main(argc - 1, argv + 1);
    hand_over_install();
    return run_with_long_options(argc, argv);
}

}  // namespace rova
