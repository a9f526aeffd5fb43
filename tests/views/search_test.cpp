// Text search as a user drives it: the AND and OR filters of the title
// list with their hit counts, ESC during a scan, the question's history,
// counting and highlighting in the content view, the stepping searches,
// and patterns made of any bytes.
#include <gtest/gtest.h>

#include <random>

#include "match/pattern.h"
#include "platform/heap.h"
#include "views/comment_tree.h"
#include "views/search.h"
#include "views_fixture.h"

namespace rova {
namespace {

class SearchTest : public ViewsScreen {
protected:
    // Fills the content line table with the lines (UTF-8).
    static void set_lines(const std::vector<std::string>& lines) {
        free_content_lines();
        for (std::size_t i = 0; i < lines.size(); ++i) content_lines[i] = far_strdup(sj(lines[i]).c_str());
    }
    // The searches with their keys: 検索 PF8, <検索 C+PF3, 検索> C+PF4.
    void search(const std::string& pattern) {
        con.key(TermKey::f8);
        answer(pattern);
        settle();
    }
    // The filter polls the keyboard between titles (ESC stops it, other
    // keys are dropped): the keys after it wait until it is done.
    void settle() { con.idle(1); }
    void step(int direction, const std::string& pattern) {
        con.key(direction < 0 ? TermKey::f3 : TermKey::f4, kModCtrl);
        answer(pattern);
        settle();
    }
    // The question starts with the last search string: ↑ up to the empty
    // line first, then the new string.
    void answer(const std::string& pattern) {
        for (int k = 0; k <= kSearchHistoryMax; ++k) con.key(TermKey::up);
        con.text(pattern);
        con.key(TermKey::enter);
    }
    static uint16_t hits(TitleRecord* r) { return title_info(r)->depth; }
};

// Four messages whose bodies hold "pear" and "apple" in different numbers.
const Lines kFruit = forum_start() + msg(1, "PXA01234", "first", 0, "apple and pear") +
                     msg(2, "PXB05678", "second", 0, "pear pear") + msg(3, "PXC09999", "third", 0, "plum") +
                     msg(4, "PXA01234", "fourth", 0, "apple");

TEST_F(SearchTest, CountingOverLinesFoldingAndEmptyMatches) {
    struct Case {
        const char* name;
        std::vector<std::string> lines;
        const char* pattern;
        int count;
        std::vector<int> highlighted;  // one per line
    } cases[] = {
        {"across the line break, counted once for the first line", {"the quick brown\n", "fox jumps\n"},
         "brownfox", 1, {1, 0}},
        {"two matches on one line", {"xyz and xyz\n", "none\n"}, "xyz", 2, {1, 0}},
        {"overlapping occurrences count from the left", {"aaa\n", "-\n", "aaaa\n"}, "aa", 3, {1, 0, 1}},
        {"width, case and kana are folded", {"ｶﾞｲﾄﾞを読む\n", "ＲＯＶＡの\n", "がいど\n"}, "ガイド", 2, {1, 0, 1}},
        {"letters of any width and case", {"ＲＯＶＡの\n"}, "rova", 1, {1}},
        {"an empty match moves on one character, a double-byte one whole", {"ab\n", "あい\n"}, "q*", 4, {1, 1}},
        {"tabs and control bytes are blanks", {"a\tb\x01" "c\n"}, "a b c", 1, {1}},
        {"no match", {"nothing here\n"}, "pear", 0, {0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        set_lines(c.lines);
        highlight_flags.fill(1);
        EXPECT_EQ(count_matches(sj(c.pattern).c_str(), 1), c.count);
        for (std::size_t i = 0; i < c.lines.size(); ++i) EXPECT_EQ(highlight_flags[i], c.highlighted[i]) << i;
        // Counting alone leaves the highlights as they are.
        highlight_flags.fill(7);
        EXPECT_EQ(count_matches(sj(c.pattern).c_str(), 0), c.count);
        EXPECT_EQ(highlight_flags[0], 7);
    }
    free_content_lines();
}

// AND narrows, OR widens with the hit counts of titles found twice added
// up, and an AND search that finds nothing leaves the search view as it was.
TEST_F(SearchTest, AndThenOrThenNothingThenBackToNormal) {
    open_log(kFruit);
    std::vector<uint16_t> counts;
    auto note_hits = [&] {
        con.action([&] {
            counts.clear();
            for (uint32_t n = 1; n <= 4; ++n) counts.push_back(hits(message(n)));
        });
    };
    search("pear");
    snap();
    note_hits();
    con.key(TermKey::down);
    snap();  // the status line shows the hit count of the title under the cursor
    con.key(TermKey::f8);
    con.text("n");  // not AND: OR
    answer("apple");
    settle();
    snap();
    note_hits();
    std::vector<uint16_t> after_or;
    con.action([&] { after_or = counts; });
    con.key(TermKey::f8);
    con.key(TermKey::enter);  // AND: Return gives the default answer, yes
    answer("zzz");
    settle();
    snap();
    note_hits();
    con.key(TermKey::esc);
    snap();
    run_list();

    ASSERT_EQ(snaps_.size(), 5u);
    const auto& s0 = snaps_[0];
    EXPECT_EQ(list_rows(s0).size(), 3u);  // msg 1, msg 2, the end line
    EXPECT_NE(s0[2].find("first"), std::string::npos);
    EXPECT_NE(s0[3].find("second"), std::string::npos);
    EXPECT_NE(s0[0].find(" 検索 "), std::string::npos);
    EXPECT_NE(s0[23].find("2ﾀｲﾄﾙで発見"), std::string::npos);
    EXPECT_NE(snaps_[1][23].find("検索文字:2件"), std::string::npos) << snaps_[1][23];

    EXPECT_NE(snaps_[2][23].find("3ﾀｲﾄﾙで発見"), std::string::npos);
    const auto rows_or = list_rows(snaps_[2]);
    ASSERT_EQ(rows_or.size(), 4u);
    EXPECT_NE(rows_or[2].find("fourth"), std::string::npos);
    EXPECT_EQ(after_or, (std::vector<uint16_t>{2, 2, 0, 1}));  // msg 1: one pear and one apple

    EXPECT_NE(snaps_[3][23].find("「zzz」が見つかりません"), std::string::npos);
    EXPECT_EQ(list_rows(snaps_[3]), rows_or);
    EXPECT_EQ(counts, after_or);

    // ESC: the normal view, the cursor still on the same title.
    EXPECT_NE(snaps_[4][0].find(" ﾉｰﾏﾙ "), std::string::npos);
    EXPECT_EQ(list_rows(snaps_[4]).size(), 6u);
    EXPECT_EQ(screen_state.screen_mode, 1);
    expect_store_sound();
}

// F8 and the word in one burst, as a fast typist or a paste sends them: the
// word is not lost to the question, the list is narrowed to it.
TEST_F(SearchTest, AWordTypedRightAfterF8IsTheSearchText) {
    open_log(kFruit);
    con.bytes("\x1b[19~pear\r");
    settle();
    snap();
    run_list();
    ASSERT_EQ(snaps_.size(), 1u);
    EXPECT_NE(snaps_[0][23].find("2ﾀｲﾄﾙで発見"), std::string::npos) << snaps_[0][23];
}

// ESC while the filter scans: the titles scanned so far decide; other keys
// typed meanwhile are dropped whole (a PF key too: quit, here).
TEST_F(SearchTest, EscDuringTheScanKeepsWhatWasFound) {
    Lines log = forum_start();
    for (int n = 1; n <= 20; ++n) log = log + msg(n, "PXA01234", "t" + std::to_string(n), 0, "needle");
    open_log(log);
    con.key(TermKey::f8);
    answer("needle");
    // Read after the room header and the first message; ESC after the second.
    con.key(TermKey::f1);
    con.text("x");
    con.key(TermKey::esc);
    snap();
    run_list();
    ASSERT_EQ(snaps_.size(), 1u);
    EXPECT_NE(snaps_[0][23].find("2ﾀｲﾄﾙで発見"), std::string::npos) << snaps_[0][23];
    EXPECT_EQ(shown_texts().size(), 2u);
    expect_store_sound();
}

// ESC typed as a costly search starts stops it inside the long title it is
// in, not only between titles: the filter of the list, the count of the
// content view and 検索> from the content view each stop within one poll's
// worth of work, a small part of what the title costs (work counted in
// matcher steps).
TEST_F(SearchTest, EscStopsACostlySearchInsideALongTitle) {
    Lines body;
    for (int i = 0; i < 900; ++i) body.push_back(std::string(78, 'a'));
    open_log(forum_start() + msg(1, "PXA01234", "short") + msg(2, "PXC05678", "long", 0, "start") + body);
    // Every line matches at its end, after a loop of loops over its a's.
    const std::string pattern = "((a|a|a|a|a|a|a|a|a)*)*a$";
    struct Case {
        const char* name;
        int downs;      // rows down from the room header: the title to open (0: stay in the list)
        bool step;      // 検索> instead of 検索
    } cases[] = {
        {"filter of the list", 0, false},
        {"count of the content view", 2, false},
        {"step from the content view", 1, true},
    };
    uint64_t whole = 0;
    std::vector<uint64_t> before(std::size(cases)), spent(std::size(cases));
    std::vector<std::string> messages(std::size(cases));
    con.action([&] {
        // What counting the long title costs.
        TitleRecord* r = message(2);
        free_content_lines();
        ASSERT_GT(load_content(r, 0), 900);
        const uint64_t w0 = pattern_work_done();
        EXPECT_GT(count_matches(pattern.c_str(), 0), 800);
        whole = pattern_work_done() - w0;
        free_content_lines();
    });
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        for (int d = 0; d < c.downs; ++d) con.key(TermKey::down);
        if (c.downs) con.key(TermKey::enter);
        con.action([&, i] { before[i] = pattern_work_done(); });
        if (c.step) {
            con.key(TermKey::f4, kModCtrl);
        } else {
            con.key(TermKey::f8);
        }
        answer(pattern);
        con.key(TermKey::esc);  // typed at once
        con.action([&, i] {
            spent[i] = pattern_work_done() - before[i];
            messages[i] = message_row();
        });
        if (c.downs) con.key(TermKey::esc);  // back to the list
        con.key(TermKey::home);
    }
    run_list();
    // The title costs several polls' worth of work; each search stopped
    // after at most one.
    ASSERT_GT(whole, 4 * kSearchPollSteps);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        EXPECT_GT(spent[i], 0u);
        EXPECT_LT(spent[i], 2 * kSearchPollSteps) << whole;
        EXPECT_EQ(messages[i].find("件あります"), std::string::npos) << messages[i];
    }
    EXPECT_EQ(screen_state.screen_mode, 1);  // nothing was found: no search view
    expect_store_sound();
}

TEST_F(SearchTest, HistoryStepsWithUpAndDown) {
    SearchState& s = search_state;
    for (const char* t : {"one", "two", "three"}) std::strcpy(s.history[s.history_count++], t);
    std::strcpy(s.last_search, "three");
    // Each note shows the question as the key before it left it.
    std::vector<std::string> shown;
    for (TermKey k : {TermKey::up, TermKey::up, TermKey::up, TermKey::up, TermKey::down}) {
        con.key(k);
        con.action([&] { shown.push_back(message_row()); });
    }
    con.key(TermKey::enter);
    char buf[kSearchTextMax + 1] = {};
    EXPECT_EQ(ask_search_string(buf), 1);
    EXPECT_STREQ(buf, "one");
    const std::string p = "検索文字列を入力 =";
    EXPECT_EQ(shown, (std::vector<std::string>{p + " two", p + " one", p, p, p + " one"}));
    // A string other than the newest entry becomes the newest.
    EXPECT_EQ(s.history_count, 4);
    EXPECT_STREQ(s.history[3], "one");
    EXPECT_STREQ(s.last_search, "one");

    // An empty answer and ESC cancel and change nothing.
    for (int i = 0; i < 4; ++i) con.key(TermKey::up);
    con.key(TermKey::enter);
    EXPECT_EQ(ask_search_string(buf), 0);
    con.key(TermKey::esc);
    EXPECT_EQ(ask_search_string(buf), 0);
    EXPECT_EQ(s.history_count, 4);
    // The newest again: not repeated.
    con.key(TermKey::enter);
    EXPECT_EQ(ask_search_string(buf), 1);
    EXPECT_EQ(s.history_count, 4);

    // Ten entries at most: the oldest go first.
    for (int i = 0; i < 8; ++i) {
        for (int k = 0; k < kSearchHistoryMax; ++k) con.key(TermKey::up);
        con.text("w" + std::to_string(i));
        con.key(TermKey::enter);
        EXPECT_EQ(ask_search_string(buf), 1);
    }
    EXPECT_EQ(s.history_count, kSearchHistoryMax);
    EXPECT_STREQ(s.history[0], "three");
    EXPECT_STREQ(s.history[kSearchHistoryMax - 1], "w7");
}

// In the content view 検索 counts the matches of the title and highlights
// the lines where they start.
TEST_F(SearchTest, ContentViewCountsAndHighlights) {
    open_log(forum_start() + msg(1, "PXA01234", "fox", 0, "the quick brown") + Lines{"fox jumps", "brown again"});
    std::vector<uint8_t> attrs;
    con.key(TermKey::down);
    con.key(TermKey::enter);  // the content view of message 1
    search("brownfox");
    snap();
    con.action([&] {
        for (int r = 3; r <= 8; ++r) attrs.push_back(con.attr_at(1, r));
    });
    search("nothing");
    snap();
    con.key(TermKey::esc);
    run_list();
    ASSERT_EQ(snaps_.size(), 2u);
    EXPECT_NE(snaps_[0][23].find("「brownfox」が1件あります"), std::string::npos) << snaps_[0][23];
    // Rows: header line, parenthesis line, "the quick brown", "fox jumps", ...
    int body = 0;
    for (int r = 3; r <= 8; ++r)
        if (snaps_[0][r - 1] == "the quick brown") body = r;
    ASSERT_NE(body, 0);
    EXPECT_EQ(attrs[body - 3], settings.color_table[36]);
    EXPECT_EQ(attrs[body - 2], settings.color_table[12]);
    EXPECT_NE(snaps_[1][23].find("「nothing」が見つかりません"), std::string::npos);
}

TEST_F(SearchTest, SteppingSearchesInTheListAndTheView) {
    open_log(forum_start() + msg(1, "PXA01234", "apple pie") + msg(2, "PXA01234", "banana", 0, "secret") +
             msg(3, "PXA01234", "apple tart") + msg(4, "PXA01234", "cherry", 0, "secret"));
    std::vector<std::string> at;
    auto note = [&] { con.action([&] { at.push_back(text_of(list_state.current)); }); };
    step(1, "tart");
    note();
    step(-1, "APPLE");
    note();
    con.key(TermKey::end);  // the last title
    step(1, "apple");
    snap();
    note();
    // From the content view of message 1 the contents are searched too.
    con.key(TermKey::home);
    con.key(TermKey::down);
    con.key(TermKey::enter);
    step(1, "secret");
    note();  // the view moved on to message 2
    con.key(TermKey::esc);
    note();
    run_list();
    ASSERT_EQ(at.size(), 5u);
    EXPECT_NE(at[0].find("apple tart"), std::string::npos);
    EXPECT_NE(at[1].find("apple pie"), std::string::npos);
    EXPECT_NE(at[2].find("cherry"), std::string::npos);
    EXPECT_NE(snaps_[0][23].find("｢apple｣が見つかりません"), std::string::npos) << snaps_[0][23];
    EXPECT_NE(at[3].find("banana"), std::string::npos);
    EXPECT_NE(at[4].find("banana"), std::string::npos);
}

// Patterns of any bytes: malformed ones, lone lead bytes, control bytes
// and random bytes never crash a count, a filter or a step.
TEST_F(SearchTest, AnyPatternBytesAreSafe) {
    open_log(kFruit);
    std::vector<std::string> patterns = {"(", ")", "[", "[^", "\\", "*", "+?*", "a**", "((((((((((", "|||",
                                         "$$", "^", "\x82", "\x85", "\x81\x40\x82", "[z-\x82]", "\\j", "\\J8",
                                         "\\x", "(a|b|(c*)*)*$", std::string(40, '(')};
    std::mt19937 rng(7);
    for (int i = 0; i < 200; ++i) {
        std::string p;
        const int len = 1 + static_cast<int>(rng() % 40);
        for (int k = 0; k < len; ++k) p += static_cast<char>(1 + rng() % 255);
        patterns.push_back(p);
    }
    set_lines({"apple and pear\n", "ｶﾞｲﾄﾞ \x1b[31m\n", "\x82\n", ""});
    for (const auto& p : patterns) {
        const int n = count_matches(p.c_str(), 1);
        EXPECT_GE(n, 0);
        for (std::size_t i = 4; i < 10; ++i) EXPECT_EQ(highlight_flags[i], 0);
    }
    free_content_lines();
    // Through the keyboard: typed as raw bytes into the filter and the step.
    int normal = 0;
    for (std::size_t i = 0; i < 12; ++i) {
        for (TermKey k : {TermKey::f8, TermKey::f4}) {
            con.key(k, k == TermKey::f4 ? kModCtrl : 0);
            for (int u = 0; u <= kSearchHistoryMax; ++u) con.key(TermKey::up);
            con.sjis(patterns[i]);
            con.key(TermKey::enter);
            settle();
        }
        // Back to the normal view when the filter applied (ESC would quit
        // the list when it did not).
        con.action([&] {
            if (screen_state.screen_mode != 1) {
                tree_release();
                center_on(list_state.current);
            }
            normal += list_state.current != nullptr && list_state.current->number != 0;
        });
    }
    run_list();
    EXPECT_EQ(normal, 12);
    expect_store_sound();
}

}  // namespace
}  // namespace rova
