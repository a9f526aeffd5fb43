// Puts the narrowed views into the hooks through which the title list and
// the content view call them (screen/list_actions.h): 検索, <検索 / 検索>,
// ＩＤ, ｺﾒﾝﾄ/ﾉｰﾏﾙ, ｺﾒ+ID, 元CMT, the release back to the normal view and the
// tree of start modes 4 to 7.
#pragma once

namespace rova {

void views_install();

// The views' own state back to its start: the search string and its
// history, the title lines kept aside by a tree (tests).
void views_reset();

}  // namespace rova
