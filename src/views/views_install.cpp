// The narrowed views put into the hooks of the title list and the content
// view (see views_install.h).
#include "views/views_install.h"

#include "screen/list_actions.h"
#include "screen/navigation.h"
#include "store/title_store.h"
#include "views/comment_tree.h"
#include "views/id_filter.h"
#include "views/search.h"

namespace rova {

void views_install() {
    ListActions& a = list_actions;
    a.search_filter = search_filter;
    a.search_step = [](TitleRecord* rec, int direction, int with_contents) {
        return search_step(rec, direction, with_contents ? 0 : 1);
    };
    // Both screens keep list_state.current on the title in front: the list
    // its cursor, the content view the title it shows.
    a.id_filter = [] { return id_filter(list_state.current); };
    a.id_tree_filter = [] { return id_tree_filter(list_state.current) ? 1 : 0; };
    a.build_start_tree = build_start_tree;
    a.tree_toggle = tree_toggle;
    a.tree_release = tree_release;
    a.find_commented = find_commented;
}

void views_reset() {
    search_state_reset();
    comment_tree_reset();
}

}  // namespace rova
