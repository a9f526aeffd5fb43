// A rule of a fuzz target: when it is broken, says which one and stops the
// fuzzer with a crash input.
#pragma once

#include <cstdio>

#define check(ok)                                                                \
    do {                                                                         \
        if (!(ok)) {                                                             \
            std::fprintf(stderr, "%s:%d: %s does not hold\n", __FILE__, __LINE__, #ok); \
            __builtin_trap();                                                    \
        }                                                                        \
    } while (0)
