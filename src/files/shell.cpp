#include "files/shell.h"

#include "output/external_command.h"
#include "persist/change_watch.h"

namespace rova {


int dos_shell() {
    // An empty command is the interactive shell; a shell that cannot be
    // started has been reported on the screen by then.
    run_external_command("", kMsgShellExit);
    return check_log_changed();
}

}  // namespace rova
