// Messages more than one view shows (Shift-JIS).
#pragma once

#include "platform/sjis_text.h"

namespace rova {

// Comment functions asked for where they do not apply.
inline constexpr const char* kMsgTreeOff = "ここではｺﾒﾝﾄ機能は無効です"_sj;

}  // namespace rova
