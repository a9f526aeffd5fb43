// The command codes: what a key does on the screens, named once.
//
// A key reaches the screens as a key code and is mapped through
// settings.key_command_map to one of these (0: the key does nothing). Each
// command is numbered after its default key (終了 is PF1's 81h, ↑ is 90h),
// and the key assignment block binds keys to them by position. What each
// command does in the title list and in the content view, its label and its
// help texts are one row of the command table (screen/commands.h).
#pragma once

#include <cstdint>

namespace rova::cmd {

constexpr uint8_t none = 0x00;
constexpr uint8_t parent_back = 0x01;         // 親←
constexpr uint8_t parent_forward = 0x02;      // 親→
constexpr uint8_t select_up_to = 0x03;        // ↑選
constexpr uint8_t select_group = 0x04;        // →選
constexpr uint8_t commented = 0x05;           // 元CMT
constexpr uint8_t select_uncommented = 0x06;  // 無CMT
constexpr uint8_t backspace = 0x08;           // BS and TAB: keys of the line editor,
constexpr uint8_t tab = 0x09;                 // no command on the screens
constexpr uint8_t ret = 0x0D;                 // Ret
constexpr uint8_t esc = 0x1B;                 // ESC
constexpr uint8_t user_first = 0x21;          // user commands 1 to F: 21h to 2Fh
constexpr uint8_t user_last = 0x2F;
constexpr uint8_t user(int n) { return static_cast<uint8_t>(user_first + n - 1); }  // n 1..15
constexpr uint8_t quit = 0x81;                // 終了
constexpr uint8_t top = 0x82;                 // ﾄｯﾌﾟ
constexpr uint8_t last = 0x83;                // ﾗｽﾄ
constexpr uint8_t help = 0x84;                // ﾍﾙﾌﾟ
constexpr uint8_t cut = 0x85;                 // 切出
constexpr uint8_t designate = 0x86;           // 削除
constexpr uint8_t copy = 0x87;                // ｺﾋﾟｰ
constexpr uint8_t search = 0x88;              // 検索
constexpr uint8_t id = 0x89;                  // ＩＤ
constexpr uint8_t tree = 0x8A;                // ｺﾒﾝﾄ / ﾉｰﾏﾙ
constexpr uint8_t up = 0x90;                  // ↑
constexpr uint8_t down = 0x91;                // ↓
constexpr uint8_t left = 0x92;                // ←
constexpr uint8_t right = 0x93;               // →
constexpr uint8_t dos = 0xA1;                 // DOS
constexpr uint8_t file_back = 0xA2;           // <ﾌｧｲﾙ (前項 in the content view)
constexpr uint8_t file_forward = 0xA3;        // ﾌｧｲﾙ> (次項 in the content view)
constexpr uint8_t file_choose = 0xA4;         // ﾌｧｲﾙ#
constexpr uint8_t cancel_selections = 0xA5;   // 取消
constexpr uint8_t cancel_deletions = 0xA6;    // 削ｷｬﾝ
constexpr uint8_t tag = 0xA7;                 // ﾀｸﾞ設
constexpr uint8_t tag_back = 0xA8;            // ﾀｸﾞ←
constexpr uint8_t tag_forward = 0xA9;         // ﾀｸﾞ→
constexpr uint8_t post = 0xAA;                // 発言
constexpr uint8_t write_quit = 0xC1;          // 書終
constexpr uint8_t title_output = 0xC2;        // ﾀｲﾄﾙ
constexpr uint8_t search_back = 0xC3;         // <検索
constexpr uint8_t search_forward = 0xC4;      // 検索>
constexpr uint8_t print = 0xC5;               // 印刷
constexpr uint8_t organize_major = 0xC6;      // ﾛｸﾞ大
constexpr uint8_t organize_detail = 0xC7;     // ﾛｸﾞ詳
constexpr uint8_t lines = 0xC8;               // 20/25
constexpr uint8_t user_menu = 0xC9;           // ﾕｰｻﾞ
constexpr uint8_t auto_display = 0xCA;        // ｵｰﾄ表
constexpr uint8_t cancel_quit = 0xF5;         // ｷｬﾝ終
constexpr uint8_t unread_back = 0xF6;         // 未←
constexpr uint8_t unread_forward = 0xF7;      // 未→
constexpr uint8_t plus50 = 0xF8;              // +50
constexpr uint8_t read_set = 0xF9;            // 既ｾｯﾄ
constexpr uint8_t read_cancel = 0xFA;         // 既ｷｬﾝ
constexpr uint8_t jump = 0xFB;                // JUMP@
constexpr uint8_t type = 0xFC;                // TYPE
constexpr uint8_t tree_id = 0xFD;             // ｺﾒ+ID
constexpr uint8_t post2 = 0xFE;               // 発言2
constexpr uint8_t select = 0xFF;              // 選択

}  // namespace rova::cmd
