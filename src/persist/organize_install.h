// Puts log organization where the title list calls it (ﾛｸﾞ大 / ﾛｸﾞ詳 through
// list_actions.organize_log). A batch run calls organize_log_batch itself.
#pragma once

namespace rova {

void organize_install();

}  // namespace rova
