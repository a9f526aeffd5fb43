#include "driver/hand_over.h"

#include "config/run_options.h"
#include "driver/driver_messages.h"
#include "driver/driver_screen.h"
#include "files/files_install.h"
#include "output/output_install.h"
#include "output/posts_install.h"
#include "persist/organize_install.h"
#include "persist/persist_install.h"
#include "screen/list_actions.h"
#include "screen/title_list.h"
#include "views/views_install.h"

namespace rova {
namespace {

// ﾛｸﾞﾌｧｲﾙ名 = 
constexpr char kPromptLogName[] = "\xdb\xb8\xde\xcc\xa7\xb2\xd9\x96\xbc = ";

// ﾀｲﾄﾙ一覧画面はまだ組み込まれていません。
constexpr char kMsgNoTitleList[] =
    "\xc0\xb2\xc4\xd9\x88\xea\x97\x97\x89\xe6\x96\xca\x82\xcd\x82\xdc\x82\xbe\x91g\x82\xdd\x8d\x9e\x82\xdc"
    "\x82\xea\x82\xc4\x82\xa2\x82\xdc\x82\xb9\x82\xf1\x81" "B";
// ﾛｸﾞ整理はまだ組み込まれていません。
constexpr char kMsgNoOrganizer[] =
    "\xdb\xb8\xde\x90\xae\x97\x9d\x82\xcd\x82\xdc\x82\xbe\x91g\x82\xdd\x8d\x9e\x82\xdc\x82\xea\x82\xc4\x82"
    "\xa2\x82\xdc\x82\xb9\x82\xf1\x81" "B";

}  // namespace

HandOver hand_over = {title_list_not_built, organize_not_built, choose_first_file, ask_log_file_typed};

void hand_over_reset() {
    hand_over = {title_list_not_built, organize_not_built, choose_first_file, ask_log_file_typed};
}

// The parts above the screens put their commands into the screens' hooks.
void hand_over_install() {
    hand_over.title_list = title_list_run;
    hand_over.choose_start_file = files_choose_start_file;
    hand_over.ask_log_file = files_ask_log_file;
    views_install();
    output_install();
    posts_install();
    persist_install();
    hand_over.organize = organize_install();
    files_install();
}

int title_list_not_built(int32_t) {
    show_error_wait(kMsgNoTitleList, run_options.batch_mode != 0);
    return kNotBuilt;
}

int organize_not_built(int) {
    show_error_wait(kMsgNoOrganizer, true);
    return kNotBuilt;
}

// Without the file chooser installed (tests) the run starts with the first file.
int choose_first_file() { return 1; }

// Typing the name; the directory listing of the file selector comes with it.
bool ask_log_file_typed(char* buf, std::size_t cap) { return screen_ask_line(kPromptLogName, buf, cap); }

}  // namespace rova
