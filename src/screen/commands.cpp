// The command table (screen/commands.h): one row per command code, its
// label, its help texts and its actions in the title list and the content
// view. Texts are Shift-JIS; each row's comment shows them.
#include "screen/commands.h"

#include "config/settings.h"
#include "screen/command_actions.h"
#include "screen/console.h"
#include "screen/list_actions.h"

namespace rova {

const CommandInfo kCommandTable[kCommandCount] = {
    // 01h  親←: 前の親ﾀｲﾄﾙに移動 / 前の親ﾀｲﾄﾙに移動
    {cmd::parent_back, 47, -1, " \x90" "e\x81\xA9", nullptr,
     "\x91O\x82\xCC\x90" "e\xC0\xB2\xC4\xD9\x82\xC9\x88\xDA\x93\xAE",
     nullptr,
     list_command::parent, view_command::parent, -1, 0},
    // 02h  親→: 後の親ﾀｲﾄﾙに移動 / 後の親ﾀｲﾄﾙに移動
    {cmd::parent_forward, 48, -1, " \x90" "e\x81\xA8", nullptr,
     "\x8C\xE3\x82\xCC\x90" "e\xC0\xB2\xC4\xD9\x82\xC9\x88\xDA\x93\xAE",
     nullptr,
     list_command::parent, view_command::parent, 1, 0},
    // 03h  ↑選: この内容までを選択状態に設定 / この内容までを選択状態に設定
    {cmd::select_up_to, 64, -1, " \x81\xAA\x91I", nullptr,
     "\x82\xB1\x82\xCC\x93\xE0\x97" "e\x82\xDC\x82\xC5\x82\xF0\x91I\x91\xF0\x8F\xF3\x91\xD4\x82\xC9\x90\xDD\x92\xE8",
     nullptr,
     list_command::select_up_to, view_command::select_up_to, 0, 0},
    // 04h  →選: このｺﾒﾝﾄｸﾞﾙｰﾌﾟを選択状態に / このｺﾒﾝﾄｸﾞﾙｰﾌﾟを選択状態に
    {cmd::select_group, 65, -1, " \x81\xA8\x91I", nullptr,
     "\x82\xB1\x82\xCC\xBA\xD2\xDD\xC4\xB8\xDE\xD9\xB0\xCC\xDF\x82\xF0\x91I\x91\xF0\x8F\xF3\x91\xD4\x82\xC9",
     nullptr,
     list_command::select_group, view_command::select_group, 0, command_flag::tree_only},
    // 05h 元CMT: ｺﾒﾝﾄ元発言にｼﾞｬﾝﾌﾟする / ｺﾒﾝﾄ元発言にｼﾞｬﾝﾌﾟする
    {cmd::commented, 66, -1, "\x8C\xB3" "CMT", nullptr,
     "\xBA\xD2\xDD\xC4\x8C\xB3\x94\xAD\x8C\xBE\x82\xC9\xBC\xDE\xAC\xDD\xCC\xDF\x82\xB7\x82\xE9",
     nullptr,
     list_command::commented, view_command::commented, 0, 0},
    // 06h 無CMT: ｺﾒﾝﾄの無い発言を選択する / ｺﾒﾝﾄの無い発言を選択する
    {cmd::select_uncommented, 67, -1, "\x96\xB3" "CMT", nullptr,
     "\xBA\xD2\xDD\xC4\x82\xCC\x96\xB3\x82\xA2\x94\xAD\x8C\xBE\x82\xF0\x91I\x91\xF0\x82\xB7\x82\xE9",
     nullptr,
     list_command::select_uncommented, view_command::select_uncommented, 0, command_flag::tree_only},
    // 08h : - / -
    {cmd::backspace, -1, -1, nullptr, nullptr,
     nullptr,
     nullptr,
     nullptr, nullptr, 0, 0},
    // 09h : - / -
    {cmd::tab, -1, -1, nullptr, nullptr,
     nullptr,
     nullptr,
     nullptr, nullptr, 0, 0},
    // 0Dh  Ret : 内容を表示 / ﾀｲﾄﾙ一覧表示に戻る
    {cmd::ret, 45, -1, " Ret ", nullptr,
     "\x93\xE0\x97" "e\x82\xF0\x95\\\x8E\xA6",
     "\xC0\xB2\xC4\xD9\x88\xEA\x97\x97\x95\\\x8E\xA6\x82\xC9\x96\xDF\x82\xE9",
     list_command::open, view_command::back, 0, 0},
    // 1Bh  ESC : ﾉｰﾏﾙﾓｰﾄﾞへの復帰，ROVAを終了 / ﾀｲﾄﾙ一覧表示に戻る
    {cmd::esc, 46, -1, " ESC ", nullptr,
     "\xC9\xB0\xCF\xD9\xD3\xB0\xC4\xDE\x82\xD6\x82\xCC\x95\x9C\x8B" "A\x81" "CROVA\x82\xF0\x8FI\x97\xB9",
     "\xC0\xB2\xC4\xD9\x88\xEA\x97\x97\x95\\\x8E\xA6\x82\xC9\x96\xDF\x82\xE9",
     list_command::esc, view_command::back, 0, 0},
    // 21h : 利用者ｺﾏﾝﾄﾞ1の呼び出し / 利用者ｺﾏﾝﾄﾞ1の呼び出し
    {cmd::user(1), 49, -1, nullptr, nullptr,
     "\x97\x98\x97p\x8E\xD2\xBA\xCF\xDD\xC4\xDE" "1\x82\xCC\x8C\xC4\x82\xD1\x8Fo\x82\xB5",
     nullptr,
     list_command::user, view_command::user, 1, 0},
    // 22h : 利用者ｺﾏﾝﾄﾞ2の呼び出し / 利用者ｺﾏﾝﾄﾞ2の呼び出し
    {cmd::user(2), 50, -1, nullptr, nullptr,
     "\x97\x98\x97p\x8E\xD2\xBA\xCF\xDD\xC4\xDE" "2\x82\xCC\x8C\xC4\x82\xD1\x8Fo\x82\xB5",
     nullptr,
     list_command::user, view_command::user, 2, 0},
    // 23h : 利用者ｺﾏﾝﾄﾞ3の呼び出し / 利用者ｺﾏﾝﾄﾞ3の呼び出し
    {cmd::user(3), 51, -1, nullptr, nullptr,
     "\x97\x98\x97p\x8E\xD2\xBA\xCF\xDD\xC4\xDE" "3\x82\xCC\x8C\xC4\x82\xD1\x8Fo\x82\xB5",
     nullptr,
     list_command::user, view_command::user, 3, 0},
    // 24h : 利用者ｺﾏﾝﾄﾞ4の呼び出し / 利用者ｺﾏﾝﾄﾞ4の呼び出し
    {cmd::user(4), 52, -1, nullptr, nullptr,
     "\x97\x98\x97p\x8E\xD2\xBA\xCF\xDD\xC4\xDE" "4\x82\xCC\x8C\xC4\x82\xD1\x8Fo\x82\xB5",
     nullptr,
     list_command::user, view_command::user, 4, 0},
    // 25h : 利用者ｺﾏﾝﾄﾞ5の呼び出し / 利用者ｺﾏﾝﾄﾞ5の呼び出し
    {cmd::user(5), 53, -1, nullptr, nullptr,
     "\x97\x98\x97p\x8E\xD2\xBA\xCF\xDD\xC4\xDE" "5\x82\xCC\x8C\xC4\x82\xD1\x8Fo\x82\xB5",
     nullptr,
     list_command::user, view_command::user, 5, 0},
    // 26h : 利用者ｺﾏﾝﾄﾞ6の呼び出し / 利用者ｺﾏﾝﾄﾞ6の呼び出し
    {cmd::user(6), 54, -1, nullptr, nullptr,
     "\x97\x98\x97p\x8E\xD2\xBA\xCF\xDD\xC4\xDE" "6\x82\xCC\x8C\xC4\x82\xD1\x8Fo\x82\xB5",
     nullptr,
     list_command::user, view_command::user, 6, 0},
    // 27h : 利用者ｺﾏﾝﾄﾞ7の呼び出し / 利用者ｺﾏﾝﾄﾞ7の呼び出し
    {cmd::user(7), 55, -1, nullptr, nullptr,
     "\x97\x98\x97p\x8E\xD2\xBA\xCF\xDD\xC4\xDE" "7\x82\xCC\x8C\xC4\x82\xD1\x8Fo\x82\xB5",
     nullptr,
     list_command::user, view_command::user, 7, 0},
    // 28h : 利用者ｺﾏﾝﾄﾞ8の呼び出し / 利用者ｺﾏﾝﾄﾞ8の呼び出し
    {cmd::user(8), 56, -1, nullptr, nullptr,
     "\x97\x98\x97p\x8E\xD2\xBA\xCF\xDD\xC4\xDE" "8\x82\xCC\x8C\xC4\x82\xD1\x8Fo\x82\xB5",
     nullptr,
     list_command::user, view_command::user, 8, 0},
    // 29h : 利用者ｺﾏﾝﾄﾞ9の呼び出し / 利用者ｺﾏﾝﾄﾞ9の呼び出し
    {cmd::user(9), 57, -1, nullptr, nullptr,
     "\x97\x98\x97p\x8E\xD2\xBA\xCF\xDD\xC4\xDE" "9\x82\xCC\x8C\xC4\x82\xD1\x8Fo\x82\xB5",
     nullptr,
     list_command::user, view_command::user, 9, 0},
    // 2Ah : 利用者ｺﾏﾝﾄﾞAの呼び出し / 利用者ｺﾏﾝﾄﾞAの呼び出し
    {cmd::user(10), 58, -1, nullptr, nullptr,
     "\x97\x98\x97p\x8E\xD2\xBA\xCF\xDD\xC4\xDE" "A\x82\xCC\x8C\xC4\x82\xD1\x8Fo\x82\xB5",
     nullptr,
     list_command::user, view_command::user, 10, 0},
    // 2Bh : 利用者ｺﾏﾝﾄﾞBの呼び出し / 利用者ｺﾏﾝﾄﾞBの呼び出し
    {cmd::user(11), 59, -1, nullptr, nullptr,
     "\x97\x98\x97p\x8E\xD2\xBA\xCF\xDD\xC4\xDE" "B\x82\xCC\x8C\xC4\x82\xD1\x8Fo\x82\xB5",
     nullptr,
     list_command::user, view_command::user, 11, 0},
    // 2Ch : 利用者ｺﾏﾝﾄﾞCの呼び出し / 利用者ｺﾏﾝﾄﾞCの呼び出し
    {cmd::user(12), 60, -1, nullptr, nullptr,
     "\x97\x98\x97p\x8E\xD2\xBA\xCF\xDD\xC4\xDE" "C\x82\xCC\x8C\xC4\x82\xD1\x8Fo\x82\xB5",
     nullptr,
     list_command::user, view_command::user, 12, 0},
    // 2Dh : 利用者ｺﾏﾝﾄﾞDの呼び出し / 利用者ｺﾏﾝﾄﾞDの呼び出し
    {cmd::user(13), 61, -1, nullptr, nullptr,
     "\x97\x98\x97p\x8E\xD2\xBA\xCF\xDD\xC4\xDE" "D\x82\xCC\x8C\xC4\x82\xD1\x8Fo\x82\xB5",
     nullptr,
     list_command::user, view_command::user, 13, 0},
    // 2Eh : 利用者ｺﾏﾝﾄﾞEの呼び出し / 利用者ｺﾏﾝﾄﾞEの呼び出し
    {cmd::user(14), 62, -1, nullptr, nullptr,
     "\x97\x98\x97p\x8E\xD2\xBA\xCF\xDD\xC4\xDE" "E\x82\xCC\x8C\xC4\x82\xD1\x8Fo\x82\xB5",
     nullptr,
     list_command::user, view_command::user, 14, 0},
    // 2Fh : 利用者ｺﾏﾝﾄﾞFの呼び出し / 利用者ｺﾏﾝﾄﾞFの呼び出し
    {cmd::user(15), 63, -1, nullptr, nullptr,
     "\x97\x98\x97p\x8E\xD2\xBA\xCF\xDD\xC4\xDE" "F\x82\xCC\x8C\xC4\x82\xD1\x8Fo\x82\xB5",
     nullptr,
     list_command::user, view_command::user, 15, 0},
    // 81h  終了: ROVAを終了 / ﾀｲﾄﾙ一覧表示に戻る
    {cmd::quit, 0, -1, " \x8FI\x97\xB9", nullptr,
     "ROVA\x82\xF0\x8FI\x97\xB9",
     "\xC0\xB2\xC4\xD9\x88\xEA\x97\x97\x95\\\x8E\xA6\x82\xC9\x96\xDF\x82\xE9",
     list_command::quit, view_command::back, 0, 0},
    // 82h  ﾄｯﾌﾟ: 先頭ﾀｲﾄﾙに移動 / 先頭頁に移動
    {cmd::top, 1, -1, " \xC4\xAF\xCC\xDF", nullptr,
     "\x90\xE6\x93\xAA\xC0\xB2\xC4\xD9\x82\xC9\x88\xDA\x93\xAE",
     "\x90\xE6\x93\xAA\x95\xC5\x82\xC9\x88\xDA\x93\xAE",
     list_command::top, view_command::top, 0, 0},
    // 83h  ﾗｽﾄ : 最終ﾀｲﾄﾙに移動 / 最終頁に移動
    {cmd::last, 2, -1, " \xD7\xBD\xC4 ", nullptr,
     "\x8D\xC5\x8FI\xC0\xB2\xC4\xD9\x82\xC9\x88\xDA\x93\xAE",
     "\x8D\xC5\x8FI\x95\xC5\x82\xC9\x88\xDA\x93\xAE",
     list_command::last, view_command::last, 0, 0},
    // 84h  ﾍﾙﾌﾟ: ヘルプ呼び出し / ヘルプ呼び出し
    {cmd::help, 3, -1, " \xCD\xD9\xCC\xDF", nullptr,
     "\x83w\x83\x8B\x83v\x8C\xC4\x82\xD1\x8Fo\x82\xB5",
     nullptr,
     list_command::help, view_command::help, 0, 0},
    // 85h  切出: 選択内容のﾌｧｲﾙ出力と削除指定 / 選択内容のﾌｧｲﾙ出力と削除指定
    {cmd::cut, 4, -1, " \x90\xD8\x8Fo", nullptr,
     "\x91I\x91\xF0\x93\xE0\x97" "e\x82\xCC\xCC\xA7\xB2\xD9\x8Fo\x97\xCD\x82\xC6\x8D\xED\x8F\x9C\x8Ew\x92\xE8",
     nullptr,
     list_command::output, view_command::output, kExportCut, 0},
    // 86h  削除: 選択内容の削除指定 / 選択内容の削除指定
    {cmd::designate, 5, -1, " \x8D\xED\x8F\x9C", nullptr,
     "\x91I\x91\xF0\x93\xE0\x97" "e\x82\xCC\x8D\xED\x8F\x9C\x8Ew\x92\xE8",
     nullptr,
     list_command::designate, view_command::designate, 0, 0},
    // 87h  ｺﾋﾟｰ: 選択内容のﾌｧｲﾙ出力 / 選択内容のﾌｧｲﾙ出力
    {cmd::copy, 6, -1, " \xBA\xCB\xDF\xB0", nullptr,
     "\x91I\x91\xF0\x93\xE0\x97" "e\x82\xCC\xCC\xA7\xB2\xD9\x8Fo\x97\xCD",
     nullptr,
     list_command::output, view_command::output, kExportCopy, 0},
    // 88h  検索: 指定単語での検索絞り込み / 指定単語での検索して個数通知
    {cmd::search, 7, -1, " \x8C\x9F\x8D\xF5", nullptr,
     "\x8Ew\x92\xE8\x92P\x8C\xEA\x82\xC5\x82\xCC\x8C\x9F\x8D\xF5\x8Di\x82\xE8\x8D\x9E\x82\xDD",
     "\x8Ew\x92\xE8\x92P\x8C\xEA\x82\xC5\x82\xCC\x8C\x9F\x8D\xF5\x82\xB5\x82\xC4\x8C\xC2\x90\x94\x92\xCA\x92m",
     list_command::search, view_command::search, 0, 0},
    // 89h  ＩＤ: ＩＤによる絞り込み / ＩＤによる絞り込み
    {cmd::id, 8, -1, " \x82h\x82" "c", nullptr,
     "\x82h\x82" "c\x82\xC9\x82\xE6\x82\xE9\x8Di\x82\xE8\x8D\x9E\x82\xDD",
     nullptr,
     list_command::id, view_command::id, 0, 0},
    // 8Ah  ｺﾒﾝﾄ/ ﾉｰﾏﾙ: 会議室等のｺﾒﾝﾄﾂﾘｰ絞り込み / 会議室等のｺﾒﾝﾄﾂﾘｰ絞り込み
    {cmd::tree, 9, 109, " \xBA\xD2\xDD\xC4", " \xC9\xB0\xCF\xD9",
     "\x89\xEF\x8B" "c\x8E\xBA\x93\x99\x82\xCC\xBA\xD2\xDD\xC4\xC2\xD8\xB0\x8Di\x82\xE8\x8D\x9E\x82\xDD",
     nullptr,
     list_command::tree, view_command::tree, 0, command_flag::alt_outside_normal},
    // 90h  ↑  : 行ｽｸﾛｰﾙ(前行) / 行ｽｸﾛｰﾙ(前行)
    {cmd::up, 40, -1, " \x81\xAA  ", nullptr,
     "\x8Ds\xBD\xB8\xDB\xB0\xD9(\x91O\x8Ds)",
     nullptr,
     list_command::up, view_command::up, 0, 0},
    // 91h  ↓  : 行ｽｸﾛｰﾙ(次行) / 行ｽｸﾛｰﾙ(次行)
    {cmd::down, 41, -1, " \x81\xAB  ", nullptr,
     "\x8Ds\xBD\xB8\xDB\xB0\xD9(\x8E\x9F\x8Ds)",
     nullptr,
     list_command::down, view_command::down, 0, 0},
    // 92h  ←  : 頁ｽｸﾛｰﾙ(前画面) / 頁ｽｸﾛｰﾙ(前画面)
    {cmd::left, 42, -1, " \x81\xA9  ", nullptr,
     "\x95\xC5\xBD\xB8\xDB\xB0\xD9(\x91O\x89\xE6\x96\xCA)",
     nullptr,
     list_command::left, view_command::left, 0, 0},
    // 93h  →  : 頁ｽｸﾛｰﾙ(次画面) / 頁ｽｸﾛｰﾙ(次画面)
    {cmd::right, 43, -1, " \x81\xA8  ", nullptr,
     "\x95\xC5\xBD\xB8\xDB\xB0\xD9(\x8E\x9F\x89\xE6\x96\xCA)",
     nullptr,
     list_command::right, view_command::right, 0, 0},
    // A1h  DOS : MS-DOSｺﾏﾝﾄﾞの呼び出し / MS-DOSｺﾏﾝﾄﾞの呼び出し
    {cmd::dos, 10, -1, " DOS ", nullptr,
     "MS-DOS\xBA\xCF\xDD\xC4\xDE\x82\xCC\x8C\xC4\x82\xD1\x8Fo\x82\xB5",
     nullptr,
     list_command::dos, view_command::dos, 0, 0},
    // A2h <ﾌｧｲﾙ/ 前項: 前のﾛｸﾞﾌｧｲﾙに移動 / 前の内容に移動
    {cmd::file_back, 11, 111, "<\xCC\xA7\xB2\xD9", " \x91O\x8D\x80",
     "\x91O\x82\xCC\xDB\xB8\xDE\xCC\xA7\xB2\xD9\x82\xC9\x88\xDA\x93\xAE",
     "\x91O\x82\xCC\x93\xE0\x97" "e\x82\xC9\x88\xDA\x93\xAE",
     list_command::file_step, view_command::previous, -1, 0},
    // A3h ﾌｧｲﾙ>/ 次項: 次のﾛｸﾞﾌｧｲﾙに移動 / 次の内容に移動
    {cmd::file_forward, 12, 112, "\xCC\xA7\xB2\xD9>", " \x8E\x9F\x8D\x80",
     "\x8E\x9F\x82\xCC\xDB\xB8\xDE\xCC\xA7\xB2\xD9\x82\xC9\x88\xDA\x93\xAE",
     "\x8E\x9F\x82\xCC\x93\xE0\x97" "e\x82\xC9\x88\xDA\x93\xAE",
     list_command::file_step, view_command::next, 1, 0},
    // A4h ﾌｧｲﾙ#: 指定のﾛｸﾞﾌｧｲﾙに移動 / -
    {cmd::file_choose, 13, -1, "\xCC\xA7\xB2\xD9#", nullptr,
     "\x8Ew\x92\xE8\x82\xCC\xDB\xB8\xDE\xCC\xA7\xB2\xD9\x82\xC9\x88\xDA\x93\xAE",
     nullptr,
     list_command::file_choose, nullptr, 0, 0},
    // A5h  取消: 選択した全てを取消し / 選択した全てを取消し
    {cmd::cancel_selections, 14, -1, " \x8E\xE6\x8F\xC1", nullptr,
     "\x91I\x91\xF0\x82\xB5\x82\xBD\x91S\x82\xC4\x82\xF0\x8E\xE6\x8F\xC1\x82\xB5",
     nullptr,
     list_command::cancel_selections, view_command::cancel_selections, 0, 0},
    // A6h 削ｷｬﾝ: 削除指定を取消し / 削除指定を取消し
    {cmd::cancel_deletions, 15, -1, "\x8D\xED\xB7\xAC\xDD", nullptr,
     "\x8D\xED\x8F\x9C\x8Ew\x92\xE8\x82\xF0\x8E\xE6\x8F\xC1\x82\xB5",
     nullptr,
     list_command::cancel_deletions, view_command::cancel_deletions, 0, 0},
    // A7h ﾀｸﾞ設: タグ設定ﾀｲﾄﾙにする / タグ設定内容にする
    {cmd::tag, 16, -1, "\xC0\xB8\xDE\x90\xDD", nullptr,
     "\x83^\x83O\x90\xDD\x92\xE8\xC0\xB2\xC4\xD9\x82\xC9\x82\xB7\x82\xE9",
     "\x83^\x83O\x90\xDD\x92\xE8\x93\xE0\x97" "e\x82\xC9\x82\xB7\x82\xE9",
     list_command::tag, view_command::tag, 0, 0},
    // A8h ﾀｸﾞ←: 前のタグ設定ﾀｲﾄﾙに移動 / 前のタグ設定内容に移動
    {cmd::tag_back, 17, -1, "\xC0\xB8\xDE\x81\xA9", nullptr,
     "\x91O\x82\xCC\x83^\x83O\x90\xDD\x92\xE8\xC0\xB2\xC4\xD9\x82\xC9\x88\xDA\x93\xAE",
     "\x91O\x82\xCC\x83^\x83O\x90\xDD\x92\xE8\x93\xE0\x97" "e\x82\xC9\x88\xDA\x93\xAE",
     list_command::tag_move, view_command::tag_move, -1, 0},
    // A9h ﾀｸﾞ→: 次のタグ設定ﾀｲﾄﾙに移動 / 次のタグ設定内容に移動
    {cmd::tag_forward, 18, -1, "\xC0\xB8\xDE\x81\xA8", nullptr,
     "\x8E\x9F\x82\xCC\x83^\x83O\x90\xDD\x92\xE8\xC0\xB2\xC4\xD9\x82\xC9\x88\xDA\x93\xAE",
     "\x8E\x9F\x82\xCC\x83^\x83O\x90\xDD\x92\xE8\x93\xE0\x97" "e\x82\xC9\x88\xDA\x93\xAE",
     list_command::tag_move, view_command::tag_move, 1, 0},
    // AAh  発言: 内容をﾌｧｲﾙ出力してｴﾃﾞｨﾀ起動(1) / 内容をﾌｧｲﾙ出力してｴﾃﾞｨﾀ起動(1)
    {cmd::post, 19, -1, " \x94\xAD\x8C\xBE", nullptr,
     "\x93\xE0\x97" "e\x82\xF0\xCC\xA7\xB2\xD9\x8Fo\x97\xCD\x82\xB5\x82\xC4\xB4\xC3\xDE\xA8\xC0\x8BN\x93\xAE(1)",
     nullptr,
     list_command::post, view_command::post, 1, 0},
    // C1h  書終: 強制的にﾛｸﾞﾌｧｲﾙを書き込み終了 / -
    {cmd::write_quit, 20, -1, " \x8F\x91\x8FI", nullptr,
     "\x8B\xAD\x90\xA7\x93I\x82\xC9\xDB\xB8\xDE\xCC\xA7\xB2\xD9\x82\xF0\x8F\x91\x82\xAB\x8D\x9E\x82\xDD\x8FI\x97\xB9",
     nullptr,
     list_command::write_quit, nullptr, 0, 0},
    // C2h  ﾀｲﾄﾙ: ﾀｲﾄﾙ一覧をﾌｧｲﾙ出力 / ﾀｲﾄﾙ一覧をﾌｧｲﾙ出力
    {cmd::title_output, 21, -1, " \xC0\xB2\xC4\xD9", nullptr,
     "\xC0\xB2\xC4\xD9\x88\xEA\x97\x97\x82\xF0\xCC\xA7\xB2\xD9\x8Fo\x97\xCD",
     nullptr,
     list_command::title_output, view_command::title_output, 0, 0},
    // C3h <検索: 前のﾀｲﾄﾙを検索して移動 / 前ﾀｲﾄﾙと内容を検索して移動
    {cmd::search_back, 22, -1, "<\x8C\x9F\x8D\xF5", nullptr,
     "\x91O\x82\xCC\xC0\xB2\xC4\xD9\x82\xF0\x8C\x9F\x8D\xF5\x82\xB5\x82\xC4\x88\xDA\x93\xAE",
     "\x91O\xC0\xB2\xC4\xD9\x82\xC6\x93\xE0\x97" "e\x82\xF0\x8C\x9F\x8D\xF5\x82\xB5\x82\xC4\x88\xDA\x93\xAE",
     list_command::search_step, view_command::search_step, -1, 0},
    // C4h 検索>: 後のﾀｲﾄﾙを検索して移動 / 後ﾀｲﾄﾙと内容を検索して移動
    {cmd::search_forward, 23, -1, "\x8C\x9F\x8D\xF5>", nullptr,
     "\x8C\xE3\x82\xCC\xC0\xB2\xC4\xD9\x82\xF0\x8C\x9F\x8D\xF5\x82\xB5\x82\xC4\x88\xDA\x93\xAE",
     "\x8C\xE3\xC0\xB2\xC4\xD9\x82\xC6\x93\xE0\x97" "e\x82\xF0\x8C\x9F\x8D\xF5\x82\xB5\x82\xC4\x88\xDA\x93\xAE",
     list_command::search_step, view_command::search_step, 1, 0},
    // C5h  印刷: 選択内容をﾌｧｲﾙ出力して印刷依頼 / 選択内容をﾌｧｲﾙ出力して印刷依頼
    {cmd::print, 24, -1, " \x88\xF3\x8D\xFC", nullptr,
     "\x91I\x91\xF0\x93\xE0\x97" "e\x82\xF0\xCC\xA7\xB2\xD9\x8Fo\x97\xCD\x82\xB5\x82\xC4\x88\xF3\x8D\xFC\x88\xCB\x97\x8A",
     nullptr,
     list_command::output, view_command::output, kExportPrint, 0},
    // C6h ﾛｸﾞ大: ﾛｸﾞ整理(大分類) / -
    {cmd::organize_major, 25, -1, "\xDB\xB8\xDE\x91\xE5", nullptr,
     "\xDB\xB8\xDE\x90\xAE\x97\x9D(\x91\xE5\x95\xAA\x97\xDE)",
     nullptr,
     list_command::organize, nullptr, 0, 0},
    // C7h ﾛｸﾞ詳: ﾛｸﾞ整理(詳細分類) / -
    {cmd::organize_detail, 26, -1, "\xDB\xB8\xDE\x8F\xDA", nullptr,
     "\xDB\xB8\xDE\x90\xAE\x97\x9D(\x8F\xDA\x8D\xD7\x95\xAA\x97\xDE)",
     nullptr,
     list_command::organize, nullptr, 1, 0},
    // C8h 20/25: 画面の20/25行切換 / 画面の20/25行切換
    {cmd::lines, 27, -1, "20/25", nullptr,
     "\x89\xE6\x96\xCA\x82\xCC" "20/25\x8Ds\x90\xD8\x8A\xB7",
     nullptr,
     list_command::lines, view_command::lines, 0, 0},
    // C9h  ﾕｰｻﾞ: 利用者ｺﾏﾝﾄﾞの実行 / 利用者ｺﾏﾝﾄﾞの実行
    {cmd::user_menu, 28, -1, " \xD5\xB0\xBB\xDE", nullptr,
     "\x97\x98\x97p\x8E\xD2\xBA\xCF\xDD\xC4\xDE\x82\xCC\x8E\xC0\x8Ds",
     nullptr,
     list_command::user, view_command::user, 0, 0},
    // CAh ｵｰﾄ表: 自動表示 / 自動表示
    {cmd::auto_display, 29, -1, "\xB5\xB0\xC4\x95\\", nullptr,
     "\x8E\xA9\x93\xAE\x95\\\x8E\xA6",
     nullptr,
     list_command::auto_display, view_command::auto_display, 0, 0},
    // F5h ｷｬﾝ終: 未読情報を出力せずに終了 / -
    {cmd::cancel_quit, 30, -1, "\xB7\xAC\xDD\x8FI", nullptr,
     "\x96\xA2\x93\xC7\x8F\xEE\x95\xF1\x82\xF0\x8Fo\x97\xCD\x82\xB9\x82\xB8\x82\xC9\x8FI\x97\xB9",
     nullptr,
     list_command::cancel_quit, nullptr, 0, 0},
    // F6h  未←: 前の未読ﾀｲﾄﾙに移動 / 前の未読ﾀｲﾄﾙに移動
    {cmd::unread_back, 31, -1, " \x96\xA2\x81\xA9", nullptr,
     "\x91O\x82\xCC\x96\xA2\x93\xC7\xC0\xB2\xC4\xD9\x82\xC9\x88\xDA\x93\xAE",
     nullptr,
     list_command::unread, view_command::unread, -1, 0},
    // F7h  未→: 後の未読ﾀｲﾄﾙに移動 / 後の未読ﾀｲﾄﾙに移動
    {cmd::unread_forward, 32, -1, " \x96\xA2\x81\xA8", nullptr,
     "\x8C\xE3\x82\xCC\x96\xA2\x93\xC7\xC0\xB2\xC4\xD9\x82\xC9\x88\xDA\x93\xAE",
     nullptr,
     list_command::unread, view_command::unread, 1, 0},
    // F8h  +50 : 50ﾀｲﾄﾙ先のﾀｲﾄﾙに移動 / 50ﾀｲﾄﾙ先の内容に移動
    {cmd::plus50, 33, -1, " +50 ", nullptr,
     "50\xC0\xB2\xC4\xD9\x90\xE6\x82\xCC\xC0\xB2\xC4\xD9\x82\xC9\x88\xDA\x93\xAE",
     "50\xC0\xB2\xC4\xD9\x90\xE6\x82\xCC\x93\xE0\x97" "e\x82\xC9\x88\xDA\x93\xAE",
     list_command::plus50, view_command::plus50, 0, 0},
    // F9h 既ｾｯﾄ: このﾀｲﾄﾙまでを既読状態に設定 / この内容までを既読状態に設定
    {cmd::read_set, 34, -1, "\x8A\xF9\xBE\xAF\xC4", nullptr,
     "\x82\xB1\x82\xCC\xC0\xB2\xC4\xD9\x82\xDC\x82\xC5\x82\xF0\x8A\xF9\x93\xC7\x8F\xF3\x91\xD4\x82\xC9\x90\xDD\x92\xE8",
     "\x82\xB1\x82\xCC\x93\xE0\x97" "e\x82\xDC\x82\xC5\x82\xF0\x8A\xF9\x93\xC7\x8F\xF3\x91\xD4\x82\xC9\x90\xDD\x92\xE8",
     list_command::read_set, view_command::read_set, 0, 0},
    // FAh 既ｷｬﾝ: このﾀｲﾄﾙ以降を既読状態取消し / この内容以降を既読状態取消し
    {cmd::read_cancel, 35, -1, "\x8A\xF9\xB7\xAC\xDD", nullptr,
     "\x82\xB1\x82\xCC\xC0\xB2\xC4\xD9\x88\xC8\x8D~\x82\xF0\x8A\xF9\x93\xC7\x8F\xF3\x91\xD4\x8E\xE6\x8F\xC1\x82\xB5",
     "\x82\xB1\x82\xCC\x93\xE0\x97" "e\x88\xC8\x8D~\x82\xF0\x8A\xF9\x93\xC7\x8F\xF3\x91\xD4\x8E\xE6\x8F\xC1\x82\xB5",
     list_command::read_cancel, view_command::read_cancel, 0, 0},
    // FBh JUMP@: ｼﾞｬﾝﾌﾟﾓｰﾄﾞの切替 / ｼﾞｬﾝﾌﾟﾓｰﾄﾞの切替
    {cmd::jump, 36, -1, "JUMP@", nullptr,
     "\xBC\xDE\xAC\xDD\xCC\xDF\xD3\xB0\xC4\xDE\x82\xCC\x90\xD8\x91\xD6",
     nullptr,
     list_command::jump, view_command::jump, 0, 0},
    // FCh  TYPE: 内容(ESCｼｰｹﾝｽ付も可)をTYPE表示 / -
    {cmd::type, 37, -1, " TYPE", nullptr,
     "\x93\xE0\x97" "e(ESC\xBC\xB0\xB9\xDD\xBD\x95t\x82\xE0\x89\xC2)\x82\xF0TYPE\x95\\\x8E\xA6",
     nullptr,
     list_command::type, nullptr, 0, 0},
    // FDh ｺﾒ+ID: ｺﾒﾝﾄﾂﾘｰとﾀｲﾄﾙのIDで絞り込み / ｺﾒﾝﾄﾂﾘｰとﾀｲﾄﾙのIDで絞り込み
    {cmd::tree_id, 38, -1, "\xBA\xD2+ID", nullptr,
     "\xBA\xD2\xDD\xC4\xC2\xD8\xB0\x82\xC6\xC0\xB2\xC4\xD9\x82\xCCID\x82\xC5\x8Di\x82\xE8\x8D\x9E\x82\xDD",
     nullptr,
     list_command::tree_id, view_command::tree_id, 0, 0},
    // FEh 発言2: 内容をﾌｧｲﾙ出力してｴﾃﾞｨﾀ起動(2) / 内容をﾌｧｲﾙ出力してｴﾃﾞｨﾀ起動(2)
    {cmd::post2, 39, -1, "\x94\xAD\x8C\xBE" "2", nullptr,
     "\x93\xE0\x97" "e\x82\xF0\xCC\xA7\xB2\xD9\x8Fo\x97\xCD\x82\xB5\x82\xC4\xB4\xC3\xDE\xA8\xC0\x8BN\x93\xAE(2)",
     nullptr,
     list_command::post, view_command::post, 2, 0},
    // FFh  選択: ﾀｲﾄﾙ内容の選択と取消し / 内容の選択と取消し
    {cmd::select, 44, -1, " \x91I\x91\xF0", nullptr,
     "\xC0\xB2\xC4\xD9\x93\xE0\x97" "e\x82\xCC\x91I\x91\xF0\x82\xC6\x8E\xE6\x8F\xC1\x82\xB5",
     "\x93\xE0\x97" "e\x82\xCC\x91I\x91\xF0\x82\xC6\x8E\xE6\x8F\xC1\x82\xB5",
     list_command::select, view_command::select, 0, 0},
};

// 検索/ｺﾒﾝﾄ/ID/ｺﾒﾝﾄ+IDからﾉｰﾏﾙへ
const char* const kCommandNormalHelp = "\x8C\x9F\x8D\xF5/\xBA\xD2\xDD\xC4/ID/\xBA\xD2\xDD\xC4+ID\x82\xA9\x82\xE7\xC9\xB0\xCF\xD9\x82\xD6";

const CommandInfo* command_info(uint8_t code) {
    for (const CommandInfo& c : kCommandTable)
        if (c.code == code) return &c;
    return nullptr;
}

const char* command_help(const CommandInfo& c, bool in_view) {
    if (!in_view) return c.help_list;
    if (!c.view) return nullptr;
    return c.help_view ? c.help_view : c.help_list;
}

uint8_t key_command(uint8_t key_code) {
    // While the run ends every key read is ESC, and every screen leaves on
    // it, whatever the key assignment made of the key.
    if (key_code == 0x1B && con_terminating()) return cmd::esc;
    return settings.key_command_map[key_code];
}

int after_child_program(int watch, void (*redraw)()) {
    if (watch == -1) return kLeaveLogChanged;
    if (watch == -2) return kLeaveLogDeleted;
    redraw();
    return kStay;
}

}  // namespace rova
