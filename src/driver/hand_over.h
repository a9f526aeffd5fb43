// Names that driver/driver_main.cpp still uses and nothing else does: the
// file loop calls the title list and log organization itself now
// (driver_run.h). They go together with driver_main.cpp's use of them.
#pragma once

#include <cstdint>

namespace rova {

constexpr int kNotBuilt = -100;

struct HandOver {
    int (*title_list)(int32_t start);
};

extern HandOver hand_over;

// Connects the layers (driver_connect_layers).
void hand_over_install();

}  // namespace rova
