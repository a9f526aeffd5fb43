// The defaults of the calls into the layers above the screens, for a screen
// used alone: each does nothing.
#include "screen/list_actions.h"

#include <cstdint>

#include "platform/text.h"
#include "screen/console.h"
#include "screen/line_editor.h"
#include "screen/screen_state.h"

namespace rova {
namespace {

int nothing_int(int) { return 0; }
int nothing() { return 0; }
TitleRecord* no_step(TitleRecord*, int, int) { return nullptr; }
TitleRecord* no_toggle(TitleRecord*, int) { return nullptr; }
TitleRecord* no_record(TitleRecord*) { return nullptr; }
int nothing_for(TitleRecord*, int) { return 0; }
int no_user_command(TitleRecord*, int, int) { return 0; }
// Without narrowed views there is only the normal one to go back to.
void release_to_normal() { screen_state.screen_mode = 1; }

// Every pointer gets a target here, so the screens call through the table without testing for
// null. A new field in ListActions needs a line here as well.
ListActions defaults() {
    ListActions a;
    a.finish_log_file = nothing_int;
    a.check_log_changed = nothing;
    a.search_filter = nothing_int;
    a.search_step = no_step;
    a.id_filter = nothing;
    a.id_tree_filter = nothing;
    a.build_start_tree = [] {};
    a.tree_toggle = no_toggle;
    a.tree_release = release_to_normal;
    a.find_commented = no_record;
    a.export_titles = nothing_for;
    a.export_title_list = nothing;
    a.post = nothing_for;
    a.organize_log = nothing_int;
    a.dos_shell = nothing;
    a.user_command = no_user_command;
    a.choose_log_file = nothing;
    a.ask_file_name = ask_file_name_typed;
    return a;
}

}  // namespace

ListActions list_actions = defaults();

void list_actions_reset() { list_actions = defaults(); }

bool ask_file_name_typed(const char* prompt, char* buf, std::size_t cap) {
    // The smallest usable buffer holds one text byte and the zero.
    if (cap < 2) return false;
    // The capacity is stored in one byte, hence the limit: cap 51 gives room 50, cap 300 gives
    // 255.
    const std::size_t room = cap - 1 < 255 ? cap - 1 : 255;
    uint8_t line[255 + 3] = {};
    line[0] = static_cast<uint8_t>(room);
    line[1] = static_cast<uint8_t>(sjis_copy_cut(reinterpret_cast<char*>(line + 2), buf, room));
    con_clear_message_line();
    con_prompt(prompt);
    // The returned length is not used; the text itself tells an accepted answer from ESC or an
    // empty line.
    con_input_line(line, 1);
    con_clear_message_line();
    const char* text = reinterpret_cast<const char*>(line + 2);
    // buf is written after this test, so a cancelled prompt leaves the caller's text as it was.
    if (!text[0] || static_cast<uint8_t>(text[0]) == 0x1B) return false;
    sjis_copy_cut(buf, text, cap - 1);
    return true;
}

}  // namespace rova
