// The actions of the command table (screen/commands.h): one function per
// command and screen, the title list's in title_list.cpp, the content
// view's in content_view.cpp. Each takes its row's argument and returns
// kStay or what the screen leaves with. They act on the screen in front: the
// title list on list_state, the content view on the page it shows.
#pragma once

namespace rova {

namespace list_command {
int up(int);
int down(int);
int left(int);
int right(int);
int top(int);
int last(int);
int plus50(int);
int parent(int direction);
int unread(int direction);
int tag_move(int direction);
int tag(int);
int select(int);
int select_up_to(int);
int select_group(int);
int select_uncommented(int);
int commented(int);
int read_set(int);
int read_cancel(int);
int designate(int);
int cancel_selections(int);
int cancel_deletions(int);
int jump(int);
int open(int);
int auto_display(int);
int type(int);
int search(int);
int search_step(int direction);
int id(int);
int tree_id(int);
int tree(int);
int esc(int);
int quit(int);
int write_quit(int);
int cancel_quit(int);
int file_step(int direction);
int file_choose(int);
int output(int kind);
int title_output(int);
int post(int mode);
int organize(int kind);
int lines(int);
int dos(int);
int user(int n);
int help(int);
}  // namespace list_command

namespace view_command {
int up(int);
int down(int);
int left(int);
int right(int);
int top(int);
int last(int);
int back(int);
int previous(int);
int next(int);
int parent(int direction);
int commented(int);
int unread(int direction);
int tag_move(int direction);
int plus50(int);
int search_step(int direction);
int search(int);
int auto_display(int);
int select(int);
int select_up_to(int);
int select_group(int);
int select_uncommented(int);
int cancel_selections(int);
int cancel_deletions(int);
int tag(int);
int designate(int);
int read_set(int);
int read_cancel(int);
int jump(int);
int id(int);
int tree(int);
int tree_id(int);
int output(int kind);
int title_output(int);
int post(int mode);
int lines(int);
int dos(int);
int user(int n);
int help(int);
}  // namespace view_command

}  // namespace rova
