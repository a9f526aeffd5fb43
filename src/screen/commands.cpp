// The command table (screen/commands.h): one row per command code, its
// label, its help texts and its actions in the title list and the content
// view. Texts are Shift-JIS.
#include "screen/commands.h"

#include "config/settings.h"
#include "platform/sjis_text.h"
#include "screen/command_actions.h"
#include "screen/console.h"
#include "screen/list_actions.h"

namespace rova {

// Turns key codes into command codes, and command codes into rows that carry labels, help texts
// and one action pointer per screen. A key goes through key_command to get its code, and
// command_info finds the row whose list or view pointer is then run with the row's arg.
// command_help picks the text from that same row. Actions that start a child program can end in
// after_child_program, which gives them their return value. The rows are constant; what varies at
// run time is the key map in settings and whether the console is terminating.
constexpr const char* kHelpBackToList = "ﾀｲﾄﾙ一覧表示に戻る"_sj;

// Rows are filled by position, so the values must follow the field order of CommandInfo. One
// function often serves several rows and tells them apart by arg: list_command::user gets 0 from
// user_menu and 1 to 15 from the direct user commands, and file_step gets -1 or 1. The slots run
// from 0 to 67 with no repeats, and an alternate slot is the normal one plus 100, as in 9 and 109.
// Raise kCommandCount with each new row: too small a count does not compile, while too large a one
// leaves zeroed rows that a lookup of code 0 would find.
const CommandInfo kCommandTable[kCommandCount] = {
    // 01h
    {cmd::parent_back, 47, -1, " 親←"_sj, nullptr,
     "前の親ﾀｲﾄﾙに移動"_sj,
     nullptr,
     list_command::parent, view_command::parent, -1, 0},
    // 02h
    {cmd::parent_forward, 48, -1, " 親→"_sj, nullptr,
     "後の親ﾀｲﾄﾙに移動"_sj,
     nullptr,
     list_command::parent, view_command::parent, 1, 0},
    // 03h
    {cmd::select_up_to, 64, -1, " ↑選"_sj, nullptr,
     "この内容までを選択状態に設定"_sj,
     nullptr,
     list_command::select_up_to, view_command::select_up_to, 0, 0},
    // 04h
    {cmd::select_group, 65, -1, " →選"_sj, nullptr,
     "このｺﾒﾝﾄｸﾞﾙｰﾌﾟを選択状態に"_sj,
     nullptr,
     list_command::select_group, view_command::select_group, 0, command_flag::tree_only},
    // 05h
    {cmd::commented, 66, -1, "元CMT"_sj, nullptr,
     "ｺﾒﾝﾄ元発言にｼﾞｬﾝﾌﾟする"_sj,
     nullptr,
     list_command::commented, view_command::commented, 0, 0},
    // 06h
    {cmd::select_uncommented, 67, -1, "無CMT"_sj, nullptr,
     "ｺﾒﾝﾄの無い発言を選択する"_sj,
     nullptr,
     list_command::select_uncommented, view_command::select_uncommented, 0, command_flag::tree_only},
    // 08h
    {cmd::backspace, -1, -1, nullptr, nullptr,
     nullptr,
     nullptr,
     nullptr, nullptr, 0, 0},
    // 09h
    {cmd::tab, -1, -1, nullptr, nullptr,
     nullptr,
     nullptr,
     nullptr, nullptr, 0, 0},
    // 0Dh
    {cmd::ret, 45, -1, " Ret ", nullptr,
     "内容を表示"_sj,
     kHelpBackToList,
     list_command::open, view_command::back, 0, 0},
    // 1Bh
    {cmd::esc, 46, -1, " ESC ", nullptr,
     "ﾉｰﾏﾙﾓｰﾄﾞへの復帰，ROVAを終了"_sj,
     kHelpBackToList,
     list_command::esc, view_command::back, 0, 0},
    // 21h
    {cmd::user(1), 49, -1, nullptr, nullptr,
     "利用者ｺﾏﾝﾄﾞ1の呼び出し"_sj,
     nullptr,
     list_command::user, view_command::user, 1, 0},
    // 22h
    {cmd::user(2), 50, -1, nullptr, nullptr,
     "利用者ｺﾏﾝﾄﾞ2の呼び出し"_sj,
     nullptr,
     list_command::user, view_command::user, 2, 0},
    // 23h
    {cmd::user(3), 51, -1, nullptr, nullptr,
     "利用者ｺﾏﾝﾄﾞ3の呼び出し"_sj,
     nullptr,
     list_command::user, view_command::user, 3, 0},
    // 24h
    {cmd::user(4), 52, -1, nullptr, nullptr,
     "利用者ｺﾏﾝﾄﾞ4の呼び出し"_sj,
     nullptr,
     list_command::user, view_command::user, 4, 0},
    // 25h
    {cmd::user(5), 53, -1, nullptr, nullptr,
     "利用者ｺﾏﾝﾄﾞ5の呼び出し"_sj,
     nullptr,
     list_command::user, view_command::user, 5, 0},
    // 26h
    {cmd::user(6), 54, -1, nullptr, nullptr,
     "利用者ｺﾏﾝﾄﾞ6の呼び出し"_sj,
     nullptr,
     list_command::user, view_command::user, 6, 0},
    // 27h
    {cmd::user(7), 55, -1, nullptr, nullptr,
     "利用者ｺﾏﾝﾄﾞ7の呼び出し"_sj,
     nullptr,
     list_command::user, view_command::user, 7, 0},
    // 28h
    {cmd::user(8), 56, -1, nullptr, nullptr,
     "利用者ｺﾏﾝﾄﾞ8の呼び出し"_sj,
     nullptr,
     list_command::user, view_command::user, 8, 0},
    // 29h
    {cmd::user(9), 57, -1, nullptr, nullptr,
     "利用者ｺﾏﾝﾄﾞ9の呼び出し"_sj,
     nullptr,
     list_command::user, view_command::user, 9, 0},
    // 2Ah
    {cmd::user(10), 58, -1, nullptr, nullptr,
     "利用者ｺﾏﾝﾄﾞAの呼び出し"_sj,
     nullptr,
     list_command::user, view_command::user, 10, 0},
    // 2Bh
    {cmd::user(11), 59, -1, nullptr, nullptr,
     "利用者ｺﾏﾝﾄﾞBの呼び出し"_sj,
     nullptr,
     list_command::user, view_command::user, 11, 0},
    // 2Ch
    {cmd::user(12), 60, -1, nullptr, nullptr,
     "利用者ｺﾏﾝﾄﾞCの呼び出し"_sj,
     nullptr,
     list_command::user, view_command::user, 12, 0},
    // 2Dh
    {cmd::user(13), 61, -1, nullptr, nullptr,
     "利用者ｺﾏﾝﾄﾞDの呼び出し"_sj,
     nullptr,
     list_command::user, view_command::user, 13, 0},
    // 2Eh
    {cmd::user(14), 62, -1, nullptr, nullptr,
     "利用者ｺﾏﾝﾄﾞEの呼び出し"_sj,
     nullptr,
     list_command::user, view_command::user, 14, 0},
    // 2Fh
    {cmd::user(15), 63, -1, nullptr, nullptr,
     "利用者ｺﾏﾝﾄﾞFの呼び出し"_sj,
     nullptr,
     list_command::user, view_command::user, 15, 0},
    // 81h
    {cmd::quit, 0, -1, " 終了"_sj, nullptr,
     "ROVAを終了"_sj,
     kHelpBackToList,
     list_command::quit, view_command::back, 0, 0},
    // 82h
    {cmd::top, 1, -1, " ﾄｯﾌﾟ"_sj, nullptr,
     "先頭ﾀｲﾄﾙに移動"_sj,
     "先頭頁に移動"_sj,
     list_command::top, view_command::top, 0, 0},
    // 83h
    {cmd::last, 2, -1, " ﾗｽﾄ "_sj, nullptr,
     "最終ﾀｲﾄﾙに移動"_sj,
     "最終頁に移動"_sj,
     list_command::last, view_command::last, 0, 0},
    // 84h
    {cmd::help, 3, -1, " ﾍﾙﾌﾟ"_sj, nullptr,
     "ヘルプ呼び出し"_sj,
     nullptr,
     list_command::help, view_command::help, 0, 0},
    // 85h
    {cmd::cut, 4, -1, " 切出"_sj, nullptr,
     "選択内容のﾌｧｲﾙ出力と削除指定"_sj,
     nullptr,
     list_command::output, view_command::output, kExportCut, 0},
    // 86h
    {cmd::designate, 5, -1, " 削除"_sj, nullptr,
     "選択内容の削除指定"_sj,
     nullptr,
     list_command::designate, view_command::designate, 0, 0},
    // 87h
    {cmd::copy, 6, -1, " ｺﾋﾟｰ"_sj, nullptr,
     "選択内容のﾌｧｲﾙ出力"_sj,
     nullptr,
     list_command::output, view_command::output, kExportCopy, 0},
    // 88h
    {cmd::search, 7, -1, " 検索"_sj, nullptr,
     "指定単語での検索絞り込み"_sj,
     "指定単語での検索して個数通知"_sj,
     list_command::search, view_command::search, 0, 0},
    // 89h
    {cmd::id, 8, -1, " ＩＤ"_sj, nullptr,
     "ＩＤによる絞り込み"_sj,
     nullptr,
     list_command::id, view_command::id, 0, 0},
    // 8Ah
    {cmd::tree, 9, 109, " ｺﾒﾝﾄ"_sj, " ﾉｰﾏﾙ"_sj,
     "会議室等のｺﾒﾝﾄﾂﾘｰ絞り込み"_sj,
     nullptr,
     list_command::tree, view_command::tree, 0, command_flag::alt_outside_normal},
    // 90h
    {cmd::up, 40, -1, " ↑  "_sj, nullptr,
     "行ｽｸﾛｰﾙ(前行)"_sj,
     nullptr,
     list_command::up, view_command::up, 0, 0},
    // 91h
    {cmd::down, 41, -1, " ↓  "_sj, nullptr,
     "行ｽｸﾛｰﾙ(次行)"_sj,
     nullptr,
     list_command::down, view_command::down, 0, 0},
    // 92h
    {cmd::left, 42, -1, " ←  "_sj, nullptr,
     "頁ｽｸﾛｰﾙ(前画面)"_sj,
     nullptr,
     list_command::left, view_command::left, 0, 0},
    // 93h
    {cmd::right, 43, -1, " →  "_sj, nullptr,
     "頁ｽｸﾛｰﾙ(次画面)"_sj,
     nullptr,
     list_command::right, view_command::right, 0, 0},
    // A1h
    {cmd::dos, 10, -1, " DOS ", nullptr,
     "MS-DOSｺﾏﾝﾄﾞの呼び出し"_sj,
     nullptr,
     list_command::dos, view_command::dos, 0, 0},
    // A2h
    {cmd::file_back, 11, 111, "<ﾌｧｲﾙ"_sj, " 前項"_sj,
     "前のﾛｸﾞﾌｧｲﾙに移動"_sj,
     "前の内容に移動"_sj,
     list_command::file_step, view_command::previous, -1, 0},
    // A3h
    {cmd::file_forward, 12, 112, "ﾌｧｲﾙ>"_sj, " 次項"_sj,
     "次のﾛｸﾞﾌｧｲﾙに移動"_sj,
     "次の内容に移動"_sj,
     list_command::file_step, view_command::next, 1, 0},
    // A4h
    {cmd::file_choose, 13, -1, "ﾌｧｲﾙ#"_sj, nullptr,
     "指定のﾛｸﾞﾌｧｲﾙに移動"_sj,
     nullptr,
     list_command::file_choose, nullptr, 0, 0},
    // A5h
    {cmd::cancel_selections, 14, -1, " 取消"_sj, nullptr,
     "選択した全てを取消し"_sj,
     nullptr,
     list_command::cancel_selections, view_command::cancel_selections, 0, 0},
    // A6h
    {cmd::cancel_deletions, 15, -1, "削ｷｬﾝ"_sj, nullptr,
     "削除指定を取消し"_sj,
     nullptr,
     list_command::cancel_deletions, view_command::cancel_deletions, 0, 0},
    // A7h
    {cmd::tag, 16, -1, "ﾀｸﾞ設"_sj, nullptr,
     "タグ設定ﾀｲﾄﾙにする"_sj,
     "タグ設定内容にする"_sj,
     list_command::tag, view_command::tag, 0, 0},
    // A8h
    {cmd::tag_back, 17, -1, "ﾀｸﾞ←"_sj, nullptr,
     "前のタグ設定ﾀｲﾄﾙに移動"_sj,
     "前のタグ設定内容に移動"_sj,
     list_command::tag_move, view_command::tag_move, -1, 0},
    // A9h
    {cmd::tag_forward, 18, -1, "ﾀｸﾞ→"_sj, nullptr,
     "次のタグ設定ﾀｲﾄﾙに移動"_sj,
     "次のタグ設定内容に移動"_sj,
     list_command::tag_move, view_command::tag_move, 1, 0},
    // AAh
    {cmd::post, 19, -1, " 発言"_sj, nullptr,
     "内容をﾌｧｲﾙ出力してｴﾃﾞｨﾀ起動(1)"_sj,
     nullptr,
     list_command::post, view_command::post, 1, 0},
    // C1h
    {cmd::write_quit, 20, -1, " 書終"_sj, nullptr,
     "強制的にﾛｸﾞﾌｧｲﾙを書き込み終了"_sj,
     nullptr,
     list_command::write_quit, nullptr, 0, 0},
    // C2h
    {cmd::title_output, 21, -1, " ﾀｲﾄﾙ"_sj, nullptr,
     "ﾀｲﾄﾙ一覧をﾌｧｲﾙ出力"_sj,
     nullptr,
     list_command::title_output, view_command::title_output, 0, 0},
    // C3h
    {cmd::search_back, 22, -1, "<検索"_sj, nullptr,
     "前のﾀｲﾄﾙを検索して移動"_sj,
     "前ﾀｲﾄﾙと内容を検索して移動"_sj,
     list_command::search_step, view_command::search_step, -1, 0},
    // C4h
    {cmd::search_forward, 23, -1, "検索>"_sj, nullptr,
     "後のﾀｲﾄﾙを検索して移動"_sj,
     "後ﾀｲﾄﾙと内容を検索して移動"_sj,
     list_command::search_step, view_command::search_step, 1, 0},
    // C5h
    {cmd::print, 24, -1, " 印刷"_sj, nullptr,
     "選択内容をﾌｧｲﾙ出力して印刷依頼"_sj,
     nullptr,
     list_command::output, view_command::output, kExportPrint, 0},
    // C6h
    {cmd::organize_major, 25, -1, "ﾛｸﾞ大"_sj, nullptr,
     "ﾛｸﾞ整理(大分類)"_sj,
     nullptr,
     list_command::organize, nullptr, 0, 0},
    // C7h
    {cmd::organize_detail, 26, -1, "ﾛｸﾞ詳"_sj, nullptr,
     "ﾛｸﾞ整理(詳細分類)"_sj,
     nullptr,
     list_command::organize, nullptr, 1, 0},
    // C8h
    {cmd::lines, 27, -1, "20/25", nullptr,
     "画面の20/25行切換"_sj,
     nullptr,
     list_command::lines, view_command::lines, 0, 0},
    // C9h
    {cmd::user_menu, 28, -1, " ﾕｰｻﾞ"_sj, nullptr,
     "利用者ｺﾏﾝﾄﾞの実行"_sj,
     nullptr,
     list_command::user, view_command::user, 0, 0},
    // CAh
    {cmd::auto_display, 29, -1, "ｵｰﾄ表"_sj, nullptr,
     "自動表示"_sj,
     nullptr,
     list_command::auto_display, view_command::auto_display, 0, 0},
    // F5h
    {cmd::cancel_quit, 30, -1, "ｷｬﾝ終"_sj, nullptr,
     "未読情報を出力せずに終了"_sj,
     nullptr,
     list_command::cancel_quit, nullptr, 0, 0},
    // F6h
    {cmd::unread_back, 31, -1, " 未←"_sj, nullptr,
     "前の未読ﾀｲﾄﾙに移動"_sj,
     nullptr,
     list_command::unread, view_command::unread, -1, 0},
    // F7h
    {cmd::unread_forward, 32, -1, " 未→"_sj, nullptr,
     "後の未読ﾀｲﾄﾙに移動"_sj,
     nullptr,
     list_command::unread, view_command::unread, 1, 0},
    // F8h
    {cmd::plus50, 33, -1, " +50 ", nullptr,
     "50ﾀｲﾄﾙ先のﾀｲﾄﾙに移動"_sj,
     "50ﾀｲﾄﾙ先の内容に移動"_sj,
     list_command::plus50, view_command::plus50, 0, 0},
    // F9h
    {cmd::read_set, 34, -1, "既ｾｯﾄ"_sj, nullptr,
     "このﾀｲﾄﾙまでを既読状態に設定"_sj,
     "この内容までを既読状態に設定"_sj,
     list_command::read_set, view_command::read_set, 0, 0},
    // FAh
    {cmd::read_cancel, 35, -1, "既ｷｬﾝ"_sj, nullptr,
     "このﾀｲﾄﾙ以降を既読状態取消し"_sj,
     "この内容以降を既読状態取消し"_sj,
     list_command::read_cancel, view_command::read_cancel, 0, 0},
    // FBh
    {cmd::jump, 36, -1, "JUMP@", nullptr,
     "ｼﾞｬﾝﾌﾟﾓｰﾄﾞの切替"_sj,
     nullptr,
     list_command::jump, view_command::jump, 0, 0},
    // FCh
    {cmd::type, 37, -1, " TYPE", nullptr,
     "内容(ESCｼｰｹﾝｽ付も可)をTYPE表示"_sj,
     nullptr,
     list_command::type, nullptr, 0, 0},
    // FDh
    {cmd::tree_id, 38, -1, "ｺﾒ+ID"_sj, nullptr,
     "ｺﾒﾝﾄﾂﾘｰとﾀｲﾄﾙのIDで絞り込み"_sj,
     nullptr,
     list_command::tree_id, view_command::tree_id, 0, 0},
    // FEh
    {cmd::post2, 39, -1, "発言2"_sj, nullptr,
     "内容をﾌｧｲﾙ出力してｴﾃﾞｨﾀ起動(2)"_sj,
     nullptr,
     list_command::post, view_command::post, 2, 0},
    // FFh
    {cmd::select, 44, -1, " 選択"_sj, nullptr,
     "ﾀｲﾄﾙ内容の選択と取消し"_sj,
     "内容の選択と取消し"_sj,
     list_command::select, view_command::select, 0, 0},
};

// Stands apart from the table because a row has room for one help_list text, and the tree row
// already uses it for narrowing by comment tree, although it also has a second label for the way
// back. The extern declaration in the header gives this constant external linkage; without that
// header included first, a const pointer at namespace scope would be private to this source file.
const char* const kCommandNormalHelp = "検索/ｺﾒﾝﾄ/ID/ｺﾒﾝﾄ+IDからﾉｰﾏﾙへ"_sj;

// Searches from the first row to the last, so row order does not matter for finding a code, but if
// two rows had the same code the later one would never be reached. The result points into the
// static table: it stays valid for the whole run, can be kept, and must not be freed.
const CommandInfo* command_info(uint8_t code) {
    // The loop variable has to be a reference. With a copy, &c would be the address of a local
    // that is gone once the function returns.
    for (const CommandInfo& c : kCommandTable)
        if (c.code == code) return &c;
    // Reached when no row carries the code, for example 07h, which the table skips. This differs
    // from a row that exists without actions: backspace and tab are found, but both their pointers
    // are nullptr. A caller therefore has to test the row first and then the action for its
    // screen.
    return nullptr;
}

// The view test comes before the fallback on purpose: file_choose has a list text but no view
// action, so in the content view it gives nullptr instead of help for something that cannot be
// done there. search returns its own view text, while copy has none and falls back to the list
// text. On the title list the action is not checked, so a row without a list action must also
// leave help_list empty, as backspace and tab do. A new view-only row should put its text in
// help_view.
const char* command_help(const CommandInfo& c, bool in_view) {
    if (!in_view) return c.help_list;
    if (!c.view) return nullptr;
    return c.help_view ? c.help_view : c.help_list;
}

// ESC is normally looked up like every other key, so an assignment can give it another command;
// the map is bypassed only during termination. The key code is compared first, so con_terminating,
// which goes through con_device and may create the terminal device on first use, is asked only for
// 1Bh.
uint8_t key_command(uint8_t key_code) {
    // While the run ends every key read is ESC, and every screen leaves on
    // it, whatever the key assignment made of the key.
    if (key_code == 0x1B && con_terminating()) return cmd::esc;
    // The map is read again at each call, so a changed assignment counts from the next key on. The
    // key code is used as the index without a range check, so the map needs an entry for each
    // value from 0 to 255.
    return settings.key_command_map[key_code];
}

// Translates the watch's numbers into the separate numbering of action results: -1 becomes -4, -2
// becomes -5, and any other value, not just 0, draws again and gives kStay. The redraw is needed
// when staying because con_child_begin and con_child_end both clear the screen. It is skipped when
// leaving, and since it is called without a null test, the caller must pass a real function. Do
// not hand in the result of con_run_child: its -1 means that the program did not start, not that
// the log changed.
int after_child_program(int watch, void (*redraw)()) {
    if (watch == -1) return kLeaveLogChanged;
    if (watch == -2) return kLeaveLogDeleted;
    redraw();
    return kStay;
}

}  // namespace rova
