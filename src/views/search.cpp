// Text search (see search.h): the question with its history, counting and
// highlighting the matches of the content lines, the AND / OR filter of the
// title list and the stepping searches.
#include "views/search.h"

#include <cstdio>
#include <cstring>

#include "match/pattern.h"
#include "platform/sjis.h"
#include "platform/sjis_text.h"
#include "platform/text.h"
#include "reader/content.h"
#include "reader/read_driver.h"
#include "screen/console.h"
#include "screen/content_view.h"
#include "screen/keyboard.h"
#include "screen/labels.h"
#include "screen/line_editor.h"
#include "screen/navigation.h"
#include "screen/screen_state.h"
#include "store/title_store.h"
#include "views/comment_tree.h"

namespace rova {


SearchState search_state;

void search_state_reset() { search_state = SearchState{}; }

namespace {

constexpr const char* kPromptSearch = "検索文字列を入力 = "_sj;
constexpr const char* kAskAnd = "AND検索を行いますか"_sj;
constexpr const char* kGaugeAnd = "AND検索処理中"_sj;
constexpr const char* kGaugeOr = "OR検索処理中"_sj;
constexpr const char* kFmtProgress = "只今、%sです。"_sj;
constexpr const char* kFmtFound = "%dﾀｲﾄﾙで発見"_sj;
constexpr const char* kFmtNotFound = "「%s」が見つかりません"_sj;
constexpr const char* kFmtCount = "「%s」が%d件あります"_sj;
// Half-width brackets: the stepping searches.
constexpr const char* kFmtStepNotFound = "｢%s｣が見つかりません"_sj;

constexpr uint8_t kKeyUp = 0x1E;    // what the line editor gives for ↑
constexpr uint8_t kKeyDown = 0x1F;  // ... and for ↓
constexpr uint8_t kEsc = 0x1B;

// A content line is at most 80 columns of at most one byte each, and its LF.
constexpr std::size_t kLineBytes = kContentColumns + 8;

bool is_end(const TitleRecord* r) { return r && r->kind == title_kind::end_of_data; }

// ESC during a search. Between titles the scans poll the keyboard; inside
// one, the matcher polls it after every kSearchPollSteps steps of work, so that
// even a costly pattern over a long title stops at once (a step is a few
// nanoseconds: the poll comes well within a millisecond of work).
bool g_escaped = false;

bool escape_pressed() {
    if (!g_escaped && con_poll_escape()) g_escaped = true;
    return g_escaped;
}

// The poll is in force while a search command runs.
class EscapePoll {
public:
    EscapePoll() {
        g_escaped = false;
        pattern_set_poll(&escape_pressed, kSearchPollSteps);
    }
    ~EscapePoll() {
        pattern_set_poll(nullptr, 0);
        g_escaped = false;
    }
    EscapePoll(const EscapePoll&) = delete;
    EscapePoll& operator=(const EscapePoll&) = delete;
};

void message_with(const char* format, const char* text) {
    char msg[160];
    std::snprintf(msg, sizeof msg, format, text);
    con_message(msg);
}

// The history stepping of the question: position 0 is the empty text,
// 1..history_count the entries, oldest first.
const char* history_text(int pos) {
    return pos <= 0 ? "" : search_state.history[pos - 1];
}

void remember(const char* text) {
    SearchState& s = search_state;
    const bool same_as_newest =
        s.history_count > 0 && std::strcmp(s.history[s.history_count - 1], text) == 0;
    if (!same_as_newest) {
        if (s.history_count == kSearchHistoryMax) {
            std::memmove(s.history[0], s.history[1], sizeof s.history[0] * (kSearchHistoryMax - 1));
            --s.history_count;
        }
        sjis_copy_cut(s.history[s.history_count++], text, kSearchTextMax);
    }
    sjis_copy_cut(s.last_search, text, kSearchTextMax);
}

// Line i of the content table, cleaned (no line end, control bytes as
// blanks), appended at out; returns its length.
std::size_t append_clean(char* out, int i) {
    char line[kLineBytes + 1];
    sjis_copy_cut(line, content_lines[i], kLineBytes);
    con_clean_line(line);
    const std::size_t n = std::strlen(line);
    std::memcpy(out, line, n + 1);
    return n;
}

// Matches of pattern that start in the first `own` bytes of text (a line
// joined with the next one, so that a match may run over the break).
int matches_starting_in(const char* text, std::size_t own, const char* pattern) {
    // Most lines have none: that is the quick question.
    if (!pattern_contains(text, pattern)) return 0;
    int count = 0;
    std::size_t pos = 0;
    while (pos < own) {
        const char* m = pattern_find(text + pos, pattern);
        if (!m) break;
        const std::size_t at = static_cast<std::size_t>(m - text);
        if (at >= own) break;  // it starts in the next line: that line counts it
        ++count;
        // On after the match; after an empty one, one character on.
        std::size_t step = last_match_length;
        if (step == 0) step = sjis_pair_at(text, static_cast<int>(at)) ? 2 : 1;
        pos = at + step;
    }
    return count;
}

// Counts the matches in rec's contents (loaded and released here); -1
// when ESC stopped the count.
int count_in_title(TitleRecord* rec, const char* pattern) {
    free_content_lines();
    int n = 0;
    if (load_content(rec, 0) != 0) n = count_matches(pattern, 0);
    free_content_lines();
    return g_escaped ? -1 : n;
}

uint16_t clamp_hits(long n) { return static_cast<uint16_t>(n > 0xFFFF ? 0xFFFF : n); }

// The title line of r matches (false also when ESC stopped the search).
bool title_matches(TitleRecord* r, const char* pattern) {
    const TitleInfo* info = title_info(r);
    return info && pattern_contains(info->text, pattern);
}

// AND: every shown title of the view with content is scanned; the ones
// with matches are kept with their count. A title without a match keeps
// its old count: should nothing be found the view stays as it was, hit
// counts included.
int scan_and(const char* pattern, int32_t total) {
    int found = 0;
    for (TitleRecord* r = title_store.view_first; r && !is_end(r); r = r->next) {
        if (r->number == 0) continue;
        if (r->number % 10 == 0) con_gauge_update(r->number, total);
        if (!title_has_content(r)) continue;
        const int n = count_in_title(r, pattern);
        if (n < 0) break;  // ESC inside the title: it counts as not scanned
        if (n > 0) {
            r->flags |= title_flag::keep_mark;
            title_info(r)->depth = clamp_hits(n);
            ++found;
        } else {
            r->flags &= static_cast<uint16_t>(~title_flag::keep_mark);
        }
        if (escape_pressed()) break;
    }
    return found;
}

// OR: every title of the store with content is scanned; the titles of the
// view stay, and their counts grow by the new matches; other titles with
// matches join with their count.
int scan_or(const char* pattern) {
    int found = 0;
    int scanned = 0;
    const int32_t total = title_store.title_count - 1;
    for (TitleRecord* r = title_store.first_title; r && !is_end(r); r = r->next) {
        // A hidden record is no item (a deleted stretch): never a result.
        if (!title_has_content(r) || (r->flags & title_flag::hidden)) continue;
        const bool shown = r->number != 0;
        const int n = count_in_title(r, pattern);
        if (n < 0) {
            r->flags &= static_cast<uint16_t>(~title_flag::keep_mark);  // not scanned: not kept
            break;
        }
        TitleInfo* info = title_info(r);
        if (n > 0) {
            r->flags |= title_flag::keep_mark;
            // A title outside the view has no count of this search yet.
            info->depth = clamp_hits((shown ? static_cast<long>(info->depth) : 0) + n);
            ++found;
        } else if (shown) {
            r->flags |= title_flag::keep_mark;
            ++found;
        } else {
            r->flags &= static_cast<uint16_t>(~title_flag::keep_mark);
            info->depth = 0;
        }
        if (++scanned % 10 == 0) con_gauge_update(scanned, total);
        if (escape_pressed()) break;
    }
    return found;
}

void clear_keep_marks() {
    for (TitleRecord* r = title_store.first_title; r; r = r->next) r->flags &= static_cast<uint16_t>(~title_flag::keep_mark);
}

int filter_in_list() {
    load_all_titles();
    bool and_search = true;
    if (screen_state.screen_mode == 4) and_search = con_ask_yes_no(kAskAnd) == 1;
    char pattern[kSearchTextMax + 1];
    if (!ask_search_string(pattern)) return 0;
    if (screen_state.screen_mode == 2 || screen_state.screen_mode == 3) {
        tree_release();
        // The release put the titles back in log order: the list is
        // positioned again around the same title.
        if (list_state.current) center_on(list_state.current);
    }
    con_clear_message_line();

    int found;
    EscapePoll poll;
    if (and_search) {
        show_progress(kGaugeAnd, true);
        TitleRecord* end = title_store.last_title;
        found = scan_and(pattern, end && end->number > 0 ? end->number - 1 : 0);
    } else {
        show_progress(kGaugeOr, true);
        found = scan_or(pattern);
    }
    con_gauge_update(1, 1);
    if (found == 0) {
        clear_keep_marks();
        message_with(kFmtNotFound, pattern);
        return 0;
    }
    renumber_view(false);
    screen_state.screen_mode = 4;
    con_build_key_labels();
    char msg[64];
    std::snprintf(msg, sizeof msg, kFmtFound, found);
    con_message(msg);
    return 1;
}

int count_in_view() {
    char pattern[kSearchTextMax + 1];
    if (!ask_search_string(pattern)) return 0;
    con_prompt(kMsgSearching);
    EscapePoll poll;
    const int n = count_matches(pattern, 1);
    if (g_escaped) {
        // Stopped: the lines counted so far keep their highlights.
        con_clear_message_line();
        return n > 0 ? 1 : 0;
    }
    if (n > 0) {
        char msg[160];
        std::snprintf(msg, sizeof msg, kFmtCount, pattern, n);
        con_message(msg);
        return 1;
    }
    message_with(kFmtNotFound, pattern);
    return 0;
}

}  // namespace

int ask_search_string(char* buf) {
    const SearchState& s = search_state;
    int pos = s.history_count;  // the newest entry, which is last_search
    const char* start = s.history_count ? s.history[s.history_count - 1] : s.last_search;
    uint8_t line[kSearchTextMax + 3] = {};
    line[0] = kSearchTextMax;
    for (;;) {
        line[1] = static_cast<uint8_t>(sjis_copy_cut(reinterpret_cast<char*>(line + 2), start, kSearchTextMax));
        con_clear_message_line();
        con_prompt(kPromptSearch);
        con_input_line(line, 0);
        con_clear_message_line();
        char* text = reinterpret_cast<char*>(line + 2);
        const uint8_t first = static_cast<uint8_t>(text[0]);
        if (first == 0 || (first == kEsc && text[1] == 0)) return 0;
        if ((first == kKeyUp || first == kKeyDown) && text[1] == 0) {
            if (first == kKeyUp && pos > 0) --pos;
            if (first == kKeyDown && pos < s.history_count) ++pos;
            start = history_text(pos);
            continue;
        }
        con_clean_line(text);
        if (!text[0]) return 0;
        remember(text);
        sjis_copy_cut(buf, text, kSearchTextMax);
        return 1;
    }
}

int count_matches(const char* pattern, int highlight) {
    int total = 0;
    for (int i = 0; i < kContentLineLimit && content_lines[i]; ++i) {
        char joined[2 * kLineBytes + 1];
        const std::size_t own = append_clean(joined, i);
        if (content_lines[i + 1]) append_clean(joined + own, i + 1);
        if (highlight) highlight_flags[static_cast<std::size_t>(i)] = 0;
        const int n = matches_starting_in(joined, own, pattern);
        if (n > 0 && highlight) highlight_flags[static_cast<std::size_t>(i)] = 1;
        total += n;
        if (g_escaped) break;
    }
    return total;
}

int search_filter(int in_view) { return in_view ? count_in_view() : filter_in_list(); }

TitleRecord* search_step(TitleRecord* rec, int direction, int titles_only) {
    char pattern[kSearchTextMax + 1];
    if (direction > 0) {
        load_all_titles();
        free_content_lines();
        if (!ask_search_string(pattern)) return nullptr;
    } else {
        if (!ask_search_string(pattern)) return nullptr;
        free_content_lines();
    }
    con_prompt(kMsgSearching);
    EscapePoll poll;
    if (rec && !(direction > 0 && is_end(rec))) {
        for (TitleRecord* r = direction > 0 ? rec->next : rec->prev; r && !is_end(r);
             r = direction > 0 ? r->next : r->prev) {
            if (r->number == 0) continue;
            if (title_matches(r, pattern)) return r;
            if (!titles_only && count_in_title(r, pattern) > 0) return r;
            if (escape_pressed()) break;
        }
    }
    if (g_escaped) {
        con_clear_message_line();  // stopped: the cursor stays
        return nullptr;
    }
    message_with(kFmtStepNotFound, pattern);
    return nullptr;
}

// ------------------------------------------------ shared by the views

void renumber_view(bool all) {
    TitleStore& s = title_store;
    uint16_t n = 0;
    TitleRecord* first = nullptr;
    TitleRecord* r = s.first_title;
    for (; r && !is_end(r); r = r->next) {
        const bool kept = all || (r->flags & title_flag::keep_mark);
        r->flags &= static_cast<uint16_t>(~title_flag::keep_mark);
        if (!kept) {
            r->number = 0;
            continue;
        }
        if (!first) first = r;
        r->number = (r->flags & title_flag::hidden) ? 0 : ++n;
    }
    if (r) {
        r->flags &= static_cast<uint16_t>(~title_flag::keep_mark);
        r->number = static_cast<uint16_t>(n + 1);
        if (!first) first = r;
    }
    if (first) s.view_first = first;
}

bool title_has_content(TitleRecord* rec) {
    const TitleInfo* info = title_info(rec);
    return info && info->start_pos != info->end_pos;
}

void load_all_titles() { ensure_titles_loaded(kTitleLimit); }

void show_progress(const char* activity, bool escapable) {
    con_gauge_open(activity, escapable);
    char text[96];
    std::snprintf(text, sizeof text, kFmtProgress, activity);
    con_clear_message_line();
    con_prompt(text);
}

}  // namespace rova
