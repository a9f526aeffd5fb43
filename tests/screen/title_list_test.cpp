// The title list as a user drives it: keys in, rows out. Page layout, line
// and page moves in each page-scroll mode, +50, the start positions, quit,
// the content view and back, file moves, the TYPE display, and a log of
// random bytes.
#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "screen/content_view.h"
#include "screen/list_fixture.h"
#include "screen/type_display.h"

namespace rova {
namespace {

// Scripted sessions with the title list. A test opens a log, queues keys, text and snapshots, and
// then calls title_list_run, which plays that script and returns when a key ends the list; the
// expectations on snaps_ therefore come after the run. On the 25-row screen the titles take rows 3
// to 23, 21 to a page, and messages and prompts appear on row 24. The first column of a title row
// is a mark: a blank for unread, "-" for read.
class TitleListTest : public ListScreen {
protected:
    // Changes a to z and leaves other bytes alone, so multibyte characters in a path survive. The
    // directory part is raised as well as the file name.
    static std::string upper(std::string s) {
        for (char& c : s)
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        return s;
    }
    // A table row is done: a fresh list for the next one.
    void next_case() {
        // A finished run has used up its script and closed its log, so the fixture is taken down
        // and set up again by hand. The framework's own TearDown still follows the last row, which
        // is why each TearDown here is paired with a SetUp. Without the clear, the next row would
        // find two snapshots where it expects one.
        TearDown();
        SetUp();
        snaps_.clear();
    }
};

constexpr uint8_t kCtrlShift = kModCtrl | kModShift;
// The text of the end-of-data record as it stands after the mark column, which is why the
// expectations put one blank before it. The leading spaces are full-width ones.
const std::string kEndLine = "　　　　　　　　　　<<　データの終わり　>>";

TEST_F(TitleListTest, ThreeTitlesShowWithTheEndLineAndBlankRows) {
    open_log(titles(3));
    snap();
    // Three steps go from title 1 in row 3 to the end line in row 6: the end-of-data record takes
    // the cursor like a title.
    for (int i = 0; i < 3; ++i) con.key(TermKey::down);
    snap();
    con.key(TermKey::down);  // at the end-of-data record: nothing happens
    snap();
    quit_keys();
    EXPECT_EQ(title_list_run(0), kListQuit);

    ASSERT_EQ(snaps_.size(), 3u);
    const Screen& s = snaps_[0];
    EXPECT_EQ(s[3], " title 1");
    EXPECT_EQ(s[5], " title 3");
    EXPECT_EQ(s[6], " " + kEndLine);
    // Row 24 is left out because it holds the label or message line, not list rows.
    for (int r = 7; r <= 23; ++r) EXPECT_EQ(s[r], "") << "row " << r;
    EXPECT_EQ(s.cursor, 3);
    EXPECT_EQ(snaps_[1].cursor, 6);
    EXPECT_EQ(snaps_[2].cursor, 6);
    EXPECT_EQ(snaps_[2].rows, snaps_[1].rows);
    EXPECT_FALSE(log_is_open());  // quitting closes the log
}

// A long log: the first screen needs only the first titles, and a line move
// past the page bottom scrolls by one line, reading on as it goes.
TEST_F(TitleListTest, DownPastThePageBottomScrollsAndReadsOn) {
    // The second argument stops the first read after about 25 titles, so most of the log is still
    // unread when the list starts.
    open_log(titles(300), 25);
    con.action([] { EXPECT_NE(reader.reader_state, kReaderFinished) << "the whole log was read at once"; });
    // Twenty steps bring the cursor from row 3 to row 23, the page bottom. The 21st scrolls, so
    // title 2 becomes the top row and title 22 the last.
    for (int i = 0; i < 21; ++i) con.key(TermKey::down);
    snap();
    quit_keys();
    title_list_run(0);
    ASSERT_EQ(snaps_.size(), 1u);
    EXPECT_EQ(snaps_[0][3], " title 2");
    EXPECT_EQ(snaps_[0][23], " title 22");
    EXPECT_EQ(snaps_[0].cursor, 23);
    // Reading on must stay in step with the scrolling: a count near 300 would mean that one line
    // move had loaded the rest of the log.
    EXPECT_LT(title_store.title_count, 100);
}

TEST_F(TitleListTest, PlusFiftyLandsFortyNineOnOrOnTheLastTitle) {
    struct Case {
        int32_t start;  // the list starts on title start + 1
        std::string lands_on;
    };
    // The move counts the current title as the first of the fifty. Start 9 puts the cursor on
    // title 10, and 10 + 49 = 59. Start 79 puts it on title 80, where 80 + 49 = 129 is past the
    // end, so the cursor stops on title 100. That page runs from 80 to 100, which is exactly 21
    // rows, so row 23 is right for both cases.
    for (const Case& c : {Case{9, " title 59"}, Case{79, " title 100"}}) {
        SCOPED_TRACE(c.start);
        open_log(titles(100));
        con.key(TermKey::f4, kCtrlShift);  // +50
        snap();
        quit_keys();
        title_list_run(c.start);
        ASSERT_EQ(snaps_.size(), 1u);
        const Screen& s = snaps_[0];
        // A cursor row of 0 would make the lookup of the row text below meaningless, so the case
        // stops here.
        ASSERT_NE(s.cursor, 0);
        EXPECT_EQ(s[s.cursor], c.lands_on);
        EXPECT_EQ(s.cursor, 23);  // beyond the first page the target is on the last row
        next_case();
    }
}

TEST_F(TitleListTest, PageMovesInEachScrollMode) {
    struct Case {
        const char* name;
        uint8_t mode;
        TermKey key;
        std::string top;  // row 3 afterwards
        int cursor_row;
        std::string cursor_text;
    };
    // The page starts at title 31, the cursor on its 7th row (title 37).
    const Case cases[] = {
        {"full page back", 0, TermKey::left, " title 10", 9, " title 16"},
        {"half page back, cursor at half its row", 1, TermKey::left, " title 21", 6, " title 24"},
        {"page less a line back, cursor kept on the page", 3, TermKey::left, " title 11", 23, " title 31"},
        {"full page on", 0, TermKey::right, " title 52", 9, " title 58"},
        {"half page on", 1, TermKey::right, " title 41", 6, " title 44"},
        {"page less a line on", 3, TermKey::right, " title 51", 3, " title 51"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Set anew for each row of the table, after next_case, because the mode has to be in place
        // before the keys are played.
        settings.page_scroll_mode = c.mode;
        open_log(titles(100));
        // Six steps down from title 31 give the cursor an offset that is neither 0 nor the page
        // end, so keeping, halving and clamping it lead to different rows.
        for (int i = 0; i < 6; ++i) con.key(TermKey::down);
        con.key(c.key);
        snap();
        quit_keys();
        title_list_run(30);
        ASSERT_EQ(snaps_.size(), 1u);
        EXPECT_EQ(snaps_[0][3], c.top);
        EXPECT_EQ(snaps_[0].cursor, c.cursor_row);
        EXPECT_EQ(snaps_[0][snaps_[0].cursor], c.cursor_text);
        next_case();
    }
}

TEST_F(TitleListTest, MovesAtTheEdgesOfTheViewDoNothing) {
    open_log(titles(5));
    snap();
    // Up and page back are both tried from title 1, and one snapshot covers the two: if either
    // moved the page, the rows would differ from the first snapshot.
    con.key(TermKey::up);
    con.key(TermKey::left);
    snap();
    con.key(TermKey::f3);  // ﾗｽﾄ: the last title, on this page
    snap();
    con.key(TermKey::down);
    con.key(TermKey::right);
    snap();
    con.key(TermKey::f2);  // ﾄｯﾌﾟ
    snap();
    quit_keys();
    title_list_run(0);
    ASSERT_EQ(snaps_.size(), 5u);
    EXPECT_EQ(snaps_[1].rows, snaps_[0].rows);
    // Title 5 is in row 3 + 4 = 7, and the end line follows in row 8, where the cursor can still
    // go.
    EXPECT_EQ(snaps_[2].cursor, 7);  // title 5
    EXPECT_EQ(snaps_[3].cursor, 8);  // the end-of-data line; → there does nothing
    EXPECT_EQ(snaps_[3][3], " title 1");
    EXPECT_EQ(snaps_[4].cursor, 3);
}

TEST_F(TitleListTest, EscapeAsksBeforeQuittingInNormalMode) {
    open_log(titles(3));
    con.key(TermKey::esc);
    snap();  // taken while the question waits
    con.text("n");
    con.key(TermKey::down);
    snap();
    // The second question is answered with y, which ends the list by itself, so no quit_keys call
    // is needed.
    con.key(TermKey::esc);
    con.text("y");
    EXPECT_EQ(title_list_run(0), kListQuit);
    ASSERT_EQ(snaps_.size(), 2u);
    // rfind with position 0 can match only at the start of the row, so this is a prefix test; what
    // follows the question on the row does not matter.
    EXPECT_EQ(snaps_[0][24].rfind("終了してもいいですか(Y/N)", 0), 0u) << snaps_[0][24];
    EXPECT_EQ(snaps_[1].cursor, 4);  // answered no: the list goes on
}

TEST_F(TitleListTest, EscapeOutOfANarrowedViewKeepsTheCursor) {
    open_log(titles(40));
    // Set after the log is opened and before the run, so that the list starts in the narrowed
    // view.
    screen_state.screen_mode = 4;  // as the search leaves it
    // From title 1 the move would reach 1 + 49 = 50, past the 40 titles, so it ends on title 40,
    // away from the default cursor position.
    con.key(TermKey::f4, kCtrlShift);  // +50: the last title
    // In a narrowed view this key goes back to mode 1 instead of asking whether to quit. The
    // cursor has to stay on its title through the redraw, and the list goes on until quit_keys.
    con.key(TermKey::esc);
    snap();
    quit_keys();
    title_list_run(0);
    EXPECT_EQ(screen_state.screen_mode, 1);
    ASSERT_EQ(snaps_.size(), 1u);
    EXPECT_EQ(snaps_[0][snaps_[0].cursor], " title 40");
}

TEST_F(TitleListTest, StartPositions) {
    struct Case {
        const char* name;
        int total;
        int first;               // titles read before the list starts (0: all)
        std::vector<int> read;   // titles already read
        int32_t start;
        std::string on;          // the cursor's title
        int row;
    };
    // A start of n skips n items, so 4 begins on title 5, and an n past the end gives the last
    // title. A start of -1 looks for the first unread title: with 1, 2 and 4 read that is 3. A
    // start of -2 goes to the title after the last read one: with 1 and 6 read that is 7, although
    // 2 is unread. Both searches need the whole log, so with 25 of 300 titles read the list stays
    // at title 1.
    const Case cases[] = {
        {"n beyond the items: all read, the last title", 3, 0, {}, 5, " title 3", 3},
        {"n items read, the list starts after them", 10, 0, {}, 4, " title 5", 3},
        {"first unread, finished", 10, 0, {1, 2, 4}, -1, " title 3", 3},
        {"after the last read, finished", 10, 0, {1, 6}, -2, " title 7", 3},
        {"first unread while loading: the top", 300, 25, {1, 2}, -1, " title 1", 3},
        {"after the last read while loading: the top", 300, 25, {1, 2}, -2, " title 1", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        open_log(titles(c.total), c.first);
        // The flags are set between opening and running, because the run works out the start
        // position from them.
        for (int n : c.read) record(n)->flags |= title_flag::read;
        snap();
        quit_keys();
        title_list_run(c.start);
        ASSERT_EQ(snaps_.size(), 1u);
        EXPECT_EQ(snaps_[0].cursor, c.row);
        EXPECT_EQ(snaps_[0][c.row], c.on);
        next_case();
    }
}

TEST_F(TitleListTest, StartPositionMarksTheItemsReadAndTheirLog) {
    settings.read_tracking_mode = 1;
    open_log("H forum\r\n" + titles(5));
    snap();
    quit_keys();
    title_list_run(3);
    // The header does not count as an item: the list starts on title 4.
    ASSERT_EQ(snaps_.size(), 1u);
    EXPECT_EQ(snaps_[0][3], " title 4");
    EXPECT_EQ(snaps_[0].cursor, 3);
    // Record 1 is the header, so titles 1 to 5 are records 2 to 6. Starting after three items
    // marks records 2, 3 and 4 as read and leaves 5 and 6 unread.
    for (int n = 2; n <= 6; ++n) EXPECT_EQ((record(n)->flags & title_flag::read) != 0, n <= 4) << text_of(record(n));
    // Bit 0 records that the log's read state has changed, which the start position alone must
    // bring about here, since no title was opened.
    EXPECT_EQ(log_files.file_changed[1] & 1, 1);
}

TEST_F(TitleListTest, ReturnShowsTheContentAndEscapeComesBack) {
    settings.read_tracking_mode = 1;
    open_log(titles(3));
    con.key(TermKey::down);
    con.key(TermKey::enter);
    snap();
    con.key(TermKey::esc);
    snap();
    quit_keys();
    title_list_run(0);
    ASSERT_EQ(snaps_.size(), 2u);
    EXPECT_EQ(snaps_[0][4].rfind("body 2", 0), 0u) << snaps_[0][4];
    // The mark depends on the read tracking switched on above. The body fits on one page, so
    // opening it already shows its end.
    EXPECT_EQ(snaps_[1][4], "-title 2");  // seen to its end: read
    EXPECT_EQ(snaps_[1].cursor, 4);
}

TEST_F(TitleListTest, NextAndPreviousFromTheContentView) {
    settings.read_tracking_mode = 1;
    settings.jump_mode_start = 0;
    open_log(titles(4));
    // Title 2 is marked read beforehand so that a plain step to the next title can be told from a
    // step to the next unread one.
    record(2)->flags |= title_flag::read;
    screen_state.jump_mode = 2;  // next and previous go to unread titles
    con.key(TermKey::enter);     // title 1
    con.key(TermKey::right);     // one page only: on to the next unread, title 3
    snap();
    con.key(TermKey::left);      // back to title 1
    snap();
    con.key(TermKey::esc);
    snap();
    quit_keys();
    title_list_run(0);
    ASSERT_EQ(snaps_.size(), 3u);
    EXPECT_EQ(snaps_[0][4].rfind("body 3", 0), 0u) << snaps_[0][4];
    EXPECT_EQ(snaps_[1][4].rfind("body 1", 0), 0u) << snaps_[1][4];
    // The list cursor follows the title last shown, title 1 in row 3, and not the farthest one
    // visited. Title 3 keeps its read mark in row 5.
    EXPECT_EQ(snaps_[2].cursor, 3);
    EXPECT_EQ(snaps_[2][5], "-title 3");
}

TEST_F(TitleListTest, AfterTheViewReturnFlagMovesOnToContent) {
    // With this flag, leaving the content moves the cursor on from the title just viewed instead
    // of returning to it.
    settings.return_flag = 1;
    open_log("T a\r\nbody\r\nS b\r\nbody\r\nT c\r\nbody\r\n");
    con.key(TermKey::enter);
    con.key(TermKey::esc);  // on past the empty separator to b
    snap();
    quit_keys();
    title_list_run(0);
    ASSERT_EQ(snaps_.size(), 1u);
    EXPECT_EQ(snaps_[0][snaps_[0].cursor], " b");
}

TEST_F(TitleListTest, JumpsToHeadersAndUnreadTitles) {
    settings.read_tracking_mode = 1;
    bind('[', 0x01);  // 親←
    bind(']', 0x02);  // 親→
    open_log("H first\r\n" + titles(3) + "H second\r\n" + titles(3, 4));
    // The records are: 1 the header "first", 2 to 4 titles 1 to 3, 5 the header "second", 6 to 8
    // titles 4 to 6. Marking 2, 3 and 6 reads titles 1, 2 and 4, which leaves read titles on both
    // sides of title 3.
    for (int n : {2, 3, 6}) record(n)->flags |= title_flag::read;
    struct Step {
        const char* what;
        std::function<void()> keys;
        std::string on;
    };
    // Each step starts where the one before it ended, so their order matters. The first unread
    // jump begins on record 1, passes the two read titles and stops on title 3; the next passes
    // records 5 and 6 to reach title 5; the jump back passes the same two.
    const Step steps[] = {
        {"親→ from the top", [this] { con.text("]"); }, " second"},
        {"親← back", [this] { con.text("["); }, " first"},
        {"未→: title 3, the first unread", [this] { con.key(TermKey::f3, kCtrlShift); }, " title 3"},
        {"未→ passes the header and the read title 4", [this] { con.key(TermKey::f3, kCtrlShift); }, " title 5"},
        {"未← back to title 3", [this] { con.key(TermKey::f2, kCtrlShift); }, " title 3"},
    };
    for (const Step& st : steps) {
        st.keys();
        snap();
    }
    quit_keys();
    title_list_run(0);
    ASSERT_EQ(snaps_.size(), std::size(steps));
    // One snapshot was queued after each step, so the two lists share an index.
    for (std::size_t i = 0; i < std::size(steps); ++i)
        EXPECT_EQ(snaps_[i][snaps_[i].cursor], steps[i].on) << steps[i].what;
}

TEST_F(TitleListTest, TwentyLineModeAndBack) {
    open_log(titles(40));
    con.key(TermKey::f8, kModCtrl);  // 20/25
    snap();
    con.key(TermKey::f8, kModCtrl);
    snap();
    quit_keys();
    title_list_run(0);
    ASSERT_EQ(snaps_.size(), 2u);
    ASSERT_EQ(snaps_[0].rows.size(), 20u);
    // Sixteen titles now fit, in rows 3 to 18. The second press brings back the 21-row page, with
    // title 21 in row 23.
    EXPECT_EQ(snaps_[0][18], " title 16");
    EXPECT_EQ(snaps_[0][20], "");
    EXPECT_EQ(snaps_[1][23], " title 21");
}

TEST_F(TitleListTest, ResizeRedrawsTheList) {
    open_log(titles(40));
    // Queued like a key, so the size changes while the list is waiting for input. The 31 rows
    // leave screen_lines at 30, one fewer than the terminal has.
    con.resize(31);
    snap();
    quit_keys();
    title_list_run(0);
    ASSERT_EQ(snaps_.size(), 1u);
    EXPECT_EQ(screen_state.screen_lines, 30);
    EXPECT_EQ(snaps_[0][28], " title 26");  // P is 26 now
    EXPECT_EQ(snaps_[0][1].rfind("TEST.LOG", 0), 0u);
}

TEST_F(TitleListTest, FileMovesWithOneFile) {
    open_log(titles(3));
    // There is no other file to move to, so the list stays up and says so on row 24. The typed
    // name that does not exist must end in the same message, and the cancelled prompt between them
    // must leave the list running.
    con.key(TermKey::f2, kModShift);  // <ﾌｧｲﾙ
    snap();
    con.key(TermKey::f4, kModShift);  // ﾌｧｲﾙ#, cancelled
    con.key(TermKey::esc);
    con.key(TermKey::f4, kModShift);  // ﾌｧｲﾙ#, a name that does not exist
    con.text(dir_ + "/NONE.LOG");
    con.key(TermKey::enter);
    snap();
    const std::string other = dir_ + "/OTHER.LOG";
    std::ofstream(other, std::ios::binary) << "T x\r\n";
    con.key(TermKey::f4, kModShift);
    con.text(other);
    con.key(TermKey::enter);
    // Naming an existing file ends the list itself, so the script has no quit keys. The caller
    // learns from the result that current_log holds the new name, and the old log is already
    // closed.
    EXPECT_EQ(title_list_run(0), kListTypedFile);
    ASSERT_EQ(snaps_.size(), 2u);
    EXPECT_EQ(snaps_[0][24].rfind("ﾌｧｲﾙがありません", 0), 0u) << snaps_[0][24];
    EXPECT_EQ(snaps_[1][24].rfind("ﾌｧｲﾙがありません", 0), 0u) << snaps_[1][24];
    EXPECT_EQ(std::string(log_files.current_log), upper(other));  // as names on the command line
    EXPECT_FALSE(log_is_open());
}

TEST_F(TitleListTest, FileMovesBetweenTheFilesOfARun) {
    int finishes = 0;
    // The lambda below has no captures, so it can be stored as a plain function; it can still
    // reach a static local, which is pointed at this run's count.
    static int* counter;
    counter = &finishes;
    // The comma expression counts the call and then returns 0.
    list_actions.finish_log_file = [](int) { return ++*counter, 0; };
    const std::string second = dir_ + "/SECOND.LOG";
    std::ofstream(second, std::ios::binary) << "T x\r\n";
    open_log(titles(3));
    log_files.file_list[1] = nullptr;
    log_files.file_count = 3;
    log_files.file_list[2] = far_strdup(second.c_str());
    // Slot 3 names a file that is not created. Slot 2 does exist, so the move forward ends on it.
    log_files.file_list[3] = far_strdup((dir_ + "/GONE.LOG").c_str());
    con.key(TermKey::f3, kModShift);  // ﾌｧｲﾙ>
    EXPECT_EQ(title_list_run(0), kListNextFile);
    EXPECT_EQ(finishes, 1);  // the read state is saved on the way out
    EXPECT_FALSE(log_is_open());
}

TEST_F(TitleListTest, TypeShowsTheTitleThroughTheFilter) {
    settings.type_delay = 0;
    open_log("T colours\r\n\x1b[31mred\x1b[0m and \x1b]0;owned\x07 \x1b[?1049hplain\r\nT next\r\n");
    // Called directly, before the run, so the output examined below starts with the run itself.
    con.clear_output();
    con.key(TermKey::f8, kCtrlShift);  // TYPE
    con.idle(1);                       // the text runs by
    con.text(" ");                     // 何かｷｰを押してください
    snap();
    quit_keys();
    title_list_run(0);
    const std::string& raw = con.raw_output();
    EXPECT_NE(raw.find("T colours"), std::string::npos);
    // Two blanks remain before "plain": one stood before the window title sequence and one after
    // it, and the sequences between them vanish without leaving a gap or joining words.
    EXPECT_NE(raw.find("\x1b[31mred\x1b[0m and  plain"), std::string::npos) << raw;
    EXPECT_EQ(raw.find("owned"), std::string::npos);
    EXPECT_EQ(raw.find("\x1b[?1049h"), std::string::npos);
    EXPECT_EQ(raw.find("T next"), std::string::npos);  // only this title
    // The key prompt on the terminal's message line, in the prompt colour.
    EXPECT_NE(con.stdout_text().find("\x1b[24;1H\x1b[2K\x1b[0;32m何かｷｰを押してください\x1b[0m"), std::string::npos)
        << con.stdout_text();
    ASSERT_EQ(snaps_.size(), 1u);
    EXPECT_EQ(snaps_[0][3], " colours");  // the list is back
}

// The filter on its own: what reaches the terminal.
TEST(TypeFilterTest, PassesOnlyColoursMovesAndErasing) {
    struct Case {
        const char* name;
        std::string in, out;
    };
    // Some inputs are split into adjacent literals because a hex escape would otherwise swallow
    // the following b or c. A dropped sequence takes its parameters and text with it up to its
    // terminator: BEL or ST for a title, ST for a device control string. In the overlong case the
    // closing m goes too, so that no digits show as text. Shift-JIS comes out as UTF-8, and a lead
    // byte directly before ESC becomes "･" without taking the ESC as its second byte.
    const Case cases[] = {
        {"colours", "\x1b[1;31mA\x1b[m", "\x1b[1;31mA\x1b[m"},
        {"moves and erasing", "\x1b[2;5H\x1b[3A\x1b[K\x1b[2J", "\x1b[2;5H\x1b[3A\x1b[K\x1b[2J"},
        {"window title", "a\x1b]2;x\x07" "b", "ab"},
        {"title ended by ST", "a\x1b]2;x\x1b\\b", "ab"},
        {"device control string", "a\x1bPq#0\x1b\\b", "ab"},
        {"private modes", "a\x1b[?25l\x1b[?1049h\x1b[=3lb", "ab"},
        {"reports and keyboard", "a\x1b[6n\x1b[>c\x1b[4hb", "ab"},
        {"charset and reset", "a\x1b(0\x1b" "cb", "ab"},
        {"control bytes", "a\x07\x0e\x0f\x7f\tb\r\n", "a\tb\r\n"},
        {"overlong parameters", "a\x1b[" + std::string(200, '1') + "mb", "ab"},
        {"Shift-JIS text", "\x82\xa0\xb1", "あｱ"},
        {"lone lead byte before ESC", "\x82\x1b[1m", "･\x1b[1m"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TypeFilter f;
        EXPECT_EQ(f.feed(c.in.data(), c.in.size()) + f.finish(), c.out);
        // Byte by byte gives the same.
        TypeFilter g;
        std::string out;
        // Feeding single bytes cuts each escape sequence and two-byte character at every possible
        // point, so the filter has to carry its state from call to call. finish then gives out
        // what is still held back.
        for (char ch : c.in) out += g.feed(&ch, 1);
        EXPECT_EQ(out + g.finish(), c.out);
    }
}

// Every escape sequence in filter output is one of the allowed forms.
bool only_safe_sequences(const std::string& s) {
    for (std::size_t i = 0; i < s.size(); ++i) {
        // The cast matters because char may be signed: UTF-8 bytes from 0x80 up would be negative
        // and fail the control byte test below.
        const unsigned char c = static_cast<unsigned char>(s[i]);
        if (c == 0x1B) {
            if (i + 1 >= s.size() || s[i + 1] != '[') return false;
            // The scan takes digits and separators. A private mode such as ESC [ ? 25 l stops it
            // at the "?", which is not an allowed final byte, so the string is refused.
            std::size_t j = i + 2;
            while (j < s.size() && ((s[j] >= '0' && s[j] <= '9') || s[j] == ';' || s[j] == ':')) ++j;
            if (j >= s.size() || !std::strchr("mABCDEFGHfdae`JKXsu", s[j])) return false;
            // The loop's own increment then goes on just after the final byte.
            i = j;
        } else if (c < 0x20 && c != '\t' && c != '\n' && c != '\r' && c != '\b') {
            return false;
        }
    }
    return true;
}

TEST_F(TitleListTest, RandomBytesOpenAndPageSafely) {
    settings.type_delay = 0;
    settings.read_tracking_mode = 1;
    // The fixed seed makes the generator give the same bytes on each run, so a failure can be
    // repeated.
    std::mt19937 rng(1234);
    std::string log;
    for (int t = 0; t < 60; ++t) {
        log += "T ";
        for (int i = 0; i < 70; ++i) log += static_cast<char>(rng() % 256 == 0 ? 0 : rng() % 256);
        log += "\r\n";
        // From 0 to 29 times 40 random bytes, so a body has between 0 and 1160 bytes. Line ends
        // and title marks can turn up inside them by chance, which is why the checks below look at
        // limits and not at particular titles.
        const int lines = static_cast<int>(rng() % 30);
        for (int i = 0; i < lines * 40; ++i) log += static_cast<char>(rng() % 256);
        log += "\r\n";
    }
    open_bytes(log, 25);
    // Reads the live screen, so it has to be called from an action while the list is up.
    const auto check = [this](const char* where) {
        const Screen s = screen();
        EXPECT_EQ(s[1].rfind("TEST.LOG", 0), 0u) << where;
        // A row has 80 columns, and a half-width katakana takes one column but three bytes in
        // UTF-8, hence 240 bytes at most.
        for (int r = 1; r <= 25; ++r) EXPECT_LE(con.row_text(r).size(), 80u * 3) << where << " row " << r;
    };
    con.key(TermKey::right);
    con.key(TermKey::right);
    con.action([&] { check("after paging"); });
    con.key(TermKey::down);
    con.key(TermKey::enter);
    for (int i = 0; i < 4; ++i) con.key(TermKey::right);
    con.key(TermKey::esc);
    con.action([&] { check("after the content"); });
    con.key(TermKey::f3);  // ﾗｽﾄ
    con.key(TermKey::up);
    // Queued as an action so that it happens just before TYPE. A direct call would run before the
    // script, and the drawing done while paging would then be judged by the filter's rules.
    con.action([&] { con.clear_output(); });
    con.key(TermKey::f8, kCtrlShift);  // TYPE
    con.idle(1);
    con.text(" ");
    con.action([&] {
        check("after TYPE");
        EXPECT_TRUE(only_safe_sequences(con.raw_output()));
    });
    quit_keys();
    EXPECT_EQ(title_list_run(0), kListQuit);
    // The keys must all have been used: a leftover would mean that some screen ended early or took
    // fewer keys than planned.
    EXPECT_TRUE(con.script_done());
}

}  // namespace
}  // namespace rova
