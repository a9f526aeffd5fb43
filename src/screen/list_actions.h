// What the title list and the content view call in the layers above the
// screens: the exit processing and change watch (persist), the narrowed
// views (views), the output commands (output), log organization (persist),
// the file selector and the shell (files).
//
// The screens sit below those layers, so they call them through the
// function pointers in `list_actions`, which the driver fills at start-up
// (driver_connect_layers). A screen used alone (its tests) has defaults that
// do nothing and report "nothing done", so a key bound to such a command is
// harmless; list_actions_reset() puts them back.
#pragma once

#include <cstddef>

namespace rova {

struct TitleRecord;

// Kinds of export_titles.
constexpr int kExportCut = 0;
constexpr int kExportCopy = 1;
constexpr int kExportPrint = 2;

struct ListActions {
    // The exit processing of the open log: saves the read state (and may
    // rewrite the log). changed 0 at a normal leave, 1 from the change
    // watch. 1 when the log was rewritten, else 0. Default: 0.
    int (*finish_log_file)(int changed);
    // After a child program: 0 unchanged, -1 changed (read state saved,
    // load it again), -2 deleted. Default: 0.
    int (*check_log_changed)();

    // Text search: builds a narrowed view (in_view 0) or highlights the
    // content lines (in_view 1). 1 when a new view was built.
    int (*search_filter)(int in_view);
    // <検索 / 検索>: the next record before (direction < 0) or after rec that
    // matches, over titles (with_contents 0) or titles and contents.
    TitleRecord* (*search_step)(TitleRecord* rec, int direction, int with_contents);
    // ＩＤ and ｺﾒ+ID: 1 when the narrowed view was applied.
    int (*id_filter)();
    int (*id_tree_filter)();
    // Start modes 4 to 7: the comment tree is built before the list is
    // first shown. Default: nothing (the normal view).
    void (*build_start_tree)();
    // ｺﾒﾝﾄ/ﾉｰﾏﾙ from rec (from_list 1 in the title list): the record to
    // move to, nullptr for none.
    TitleRecord* (*tree_toggle)(TitleRecord* rec, int from_list);
    // Back to the normal view from any narrowed one (screen_mode 1).
    void (*tree_release)();
    // 元CMT: the message rec comments on, or nullptr.
    TitleRecord* (*find_commented)(TitleRecord* rec);

    // 切出 / ｺﾋﾟｰ / 印刷 on the selection or `current`.
    int (*export_titles)(TitleRecord* current, int kind);
    // ﾀｲﾄﾙ: the title list written to a file.
    int (*export_title_list)();
    // 発言 / 発言2 (mode 1 / 2) for rec; for 発言2 with a skeleton
    // setting, the skeleton menu comes first. After the editor: -1 the log
    // changed (read state saved, load it again), -2 deleted, else 0 or 1.
    int (*post)(TitleRecord* rec, int mode);
    // ﾛｸﾞ大 / ﾛｸﾞ詳: kind 0 major, 1 detailed.
    int (*organize_log)(int kind);
    // DOS: the shell, then the change watch: 0, -1 changed, -2 deleted.
    int (*dos_shell)();
    // ﾕｰｻﾞ (n 0: the menu) and user commands 1 to 15 for rec, whose content
    // view stands at `line` (0 in the list): 1 the content changed, -1 the
    // log changed, -2 deleted, else 0.
    int (*user_command)(TitleRecord* rec, int n, int line);

    // ﾌｧｲﾙ# with several files: the file selector over the run's files;
    // 1..file_count, or 0 when cancelled.
    int (*choose_log_file)();
    // ﾌｧｲﾙ# with a single file: the file-name prompt on the message line,
    // starting with the text in buf (capacity cap, zero included). false
    // for ESC or an empty answer. Default: the line editor in path mode.
    bool (*ask_file_name)(const char* prompt, char* buf, std::size_t cap);
};

extern ListActions list_actions;

void list_actions_reset();

// The built-in file-name prompt (the line editor in path mode).
bool ask_file_name_typed(const char* prompt, char* buf, std::size_t cap);

}  // namespace rova
