#include "files/shell.h"

#include "output/external_command.h"
#include "persist/change_watch.h"

namespace rova {

// \nexitで元に戻ります。\n
const char kMsgShellExit[] = "\nexit\x82\xc5\x8c\xb3\x82\xc9\x96\xdf\x82\xe8\x82\xdc\x82\xb7\x81\x42\n";

int dos_shell() {
    // An empty command is the interactive shell; a shell that cannot be
    // started has been reported on the screen by then.
    run_external_command("", kMsgShellExit);
    return check_log_changed();
}

}  // namespace rova
