// The author ID and the comment links of a title: ＩＤ narrows the view to
// the titles written under the current title's ID, ｺﾒ+ID builds the comment
// tree and keeps every thread the ID took part in together with the other
// titles of that ID, and 元CMT finds the message a comment answers.
//
// Two IDs are equal when their first 8 bytes agree (a shorter ID ends with
// a zero byte); an ID whose first two bytes are zero is empty. A title
// without content never matches. The ID of the filter in force is
// filter_id (screen/frame.h), which the status line shows.
#pragma once

namespace rova {

struct TitleRecord;

// ＩＤ: 1 when the view was replaced (the caller re-centres and redraws),
// 0 when refused ("IDがないので無効です": rec has no ID or no content).
int id_filter(TitleRecord* rec);

// ｺﾒ+ID: rec when the view was replaced, nullptr when refused ("ここでは
// ｺﾒﾝﾄ機能は無効です": a separator, the end of the data, no ID, no content).
TitleRecord* id_tree_filter(TitleRecord* rec);

// 元CMT: the nearest shown title before rec whose message number is the
// one rec comments on; rec itself when it is no comment or that title is
// not in the view.
TitleRecord* find_commented(TitleRecord* rec);

}  // namespace rova
