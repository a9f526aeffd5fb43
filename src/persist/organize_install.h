// Puts log organization where the title list calls it (ﾛｸﾞ大 / ﾛｸﾞ詳 through
// list_actions.organize_log) and hands the driver its batch organization.
#pragma once

namespace rova {

// The driver's organization of one log in a batch run: kind 0 major, 1
// detailed; 0 on success (the log may be disposed of).
using OrganizeBatchFn = int (*)(int kind);

// Installs the title list's entry and returns organize_log_batch for the
// driver's hand_over.organize.
OrganizeBatchFn organize_install();

}  // namespace rova
