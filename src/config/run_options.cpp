/*
 * Keeps the run's options in one global record, resettable to defaults.
 */
#include "config/run_options.h"

namespace rova {

RunOptions run_options;

// Also zeroes both path buffers.
void run_options_reset() { run_options = RunOptions{}; }

}  // namespace rova
