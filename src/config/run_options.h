// What the command line chose for this run, beside the Settings it
// overrides: read by the driver, the reader and the exit processing.
#pragma once

#include <cstdint>

namespace rova {

struct RunOptions {
    int16_t script_level = 0;     // 0 none; -l adds 1, -L adds 2
    char script_path[129] = {};
    char list_path[129] = {};     // -a/-A, empty when none
    bool has_list_path = false;
    int16_t start_msg_no = 0;     // -J
    uint8_t option_flags = 0;     // bit 0 -m: cache not used; bit 1 -M: no read state saved
    int16_t batch_mode = 0;       // 0 interactive, 1 -o major, 2 -p detailed
};

extern RunOptions run_options;

void run_options_reset();

}  // namespace rova
