#include "output/output_install.h"

#include <cstdlib>

#include "output/export.h"
#include "output/external_command.h"
#include "screen/list_actions.h"

namespace rova {

void output_install() {
    list_actions.export_titles = export_titles;
    list_actions.export_title_list = export_title_list;
    // The print spooler may still read the files while the program runs;
    // they go when it ends.
    static bool registered = false;
    if (!registered) {
        registered = true;
        std::atexit(remove_print_files);
    }
}

}  // namespace rova
