/*
 * files_install fills three list_actions hooks, while the other two functions forward straight to
 * the chooser and the prompt, the latter with its fixed text kPromptLogName.
 */
#include "files/files_install.h"

#include "files/file_selector.h"
#include "files/log_chooser.h"
#include "files/shell.h"
#include "screen/list_actions.h"
#include "screen/screen_texts.h"

namespace rova {

void files_install() {
    list_actions.ask_file_name = ask_log_file;
    list_actions.choose_log_file = choose_log_file;
    list_actions.dos_shell = dos_shell;
}

int files_choose_start_file() { return choose_start_file(); }

bool files_ask_log_file(char* buf, std::size_t cap) { return ask_log_file(kPromptLogName, buf, cap); }

}  // namespace rova
