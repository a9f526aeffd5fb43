// The marks the user sets on titles from the title list and the content
// view: selection, tags, the read state, and the delete designations of the
// selection-wide commands.
//
// Marks are bits of TitleRecord::flags (title_flag::selected, tagged, read,
// delete_mark); the counted ones keep title_store's counts equal to the
// number of records carrying them. A change of the read state or of a tag
// sets bit 0 of the change byte of the log file open for reading content
// (log_files.file_changed[log_access.cur_file]), so its read state is saved
// when the log is left.
//
// Questions go through con_ask_yes_no; an answer of no changes nothing.
#pragma once

#include <cstdint>

namespace rova {

struct TitleRecord;

// Bit 0 of the change byte of the log file open for reading content.
void set_change_mark();

// True while read marking is on (read_tracking_mode 1 to 4).
bool read_tracking_on();

// Sets `read` on rec (a title of kind below 128) when read marking is on,
// with the change mark when the bit changes. True when it changed. The
// content view and the auto display call it once the last line was shown.
bool mark_title_read(TitleRecord* rec);

// 選択: flips `selected`. 0 for the end-of-data record (nothing changed),
// 1 otherwise (a separator is left as it is).
int toggle_selected(TitleRecord* rec);

// ↑選: every shown record from rec back to number 1 whose selection equals
// rec's takes the opposite. Returns 1; the caller re-centres and redraws.
int select_up_to(TitleRecord* rec);

// →選 (comment-tree modes only): toggles rec and its comment group; returns
// the record after the group (0 when nothing was toggled).
TitleRecord* select_comment_group(TitleRecord* rec);

// 無CMT (comment-tree modes only): selects the messages without comments
// from rec on. Returns the last one changed, rec when none, nullptr when rec
// is not a forum message.
TitleRecord* select_uncommented(TitleRecord* rec);

// ﾀｸﾞ設: flips `tagged`. 1 changed; 0 refused ("ﾀｸﾞ設定ができません") for
// the end-of-data record and titles without content.
int toggle_tag(TitleRecord* rec);

// ﾀｸﾞ← / ﾀｸﾞ→: the next tagged shown record before (direction < 0) or after
// rec, or nullptr ("ﾀｸﾞが見つかりません").
TitleRecord* find_tag(TitleRecord* rec, int direction);

// 既ｾｯﾄ / 既ｷｬﾝ: 0 nothing done, 1 done (redraw), 2 done on the current title
// alone in single-key mode (read_mark_flag; the caller moves on).
int mark_read_up_to(TitleRecord* rec);
int unmark_read_from(TitleRecord* rec);

// 削除: with a selection, after the question, the selected titles become
// designated for deletion (1); without one, the designation of `current`
// is flipped (2; 0 on the end-of-data record).
int designate_selected_for_deletion(TitleRecord* current);

// 取消: clears every selection after the question. 0 nothing selected
// ("取り消しができません"), 1 otherwise.
int cancel_all_selections();

// 削ｷｬﾝ: cancels the delete designations (only those also selected, when
// there are such) after the question. 0 nothing designated, 1 otherwise.
int cancel_delete_designations();

}  // namespace rova
