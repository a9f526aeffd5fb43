// Texts of the screens that the layers above show as well (Shift-JIS).
#pragma once

#include "platform/sjis_text.h"

namespace rova {

// The prompt for a log file's name.
inline constexpr const char* kPromptLogName = "ﾛｸﾞﾌｧｲﾙ名 = "_sj;
// The prompt after an output shown on the whole screen.
inline constexpr const char* kPromptPressKey = "何かｷｰを押してください"_sj;

}  // namespace rova
