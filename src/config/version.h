// The program's version, in one place: the banner of the screen's top line
// and what --version prints.
#pragma once

#include "platform/sjis_text.h"

#define ROVA_VERSION "4.61H"

namespace rova {

// The banner of the top line (Shift-JIS).
inline constexpr const char* kProgramBanner = "  ＲＯＶＡ(V" ROVA_VERSION ")    ﾛｸﾞﾍﾟｰｼﾞｬ"_sj;

}  // namespace rova
