// The driver's error display and the message texts shared by the layers.
//
// show_error_wait is used once the console is set up, show_startup_error
// before that (the configuration and the script file are read before the
// screen exists). In batch runs both write the text in red to standard
// output and do not wait.
#pragma once

#include "config/config_file.h"
#include "platform/sjis_text.h"

namespace rova {

void show_error_wait(const char* text, bool batch);
void show_startup_error(const char* text, bool batch);

// Shift-JIS texts (the configuration texts, "メモリ獲得に失敗" and the
// cannot-open message are in config/config_file.h).
inline constexpr const char* kMsgPressKey = "何かｷｰを押してください。"_sj;
inline constexpr const char* kFmtCannotOpen = kFmtFileCannotOpen;
inline constexpr const char* kMsgNoLogData = "ﾛｸﾞﾃﾞｰﾀがありません。"_sj;

}  // namespace rova
