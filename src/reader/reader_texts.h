// The reader's own texts (Shift-JIS).
#pragma once

#include "config/config_file.h"
#include "platform/sjis_text.h"

namespace rova {

// The configuration layer's, which every layer above it shows.
inline constexpr const char* kTextNoMemory = kMsgNoMemory;
inline constexpr const char* kTextCannotOpen = kFmtFileCannotOpen;

inline constexpr const char* kTextLoadingGauge = "ﾛｸﾞﾌｧｲﾙ読み込み処理中(%ldByte)"_sj;

inline constexpr const char* kTextFileOpenFailed = "%sﾌｧｲﾙのｵｰﾌﾟﾝに失敗"_sj;

// The separator title: "　", 37 "－" and "　".
inline constexpr const char* kTextSeparator =
    "　－－－－－－－－－－－－－－－－－－－－－－－－－－－－－－－－－－－－－　"_sj;

// The text of the end-of-data record.
inline constexpr const char* kTextEndOfData = "　　　　　　　　　　<<　データの終わり　>>"_sj;

// A meeting room's heading line of the service, the start of its name.
inline constexpr const char* kTextRoomLine = "－会議室"_sj;

// The service's password prompt.
inline constexpr const char* kTextPassword = "パスワード"_sj;

// The headers the mail area and the billing pages get, and the title of a
// guest's information.
inline constexpr const char* kTextMailHeader = "<<　電子メール　>>  "_sj;
inline constexpr const char* kTextBillingHeader = "<<　課金情報　>>  "_sj;
inline constexpr const char* kTextGuestInfo = "##　ゲスト情報　##"_sj;

}  // namespace rova
