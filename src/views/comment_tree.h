// The comment tree (ｺﾒﾝﾄ / ﾉｰﾏﾙ): the title list as threads.
//
// Building gathers, for every meeting room, HP room, mailbox and
// pattern-defined area, its titles from everywhere in the store under the
// area's first header (a room visited twice, or in several log files, is
// one group: headers of the same kind whose text agrees up to the first ':'
// for rooms and mailboxes, or wholly for the others). With the sorting bits
// of auto_delete_flags the group is ordered by message number, and a
// repeated message number or a repeated visit of a room in the same log is
// designated for deletion. Forum and HP messages (and title-list lines)
// are then arranged as threads, each message followed by its comments, and
// their title lines are drawn with the tree_chars glyphs; the title the
// reader made is kept aside (and in saved_text, with the normal layout).
// Only the headers and the grouped titles are shown (every title with
// start mode 6 or 7).
//
// Releasing puts the titles of rooms, HP rooms and title-list areas back
// under the first header of their own log file in message-number order,
// with separator records where numbers are missing, and restores the title
// lines. Mail and class-1 pattern groups keep the grouping the build gave
// them. The release also ends the search and ID views.
//
// Both build and release reorder the store itself by relinking records;
// separators of the gathered groups are freed when a tree is built.
#pragma once

namespace rova {

struct TitleRecord;

// In the normal view: builds the tree and returns the record to move to
// (rec when it is shown, else the nearest shown record before it), or
// nullptr when refused or when nothing is left to show. In any other view:
// releases it and returns rec. skip_check 0 (the content view) first checks
// that rec belongs to a room, HP room or mailbox ("ここではｺﾒﾝﾄ機能は無効です").
TitleRecord* tree_toggle(TitleRecord* rec, int skip_check);

// Builds the tree from the normal view; show_all shows every title in tree
// order. rec nullptr: no message when nothing is left, and the view's first
// shown record is returned.
TitleRecord* tree_build(TitleRecord* rec, bool show_all);

// Back to the normal view from the tree (modes 2, 3) or the search and ID
// views (modes 4, 5): every title not hidden is numbered again.
void tree_release();

// Start modes 4 to 7: the tree before the list is first shown.
void build_start_tree();

// Forgets the title lines kept aside by the last build (tests).
void comment_tree_reset();

}  // namespace rova
