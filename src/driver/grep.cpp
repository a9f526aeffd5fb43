#include "driver/grep.h"

#include <cstdio>

namespace rova {

int grep_main(int, char**) {
    std::fprintf(stderr, "rova: --grep is not built yet\n");
    return 2;
}

}  // namespace rova
