// The comment tree (see comment_tree.h): gathering the groups, ordering
// them, threading and drawing the tree lines, and the release back to the
// log order.
//
// The store is relinked in place. While a group is processed its titles
// are held as a plain array of (record, numbers) so that sorting and
// threading read each TitleInfo once: in EMS mode every TitleInfo access
// may map a page.
#include "views/comment_tree.h"

#include <array>
#include <cstring>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "config/settings.h"
#include "platform/sjis.h"
#include "platform/sjis_text.h"
#include "platform/text.h"
#include "reader/reader_texts.h"
#include "screen/console.h"
#include "screen/labels.h"
#include "screen/navigation.h"
#include "screen/screen_state.h"
#include "store/title_store.h"
#include "views/search.h"
#include "views/views_texts.h"

namespace rova {
namespace {

constexpr const char* kMsgTreeBuilding = "只今、コメントツリー作成処理中です。"_sj;
constexpr const char* kMsgTreeReleasing = "只今、コメントツリー解除処理中です。"_sj;
constexpr const char* kMsgTreeEmpty = "ｺﾒﾝﾄ機能の対象となるﾃﾞｰﾀがありません"_sj;
// A full-width blank: the cell under a last sibling.
constexpr const char* kFullBlank = "　"_sj;

constexpr int kTreeLevels = 30;         // prefix cells 0..29
constexpr std::size_t kLineMax = 240;   // a tree line before it is cut to a title line

// Item filters of a group.
constexpr int kItemsListLine = 0;
constexpr int kItemsClass2 = -1;
constexpr int kItemsClass1 = -2;

// Orders of a group.
constexpr int kOrderAppend = 0;
constexpr int kOrderMsgUp = 1;
constexpr int kOrderLineUp = 2;
constexpr int kOrderMsgDown = 3;

using namespace title_flag;

bool is_end(const TitleRecord* r) { return r && r->kind == title_kind::end_of_data; }
bool has(const TitleRecord* r, uint16_t f) { return (r->flags & f) != 0; }

// One title of the group being processed, with the numbers it is ordered by.
struct Item {
    TitleRecord* rec;
    uint32_t msg_no;
    uint32_t ref_no;
    uint32_t line_no;
};

Item item_of(TitleRecord* r) {
    const TitleInfo* i = title_info(r);
    if (!i) return {r, 0, 0, 0};
    return {r, i->msg_no, i->ref_no, i->line_no};
}

uint16_t file_of(TitleRecord* r) {
    const TitleInfo* i = title_info(r);
    return i ? i->file_no : 0;
}

// The title line the reader made, kept while the tree line replaces it.
// The record's place in the log is kept with it, so that a line is never
// written back into a record that was given back and used again.
struct Original {
    uint16_t kind;
    uint16_t file_no;
    uint32_t start_pos;
    char text[80];
};
std::unordered_map<TitleRecord*, Original> g_originals;

// What one build or release knows about the store: the group of every
// header (same kind and key: same group), and the records that some title
// names as its group (never freed, even when such a record is a separator).
struct Work {
    std::unordered_map<const TitleRecord*, uint32_t> group_of_header;
    std::unordered_set<const TitleRecord*> group_targets;
};

// Rooms, HP rooms and mailboxes are the same area when their header texts
// agree up to the first ':' (the room's name may have changed meanwhile).
std::string group_key(TitleRecord* h) {
    std::string key(reinterpret_cast<const char*>(&h->kind), sizeof h->kind);
    const TitleInfo* info = title_info(h);
    if (!info) return key;
    const std::size_t len = strnlen(info->text, sizeof info->text);
    std::size_t n = len;
    if (h->kind == title_kind::room_header || h->kind == title_kind::hp_header ||
        h->kind == title_kind::mail_header) {
        for (std::size_t k = 0; k < len; ++k) {
            if (k + 1 < len && sjis_pair_at(info->text, static_cast<int>(k))) {
                ++k;
                continue;
            }
            if (info->text[k] == ':') {
                n = k;
                break;
            }
        }
    }
    key.append(info->text, n);
    return key;
}

Work survey_store() {
    Work w;
    std::unordered_map<std::string, uint32_t> ids;
    for (TitleRecord* r = title_store.first_title; r; r = r->next) {
        if (r->group && r->group != r) w.group_targets.insert(r->group);
        if (title_kind_is_header(r->kind)) {
            const auto it = ids.emplace(group_key(r), static_cast<uint32_t>(ids.size())).first;
            w.group_of_header.emplace(r, it->second);
        }
        if (is_end(r)) break;
    }
    return w;
}

void unlink(TitleRecord* r) {
    TitleStore& s = title_store;
    if (r->prev)
        r->prev->next = r->next;
    else if (s.first_title == r)
        s.first_title = r->next;
    if (r->next)
        r->next->prev = r->prev;
    else if (s.last_title == r)
        s.last_title = r->prev;
    if (s.view_first == r) s.view_first = r->next ? r->next : s.first_title;
    r->next = r->prev = nullptr;
}

// Links the records in order right after `at`.
void link_after(TitleRecord* at, const std::vector<TitleRecord*>& seq) {
    for (TitleRecord* r : seq) {
        r->prev = at;
        r->next = at->next;
        if (at->next)
            at->next->prev = r;
        else
            title_store.last_title = r;
        at->next = r;
        at = r;
    }
}

bool taken_by(const TitleRecord* r, int item_kind, uint16_t extra_kind) {
    if (item_kind > 0) return r->kind == item_kind || (extra_kind != 0 && r->kind == extra_kind);
    if (item_kind == kItemsListLine) return has(r, list_line);
    if (item_kind == kItemsClass2) return has(r, pattern_class2);
    return has(r, pattern_class1);
}

uint32_t order_key(const Item& i, int order) { return order == kOrderLineUp ? i.line_no : i.msg_no; }

bool sorts_before(const Item& a, const Item& b, int order) {
    if (order == kOrderMsgDown) return a.msg_no > b.msg_no;
    return order_key(a, order) < order_key(b, order);
}

// Puts item into the sorted items (order 0: at the end). false for a
// duplicate number. A title without a message number duplicates nothing:
// it is no repeat of another one.
bool insert_sorted(std::vector<Item>& items, const Item& item, int order) {
    if (order == kOrderAppend) {
        items.push_back(item);
        return true;
    }
    std::size_t pos = items.size();
    while (pos > 0 && sorts_before(item, items[pos - 1], order)) --pos;
    const uint32_t key = order_key(item, order);
    if (pos > 0 && order_key(items[pos - 1], order) == key && (key != 0 || order == kOrderLineUp)) return false;
    items.insert(items.begin() + static_cast<std::ptrdiff_t>(pos), item);
    return true;
}

struct Collected {
    std::vector<Item> items;  // in the group's order
    std::vector<Item> dups;   // numbers that occurred already
};

// Gathers the titles of header's group (unlinked from the store). In a
// release only the titles of the header's log file that are not handled
// yet (keep_mark) are taken, from anywhere in the store.
Collected collect_group(TitleRecord* header, int item_kind, uint16_t extra_kind, int order, bool release,
                        const Work& w) {
    Collected c;
    const auto hid = w.group_of_header.find(header);
    if (hid == w.group_of_header.end()) return c;
    const uint16_t header_file = file_of(header);
    TitleRecord* r = release ? title_store.first_title : header->next;
    while (r && !is_end(r)) {
        TitleRecord* next = r->next;
        if (title_kind_is_header(r->kind) || !r->group) {
            r = next;
            continue;
        }
        const auto gid = w.group_of_header.find(r->group);
        if (gid == w.group_of_header.end() || gid->second != hid->second ||
            (release && (has(r, keep_mark) || file_of(r) != header_file))) {
            r = next;
            continue;
        }
        if (r->kind == title_kind::separator) {
            // The gaps are drawn again by the release.
            if (!w.group_targets.count(r) && r != list_state.current) {
                unlink(r);
                title_free(r);
            }
            r = next;
            continue;
        }
        if (!taken_by(r, item_kind, extra_kind)) {
            r = next;
            continue;
        }
        TitleRecord* g = r->group;
        if (g != header) {
            // An earlier or later visit of the area: a repeat in the same
            // log goes when the build sorts.
            if (!release && order != kOrderAppend && file_of(g) == header_file && !has(g, delete_mark))
                title_set_mark(g, delete_mark, true);
            r->group = header;
        }
        unlink(r);
        r->flags |= keep_mark;
        const Item item = item_of(r);
        if (!release) {
            // Hit counts of a search or a tree of before mean nothing here.
            if (TitleInfo* i = title_info(r)) i->depth = 0;
        }
        if (extra_kind != 0 && r->kind == extra_kind) {
            c.items.push_back(item);
        } else if (!insert_sorted(c.items, item, order)) {
            if (TitleInfo* i = title_info(r)) i->room = 0;
            if (!release && order != kOrderAppend && !has(r, delete_mark)) title_set_mark(r, delete_mark, true);
            c.dups.push_back(item);
        }
        r = next;
    }
    return c;
}

// --------------------------------------------------------- tree lines

// The glyph of tree_chars entry k as exactly two bytes (a missing byte is
// a blank, so a short entry never ends the line).
void glyph(char* cell, int k) {
    const char* g = settings.tree_chars[k];
    cell[0] = g[0] ? g[0] : ' ';
    cell[1] = g[0] && g[1] ? g[1] : ' ';
}

// Appends text from byte `from` on (at a character boundary), at most n
// bytes when n > 0, never half a double-byte character.
void append_columns(std::string& out, const char* text, std::size_t from, std::size_t n) {
    const std::size_t len = std::strlen(text);
    std::size_t i = 0;
    while (i < from && i < len) i += (i + 1 < len && sjis_pair_at(text, static_cast<int>(i))) ? 2 : 1;
    const std::size_t start = i;
    while (i < len) {
        const std::size_t w = (i + 1 < len && sjis_pair_at(text, static_cast<int>(i))) ? 2 : 1;
        if (n > 0 && i + w - start > n) break;
        out.append(text + i, w);
        i += w;
    }
}

// The tree line of r: the prefix, then for a forum message its number and
// the columns of its title line that title_display_mode shows, for any
// other title its whole title line.
std::string tree_line(const TitleRecord* r, const char* prefix, std::size_t prefix_len, const char* text) {
    std::string line(prefix, prefix_len);
    if (r->kind == title_kind::forum_message && !has(r, list_line)) {
        const bool wide = has(r, long_header);
        append_columns(line, text, 0, wide ? 5 : 3);
        switch (settings.title_display_mode) {
            case 2:
                line += ' ';
                append_columns(line, text, wide ? 9 : 7, 5);
                append_columns(line, text, wide ? 24 : 22, 0);
                break;
            case 3:
                line += ' ';
                append_columns(line, text, wide ? 6 : 4, 5);
                append_columns(line, text, wide ? 24 : 22, 0);
                break;
            default: append_columns(line, text, wide ? 21 : 19, 0); break;
        }
    } else {
        line += text;
    }
    if (line.size() > kLineMax) line.resize(kLineMax);
    return line;
}

// Replaces r's title line by its tree line, keeping the reader's aside.
void set_tree_text(TitleRecord* r, const char* prefix, std::size_t prefix_len) {
    TitleInfo* info = title_info(r);
    if (!info) return;
    Original o{r->kind, info->file_no, info->start_pos, {}};
    std::memcpy(o.text, info->text, sizeof o.text);
    o.text[sizeof o.text - 1] = 0;
    const std::string line = tree_line(r, prefix, prefix_len, o.text);
    // The first build's line is the reader's: a title met again keeps it.
    g_originals.emplace(r, o);
    info = title_info(r);
    if (char* saved = title_saved_text(r)) std::memcpy(saved, o.text, sizeof o.text);
    title_cut_text(info->text, line.c_str());
}

// Threads the group: each title goes after the last descendant of the
// title it comments on when that one is already threaded, else it starts
// a thread of its own. Then the tree lines are drawn. Returns the records
// in thread order.
std::vector<TitleRecord*> thread_group(const std::vector<Item>& items) {
    const int n = static_cast<int>(items.size());
    std::vector<int> parent(static_cast<std::size_t>(n), -1), last_desc(static_cast<std::size_t>(n)),
        after(static_cast<std::size_t>(n), -1);
    std::vector<uint16_t> depth(static_cast<std::size_t>(n), 0), room(static_cast<std::size_t>(n), 0);
    std::unordered_map<uint32_t, int> by_msg;  // the first threaded title of each number
    int head = -1, tail = -1;
    for (int i = 0; i < n; ++i) {
        const auto ui = static_cast<std::size_t>(i);
        int p = -1;
        if (items[ui].ref_no != 0) {
            const auto it = by_msg.find(items[ui].ref_no);
            if (it != by_msg.end()) p = it->second;
        }
        last_desc[ui] = i;
        if (p >= 0) {
            const auto up = static_cast<std::size_t>(p);
            depth[ui] = static_cast<uint16_t>(depth[up] == 0xFFFF ? 0xFFFF : depth[up] + 1);
            parent[ui] = p;
            if (room[up] < 0xFFFF) ++room[up];
            const int old = last_desc[up];
            after[ui] = after[static_cast<std::size_t>(old)];
            after[static_cast<std::size_t>(old)] = i;
            if (tail == old) tail = i;
            // Every ancestor whose subtree ended at old now ends at i.
            for (int a = p; a >= 0 && last_desc[static_cast<std::size_t>(a)] == old; a = parent[static_cast<std::size_t>(a)])
                last_desc[static_cast<std::size_t>(a)] = i;
        } else if (tail < 0) {
            head = tail = i;
        } else {
            after[static_cast<std::size_t>(tail)] = i;
            tail = i;
        }
        by_msg.emplace(items[ui].msg_no, i);
    }

    std::vector<int> order;
    order.reserve(static_cast<std::size_t>(n));
    for (int i = head; i >= 0; i = after[static_cast<std::size_t>(i)]) order.push_back(i);

    // A later sibling follows a title unless it is the last comment on its
    // parent (or the last thread).
    std::vector<int> last_child(static_cast<std::size_t>(n), -1);
    int last_root = -1;
    for (int i = 0; i < n; ++i) {
        const int p = parent[static_cast<std::size_t>(i)];
        if (p >= 0)
            last_child[static_cast<std::size_t>(p)] = i;
        else
            last_root = i;
    }
    std::vector<char> more(order.size(), 0);
    for (std::size_t k = 0; k < order.size(); ++k) {
        const int i = order[k];
        const int p = parent[static_cast<std::size_t>(i)];
        more[k] = (p >= 0 ? last_child[static_cast<std::size_t>(p)] : last_root) != i;
    }

    char prefix[2 * kTreeLevels + 1] = {};
    std::vector<TitleRecord*> seq;
    seq.reserve(order.size());
    for (std::size_t k = 0; k < order.size(); ++k) {
        const auto i = static_cast<std::size_t>(order[k]);
        TitleRecord* r = items[i].rec;
        const int d = depth[i];
        std::size_t len;
        if (d < kTreeLevels) {
            glyph(prefix + 2 * d, more[k] ? 0 : 1);
            len = static_cast<std::size_t>(2 * d + 2);
        } else {
            // Too deep: the marker in the last cell, no further indentation.
            if (d == kTreeLevels) glyph(prefix + 2 * (kTreeLevels - 1), 3);
            len = 2 * kTreeLevels;
        }
        if (TitleInfo* info = title_info(r)) {
            info->depth = depth[i];
            info->room = room[i];
        }
        set_tree_text(r, prefix, len);
        if (room[i] != 0 && d < kTreeLevels) {
            if (more[k])
                glyph(prefix + 2 * d, 2);
            else
                std::memcpy(prefix + 2 * d, kFullBlank, 2);
        }
        seq.push_back(r);
    }
    return seq;
}

std::vector<TitleRecord*> records_of(const std::vector<Item>& items) {
    std::vector<TitleRecord*> v;
    v.reserve(items.size());
    for (const Item& i : items) v.push_back(i.rec);
    return v;
}

void append_records(std::vector<TitleRecord*>& seq, const std::vector<Item>& items) {
    for (const Item& i : items) seq.push_back(i.rec);
}

int sort_order(int bit, int order) { return (settings.auto_delete_flags & bit) ? order : kOrderAppend; }

// One header of the build.
void build_group(TitleRecord* h, const Work& w) {
    using namespace title_kind;
    if (h->kind == mail_header) {
        Collected c = collect_group(h, mail, own_mail_post, sort_order(2, kOrderMsgDown), false, w);
        std::vector<TitleRecord*> seq = records_of(c.items);
        append_records(seq, c.dups);
        link_after(h, seq);
        return;
    }
    Collected c;
    bool threads = true;
    if (h->kind == hp_header) {
        c = collect_group(h, hp_message, 0, sort_order(4, kOrderMsgUp), false, w);
    } else if (h->kind == room_header) {
        c = collect_group(h, forum_message, 0, sort_order(1, kOrderMsgUp), false, w);
    } else if (has(h, list_line)) {
        c = collect_group(h, kItemsListLine, 0, kOrderMsgUp, false, w);
    } else if (has(h, pattern_class2)) {
        c = collect_group(h, kItemsClass2, 0, kOrderMsgUp, false, w);
        threads = false;
    } else if (has(h, pattern_class1)) {
        c = collect_group(h, kItemsClass1, 0, kOrderAppend, false, w);
        threads = false;
    } else {
        return;
    }
    std::vector<TitleRecord*> seq = threads ? thread_group(c.items) : records_of(c.items);
    append_records(seq, c.dups);
    link_after(h, seq);
}

// A gap in the message numbers; nullptr when separators are off or no
// record could be had ("メモリ獲得に失敗", the release goes on).
TitleRecord* make_separator(TitleRecord* header) {
    if (settings.separator_flag) return nullptr;
    const uint16_t file = file_of(header);
    TitleRecord* s = title_alloc(0);
    if (!s) {
        con_message(kTextNoMemory);
        return nullptr;
    }
    s->kind = title_kind::separator;
    s->group = header;
    s->flags = keep_mark;  // made by this release: handled
    if (TitleInfo* i = title_info(s)) {
        i->file_no = file;
        title_cut_text(i->text, kTextSeparator);
    }
    return s;
}

// One header of the release: its titles in message-number order with
// separators at the gaps; class-2 groups get their duplicates after a
// separator of their own.
void release_group(TitleRecord* h, int item_kind, const Work& w) {
    Collected c = collect_group(h, item_kind, 0, kOrderMsgUp, true, w);
    std::vector<Item> all = c.items;
    const bool class2 = item_kind == kItemsClass2;
    if (!class2) all.insert(all.end(), c.dups.begin(), c.dups.end());
    std::vector<TitleRecord*> seq;
    for (std::size_t k = 0; k < all.size(); ++k) {
        if (k > 0 && all[k].msg_no != all[k - 1].msg_no + 1)
            if (TitleRecord* s = make_separator(h)) seq.push_back(s);
        seq.push_back(all[k].rec);
    }
    if (class2 && !c.dups.empty()) {
        if (TitleRecord* s = make_separator(h)) seq.push_back(s);
        append_records(seq, c.dups);
    }
    link_after(h, seq);
}

// The reader's title lines back in every title the build drew.
void restore_titles() {
    for (auto& [rec, o] : g_originals) {
        TitleInfo* info = title_info(rec);
        if (!info || rec->kind != o.kind || info->file_no != o.file_no || info->start_pos != o.start_pos) continue;
        std::memcpy(info->text, o.text, sizeof info->text);
    }
    g_originals.clear();
}

void clear_keep_marks() {
    for (TitleRecord* r = title_store.first_title; r; r = r->next) r->flags &= static_cast<uint16_t>(~keep_mark);
}

bool tree_applies(TitleRecord* rec) {
    if (!rec) return false;
    if (has(rec, pattern_class1) || has(rec, pattern_class2) || has(rec, list_line)) return true;
    const TitleRecord* g = rec->group;
    if (!g) return false;
    const bool area = g->kind == title_kind::room_header || g->kind == title_kind::hp_header ||
                      g->kind == title_kind::mail_header;
    return area && rec->kind != title_kind::own_hp_post && rec->kind != title_kind::own_room_post;
}

int count_shown() {
    int n = 0;
    for (TitleRecord* r = title_store.first_title; r && !is_end(r); r = r->next)
        if (r->number != 0) ++n;
    return n;
}

}  // namespace

TitleRecord* tree_build(TitleRecord* rec, bool show_all) {
    con_clear_message_line();
    con_prompt(kMsgTreeBuilding);
    load_all_titles();
    while (rec && rec->kind == title_kind::separator) rec = rec->prev;

    g_originals.clear();
    clear_keep_marks();
    const Work w = survey_store();
    for (TitleRecord* h = title_store.first_title; h && !is_end(h); h = h->next) {
        if (!title_kind_is_header(h->kind)) continue;
        build_group(h, w);
        h->flags |= keep_mark;
    }
    renumber_view(show_all);
    screen_state.screen_mode = 2;
    con_build_key_labels();

    if (count_shown() == 0) {
        tree_release();
        if (rec) {
            con_message(kMsgTreeEmpty);
            return nullptr;
        }
        return first_shown();
    }
    if (!rec) return first_shown();
    for (TitleRecord* r = rec; r; r = r->prev)
        if (r->number != 0) return r;
    return first_shown();
}

TitleRecord* tree_toggle(TitleRecord* rec, int skip_check) {
    if (screen_state.screen_mode != 1) {
        tree_release();
        return rec;
    }
    if (!skip_check && !tree_applies(rec)) {
        con_message(kMsgTreeOff);
        return nullptr;
    }
    return tree_build(rec, settings.start_mode == 6 || settings.start_mode == 7);
}

void tree_release() {
    const int mode = screen_state.screen_mode;
    if (mode == 3) renumber_view(true);
    if (mode == 2 || mode == 3) {
        con_clear_message_line();
        con_prompt(kMsgTreeReleasing);
        clear_keep_marks();
        const Work w = survey_store();
        for (TitleRecord* h = title_store.first_title; h && !is_end(h); h = h->next) {
            if (!title_kind_is_header(h->kind)) continue;
            if (h->kind == title_kind::room_header)
                release_group(h, title_kind::forum_message, w);
            else if (h->kind == title_kind::hp_header)
                release_group(h, title_kind::hp_message, w);
            else if (has(h, list_line))
                release_group(h, kItemsListLine, w);
            else if (has(h, pattern_class2))
                release_group(h, kItemsClass2, w);
        }
        restore_titles();
    }
    renumber_view(true);
    title_store.view_first = title_store.first_title;
    screen_state.screen_mode = 1;
    con_build_key_labels();
}

void build_start_tree() {
    if (screen_state.screen_mode == 1) tree_build(nullptr, settings.start_mode == 6 || settings.start_mode == 7);
}

void comment_tree_reset() { g_originals.clear(); }

}  // namespace rova
