// Long options are taken out first; everything else is the DOS-style run.
#include "driver/driver_main.h"

#include <cstdio>
#include <cstring>

#include "driver/grep.h"

namespace rova {

int driver_main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("ROVA 1.80\n");
        return 0;
    }
    if (argc > 1 && std::strcmp(argv[1], "--grep") == 0) return grep_main(argc - 1, argv + 1);
    std::fprintf(stderr, "rova: the viewer is not built yet\n");
    return 2;
}

}  // namespace rova
