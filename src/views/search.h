// Text search: the 検索 filter of the title list (AND narrows the view to
// the titles whose contents match, OR widens it again), the 検索 count of
// the content view (matching lines counted and highlighted), and the
// stepping searches <検索 / 検索> that move to the previous or next title
// whose title line (or, from the content view, its contents) matches.
//
// Matching is pattern_find's (match/pattern.h): width, case, kana and
// voicing are folded. Contents are the display lines of the content line
// table (reader/content.h); a match may run over the end of one line into
// the next and counts for the line it starts in.
//
// While the search view is in force (screen_mode 4) a title's TitleInfo
// `depth` holds its hit count, which the status line shows.
//
// The helpers shared by the narrowed views (renumbering a view from
// keep_mark, "has content", loading all titles, the ESC poll of long scans,
// the progress gauge) live here too.
#pragma once

#include <cstdint>

#include "platform/sjis_text.h"

namespace rova {

struct TitleRecord;

inline constexpr const char* kMsgSearching = "只今、検索中です。しばらくお待ちください。"_sj;

constexpr int kSearchTextMax = 40;      // bytes of a search string
// The matcher's steps of work between two looks at the keyboard inside a
// title (a step takes a few nanoseconds).
constexpr uint64_t kSearchPollSteps = uint64_t(1) << 18;
constexpr int kSearchHistoryMax = 10;

// The last search string and the earlier ones (oldest first); they live
// for the whole run. After a search the newest entry equals last_search.
struct SearchState {
    char last_search[kSearchTextMax + 1] = {};
    char history[kSearchHistoryMax][kSearchTextMax + 1] = {};
    uint16_t history_count = 0;
};

extern SearchState search_state;

void search_state_reset();

// Asks "検索文字列を入力 = " on the message line, starting with the last
// search string; ↑ / ↓ step through the history (↑ towards an empty line,
// ↓ back to the newest entry). 1 with the cleaned string in buf (which
// holds kSearchTextMax + 1 bytes), 0 for ESC or an empty answer.
int ask_search_string(char* buf);

// Counts the matches of pattern in the content line table; with highlight
// 1 the highlight flag of every line in which a match starts is set (and
// those of the other lines cleared).
int count_matches(const char* pattern, int highlight);

// 検索. in_view 0 (title list): the AND / OR filter; 1 when a new view was
// built. in_view 1 (content view): counts and highlights the matches of the
// loaded title; 1 when there were any.
int search_filter(int in_view);

// <検索 (direction < 0) / 検索> from rec: the nearest shown record whose
// title line matches, or with titles_only 0 whose title line or contents
// match; nullptr (after "｢%s｣が見つかりません") when none.
TitleRecord* search_step(TitleRecord* rec, int direction, int titles_only);

// ------------------------------------------------ shared by the views

// Renumbers the view: from first_title to the end-of-data record, the
// records with keep_mark (every record with all) are shown, numbered 1, 2,
// ... except hidden ones; the first becomes view_first; every keep_mark is
// cleared; all others get number 0; the end-of-data record gets the count
// of shown records + 1.
void renumber_view(bool all);

// True when rec has content (start_pos differs from end_pos).
bool title_has_content(TitleRecord* rec);

// Reads the rest of the log, so that a filter sees every title.
void load_all_titles();

// Opens the gauge with `activity` and prompts "只今、%sです。" with it.
void show_progress(const char* activity, bool escapable);

}  // namespace rova
