// The defaults of the calls into the layers above the screens: each says
// that its command is not built yet and does nothing.
#include "screen/list_actions.h"

#include <cstdint>

#include "platform/text.h"
#include "screen/console.h"
#include "screen/line_editor.h"
#include "screen/screen_state.h"

namespace rova {

// この機能はまだありません
const char kMsgNotBuilt[] =
    "\x82\xb1\x82\xcc\x8b@\x94\x5c\x82\xcd\x82\xdc\x82\xbe\x82\xa0\x82\xe8\x82\xdc\x82\xb9\x82\xf1";

void show_not_built() { con_message(kMsgNotBuilt); }

namespace {

// Leaving a log saves nothing until the exit processing is installed.
int finish_none(int) { return 0; }
int unchanged() { return 0; }
int not_built_int(int) {
    show_not_built();
    return 0;
}
int not_built_void() {
    show_not_built();
    return 0;
}
TitleRecord* not_built_step(TitleRecord*, int, int) {
    show_not_built();
    return nullptr;
}
TitleRecord* not_built_toggle(TitleRecord*, int) {
    show_not_built();
    return nullptr;
}
TitleRecord* not_built_find(TitleRecord*) {
    show_not_built();
    return nullptr;
}
// Without narrowed views there is only the normal one to go back to.
void release_to_normal() { screen_state.screen_mode = 1; }
int not_built_export(TitleRecord*, int) {
    show_not_built();
    return 0;
}
int not_built_user(TitleRecord*, int, int) {
    show_not_built();
    return 0;
}

ListActions defaults() {
    ListActions a;
    a.finish_log_file = finish_none;
    a.check_log_changed = unchanged;
    a.search_filter = not_built_int;
    a.search_step = not_built_step;
    a.id_filter = not_built_void;
    a.id_tree_filter = not_built_void;
    a.build_start_tree = [] {};
    a.tree_toggle = not_built_toggle;
    a.tree_release = release_to_normal;
    a.find_commented = not_built_find;
    a.export_titles = not_built_export;
    a.export_title_list = not_built_void;
    a.post = not_built_export;
    a.organize_log = not_built_int;
    a.dos_shell = not_built_void;
    a.user_command = not_built_user;
    a.choose_log_file = not_built_void;
    a.ask_file_name = ask_file_name_typed;
    return a;
}

}  // namespace

ListActions list_actions = defaults();

void list_actions_reset() { list_actions = defaults(); }

bool ask_file_name_typed(const char* prompt, char* buf, std::size_t cap) {
    if (cap < 2) return false;
    const std::size_t room = cap - 1 < 255 ? cap - 1 : 255;
    uint8_t line[255 + 3] = {};
    line[0] = static_cast<uint8_t>(room);
    line[1] = static_cast<uint8_t>(sjis_copy_cut(reinterpret_cast<char*>(line + 2), buf, room));
    con_clear_message_line();
    con_prompt(prompt);
    con_input_line(line, 1);
    con_clear_message_line();
    const char* text = reinterpret_cast<const char*>(line + 2);
    if (!text[0] || static_cast<uint8_t>(text[0]) == 0x1B) return false;
    sjis_copy_cut(buf, text, cap - 1);
    return true;
}

}  // namespace rova
