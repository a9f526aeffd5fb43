// Messages more than one unit of the log keeping shows (Shift-JIS); the
// output layer's are in output/export.h.
#pragma once

#include "platform/sjis_text.h"

namespace rova {

inline constexpr const char* kFmtWriteFailed = "%sﾌｧｲﾙの書き込みに失敗"_sj;
inline constexpr const char* kFmtCannotEnterLogDir = "%sﾃﾞｨﾚｸﾄﾘに移れないので，整理しません。"_sj;
inline constexpr const char* kFmtChangedNoRewrite = "%s ﾌｧｲﾙが変更されているので，修正しません"_sj;

}  // namespace rova
