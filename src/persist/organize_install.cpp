/*
 * Hooks in organize_from_list, since organize_log itself expects the log directory to be current.
 */
#include "persist/organize_install.h"

#include "persist/organize.h"
#include "screen/list_actions.h"

namespace rova {

void organize_install() { list_actions.organize_log = organize_from_list; }

}  // namespace rova
