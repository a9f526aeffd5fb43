// The header line, the clock, the current-title line and the status line on
// the headless console.
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "platform/heap.h"
#include "platform/sjis.h"
#include "reader/log_file.h"
#include "reader/log_files.h"
#include "reader/read_driver.h"
#include "screen/frame.h"
#include "screen/keyboard.h"
#include "screen/navigation.h"
#include "store/title_store.h"
#include "screen/headless_fixture.h"

namespace rova {
namespace {

// Fixture for drawing tests: SetUp connects the frame's drawing to the hook tables, add() puts
// records in the title store, and a test then draws and reads cells and colours back from the
// headless console. Rows and columns count from 1, and each test starts with a new object.
class FrameTest : public HeadlessScreen {
protected:
    // The order matters: the base class prepares the console first, and the store must be up
    // before add() allocates records. A failed ASSERT here ends SetUp, and the test body does not
    // run.
    void SetUp() override {
        HeadlessScreen::SetUp();
        ASSERT_EQ(title_memory_setup(), 0);
        frame_install();
    }

    // Columns c0..c1 of a row as UTF-8, blanks kept.
    std::string cols(int row, int c0, int c1) const {
        // A cell holds one Shift-JIS byte, so a double-byte character fills two cells. The bytes
        // are gathered first and converted together; converting cell by cell would break such
        // characters, as would a range that begins or ends inside one.
        std::string bytes;
        for (int c = c0; c <= c1; ++c) bytes += static_cast<char>(con.cell(c, row).code);
        return sjis_to_utf8(bytes);
    }
    // Worked out at each call, so it follows a change of screen size: with screen_lines 25 this is
    // row 24.
    int status_row() const { return screen_state.screen_lines - 1; }
    uint8_t color(int index) const { return settings.color_table[static_cast<size_t>(index)]; }

    // A record appended to the store, in file 1 unless told otherwise.
    TitleRecord* add(uint16_t kind, const std::string& utf8_text, TitleRecord* group = nullptr, int file = 1) {
        TitleRecord* r = title_alloc(0);
        r->kind = kind;
        // Without a group the record becomes its own group, as a header does, so row 2 then shows
        // the record's own text.
        r->group = group ? group : r;
        // Numbers start at 1 in each test, because the counter belongs to the fixture object.
        r->number = static_cast<uint16_t>(++numbered_);
        title_info(r)->file_no = static_cast<uint16_t>(file);
        title_set_text(r, sj(utf8_text).c_str());
        return r;
    }

    // Wall time of today's local hh:mm:ss.
    static int64_t local_time(int h, int m, int s) {
        // tm_year counts from 1900 and tm_mon from 0, so the day is 10 May 2024. mktime reads the
        // fields as local time, and -1 lets it work out daylight saving itself, so the hour drawn
        // is the hour passed in, whatever the time zone.
        std::tm tm{};
        tm.tm_year = 124;
        tm.tm_mon = 4;
        tm.tm_mday = 10;
        tm.tm_hour = h;
        tm.tm_min = m;
        tm.tm_sec = s;
        tm.tm_isdst = -1;
        return static_cast<int64_t>(std::mktime(&tm));
    }

    int numbered_ = 0;
};

// --- header -----------------------------------------------------------------

TEST_F(FrameTest, HeaderShowsTheLastPathElementCutTo12Bytes) {
    // Slash, backslash and a bare drive colon all end the directory part. Shorter names are padded
    // with blanks to 12, which wipes what a longer name left behind.
    struct Case {
        const char* path;
        const char* shown;  // columns 1-12
    } cases[] = {
        {"C:\\NIFTY\\FORUM.LOG", "FORUM.LOG   "},
        {"/home/user/logs/2024-archive-session.log", "2024-archive"},
        {"D:SHORT.LOG", "SHORT.LOG   "},
        // 16 bytes of double-byte characters: cut on a character boundary.
        {"/logs/ログファイル一覧.log", "ログファイル"},
        {"C:\\LOGS\\ABCDEFGHIJK\xE3\x82\xA2.LOG", "ABCDEFGHIJK "},  // ア would straddle byte 12
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        log_files_set_current(sj(c.path).c_str());
        con_draw_header();
        EXPECT_EQ(cols(1, 1, 12), c.shown);
        // The name for file messages is the same, without the padding.
        std::string name = c.shown;
        while (!name.empty() && name.back() == ' ') name.pop_back();
        EXPECT_EQ(sjis_to_utf8(header_file_name()), name);
    }
}

TEST_F(FrameTest, HeaderShowsModeNameBannerAndClockInTheirColours) {
    log_files_set_current("C:\\NIFTY\\FORUM.LOG");
    settings.clock_mode = 1;
    con.set_wall_time(local_time(9, 7, 3));
    // Every name fills exactly the six columns 13 to 18, counted in Shift-JIS bytes: half-width
    // kana take one, 検索 takes four plus a blank on each side. Mode 6 shares the name of mode 1.
    struct Case {
        int mode;
        const char* name;
    } cases[] = {{1, " ﾉｰﾏﾙ "}, {2, " ｺﾒﾝﾄ "}, {3, "ｺﾒﾝﾄID"}, {4, " 検索 "}, {5, " ＩＤ "}, {6, " ﾉｰﾏﾙ "}};
    for (const Case& c : cases) {
        screen_state.screen_mode = static_cast<int16_t>(c.mode);
        con_draw_header();
        EXPECT_EQ(cols(1, 13, 18), c.name) << c.mode;
    }
    // Columns 19 to 70 are 52 wide and the banner text takes 31 bytes, so 21 blanks follow it up
    // to the clock.
    EXPECT_EQ(cols(1, 19, 70), "  ＲＯＶＡ(V4.61H)    ﾛｸﾞﾍﾟｰｼﾞｬ" + std::string(52 - 31, ' '));
    EXPECT_EQ(cols(1, 71, 80), "09:07:03  ");
    // Each field is checked at its first column, and the banner at its last as well, so a colour
    // that runs over a border shows up.
    EXPECT_EQ(con.attr_at(1, 1), color(0));
    EXPECT_EQ(con.attr_at(13, 1), color(1));
    EXPECT_EQ(con.attr_at(19, 1), color(2));
    EXPECT_EQ(con.attr_at(70, 1), color(2));
    EXPECT_EQ(con.attr_at(71, 1), color(32));
}

TEST_F(FrameTest, JoinedLoadShowsTheFileOfTheCurrentTitle) {
    settings.start_mode = 8;
    log_files.file_count = 2;
    log_files.file_list[1] = far_strdup("C:\\LOGS\\FIRST.LOG");
    log_files.file_list[2] = far_strdup("C:\\LOGS\\SECOND-SESSION.LOG");
    // The current file stays the first one while h2 belongs to file 2; the name and number
    // expected below must therefore come from the title that is drawn.
    log_files.current_index = 1;
    log_files_set_current(log_files.file_list[1]);
    TitleRecord* h1 = add(title_kind::forum_header, "FORUM A");
    TitleRecord* h2 = add(title_kind::forum_header, "FORUM B", nullptr, 2);
    list_state.list_active = true;

    con_draw_status(0, h1, 1, 3, 2, 0);
    EXPECT_EQ(cols(1, 1, 12), "FIRST.LOG   ");
    EXPECT_NE(row(status_row()).find("  1/  2ﾌｧｲﾙ"), std::string::npos) << row(status_row());

    con_draw_status(0, h2, 2, 3, 2, 0);
    // SECOND-SESSION.LOG is cut to 12 bytes here too, and header_file_name() gives the same cut
    // form.
    EXPECT_EQ(cols(1, 1, 12), "SECOND-SESSI");
    EXPECT_STREQ(header_file_name(), "SECOND-SESSI");
    EXPECT_EQ(header_file_no(), 2);
    EXPECT_NE(row(status_row()).find("  2/  2ﾌｧｲﾙ"), std::string::npos) << row(status_row());
}

// --- clock ------------------------------------------------------------------

TEST_F(FrameTest, ClockModes) {
    // Mode 2 shows the hour modulo 12, so 23 becomes 11 and 12 becomes 00, with AM or PM in
    // columns 79-80. Mode 1 leaves those two columns blank, and mode 0 blanks all ten.
    struct Case {
        int mode, h, m, s;
        const char* shown;  // columns 71-80
    } cases[] = {
        {2, 12, 5, 0, "00:05:00PM"},   // noon shows as 00
        {2, 0, 30, 0, "00:30:00AM"},   // so does midnight
        {2, 23, 59, 59, "11:59:59PM"},
        {2, 11, 59, 59, "11:59:59AM"},
        {1, 12, 5, 0, "12:05:00  "},
        {1, 0, 30, 0, "00:30:00  "},
        {0, 12, 5, 0, "          "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        settings.clock_mode = static_cast<int16_t>(c.mode);
        con.set_wall_time(local_time(c.h, c.m, c.s));
        con_tick_clock(0, 0);
        EXPECT_EQ(cols(1, 71, 80), c.shown);
        EXPECT_EQ(con.attr_at(71, 1), color(32));
    }
    // Blanks from the header take the banner's colour.
    settings.clock_mode = 0;
    con_draw_header();
    EXPECT_EQ(con.attr_at(71, 1), color(2));
}

TEST_F(FrameTest, ClockRedrawsOnlyWhenTheSecondChanges) {
    settings.clock_mode = 1;
    con.set_wall_time(local_time(10, 0, 0));
    con_tick_clock(1, 0);
    EXPECT_EQ(cols(1, 71, 78), "10:00:00");
    // The clock is overwritten by hand: if the X's survive the next tick, nothing was drawn.
    con_locate(71, 1);
    con_put_text("XXXXXXXX");
    con_tick_clock(1, 0);
    EXPECT_EQ(cols(1, 71, 78), "XXXXXXXX") << "same second: nothing drawn";
    con.set_wall_time(local_time(10, 0, 1));
    con_tick_clock(1, 0);
    EXPECT_EQ(cols(1, 71, 78), "10:00:01");
    // The output position of the caller is kept.
    con_locate(5, 9);
    con.set_wall_time(local_time(10, 0, 2));
    con_tick_clock(1, 0);
    EXPECT_EQ(con_col(), 5);
    EXPECT_EQ(con_row(), 9);
}

// Kept outside the test so that the hook's lambda can count without capturing anything. The value
// outlives a test, hence the reset at its start.
int g_background_reads = 0;

TEST_F(FrameTest, KeyWaitClockRunsTheBackgroundRead) {
    g_background_reads = 0;
    screen_hooks.background_read = [] { ++g_background_reads; };
    settings.reread_wait = 3;
    settings.clock_mode = 1;
    // The idle time spans the reread wait of 3 once but not twice, so exactly one background read
    // is expected. The key queued after it ends the wait.
    con.idle(3500);
    con.text("x");
    EXPECT_EQ(con_read_command_key(1), 'x');
    EXPECT_EQ(g_background_reads, 1);
    EXPECT_NE(cols(1, 71, 78), "        ") << "the clock was drawn while waiting";
}

// --- current-title line -------------------------------------------------------

TEST_F(FrameTest, TitleLineShowsTheGroupWithTheMarkOfTheTitle) {
    TitleRecord* header = add(title_kind::forum_header, "ＦＯＲＵＭ　会議室");
    TitleRecord* msg = add(title_kind::forum_message, "a message", header);
    // Selection wins over read for both mark and colour, and together with a delete mark it gives
    // an asterisk. A tag changes only the colour: the read title keeps its '-' but takes 27
    // instead of 29.
    struct Case {
        uint16_t flags;
        char mark;
        int color;
    } cases[] = {
        {0, ' ', 3},
        {title_flag::read, '-', 29},
        {title_flag::selected, '+', 21},
        {title_flag::selected | title_flag::read, '+', 21},
        {title_flag::delete_mark, 'd', 23},
        {title_flag::delete_mark | title_flag::selected, '*', 25},
        {title_flag::tagged | title_flag::read, '-', 27},
        {title_flag::tagged, ' ', 27},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        msg->flags = c.flags;
        con_draw_status(0, msg, 2, 3, 2, 0);
        EXPECT_EQ(cols(2, 1, 20), std::string("-") + c.mark + "ＦＯＲＵＭ　会議室");
        // Both ends of the row are checked, because the colour must also cover the blanks after
        // the text.
        EXPECT_EQ(con.attr_at(1, 2), color(c.color));
        EXPECT_EQ(con.attr_at(80, 2), color(c.color));
    }
}

TEST_F(FrameTest, TitleLineIsCachedUntilGroupOrMarksChangeOrTheCacheIsCleared) {
    TitleRecord* h1 = add(title_kind::forum_header, "HEADER ONE");
    TitleRecord* m1 = add(title_kind::forum_message, "m1", h1);
    TitleRecord* m2 = add(title_kind::forum_message, "m2", h1);
    TitleRecord* h2 = add(title_kind::forum_header, "HEADER TWO");
    // Spoils row 2 behind the cache's back, so the next draw reveals whether the line was really
    // written again.
    auto scribble = [] {
        con_locate(1, 2);
        con_put_text("OVERWRITTEN");
    };
    con_draw_status(0, m1, 2, 5, 4, 0);
    scribble();
    con_draw_status(0, m2, 3, 5, 4, 0);
    EXPECT_EQ(cols(2, 1, 11), "OVERWRITTEN") << "same group and marks: row 2 stays";
    m2->flags |= title_flag::selected;
    con_draw_status(0, m2, 3, 5, 4, 0);
    EXPECT_EQ(cols(2, 1, 12), "-+HEADER ONE");
    scribble();
    con_draw_status(0, h2, 4, 5, 4, 0);
    EXPECT_EQ(cols(2, 1, 12), "- HEADER TWO");
    scribble();
    // The next draw repeats the previous arguments exactly, so only the cleared cache can make it
    // repaint the row.
    con_clear_title_cache();
    con_draw_status(0, h2, 4, 5, 4, 0);
    EXPECT_EQ(cols(2, 1, 12), "- HEADER TWO");
}

TEST_F(FrameTest, TitleLineNeverSplitsADoubleByteCharacterAtTheRowEnd) {
    // 77 bytes and a double-byte character: "- " and 78 bytes would end
    // half-way through it, so the character is left out.
    TitleRecord* h = add(title_kind::forum_header, std::string(77, 'A') + "ア");
    con_draw_status(0, h, 1, 2, 1, 0);
    EXPECT_EQ(cols(2, 1, 80), "- " + std::string(77, 'A') + " ");
}

// --- status line --------------------------------------------------------------

TEST_F(FrameTest, StatusCountersAndArrows) {
    log_files_set_current("FORUM.LOG");
    log_files.file_count = 1;
    log_files.current_index = 1;
    TitleRecord* h = add(title_kind::forum_header, "H");
    // screen_lines 25: a page holds 21 rows.
    struct Case {
        // title_end is the number of the end-of-data record, so the total shown is one less: 30
        // gives 29. line is the last line on the page: 21 fits on the first page and shows no ↑,
        // 22 does. ↓ is absent once line reaches title_end in the list, or line_count in the view.
        int in_view, title_no, title_end, line, line_count;
        const char* counters;  // columns 39-80
    } cases[] = {
        {0, 2, 30, 21, 0, "   1/  1ﾌｧｲﾙ    2/  29ﾀｲﾄﾙ  ----- ﾗｲﾝ 　↓"},
        {0, 25, 30, 22, 0, "   1/  1ﾌｧｲﾙ   25/  29ﾀｲﾄﾙ  ----- ﾗｲﾝ ↑↓"},
        // On the end-of-data record the title count shows twice.
        {0, 30, 30, 30, 0, "   1/  1ﾌｧｲﾙ   29/  29ﾀｲﾄﾙ  ----- ﾗｲﾝ ↑　"},
        {0, 3, 5, 5, 0, "   1/  1ﾌｧｲﾙ    3/   4ﾀｲﾄﾙ  ----- ﾗｲﾝ 　　"},
        {1, 7, 30, 21, 50, "   1/  1ﾌｧｲﾙ    7/  29ﾀｲﾄﾙ  21/ 50ﾗｲﾝ 　↓"},
        {1, 7, 30, 50, 50, "   1/  1ﾌｧｲﾙ    7/  29ﾀｲﾄﾙ  50/ 50ﾗｲﾝ ↑　"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.counters);
        con_draw_status(c.in_view, h, c.title_no, c.title_end, c.line, c.line_count);
        EXPECT_EQ(cols(status_row(), 39, 80), c.counters);
    }
    EXPECT_EQ(con.attr_at(39, status_row()), color(14));
    EXPECT_EQ(con.attr_at(77, status_row()), color(15));
    EXPECT_EQ(con.attr_at(79, status_row()), color(14));
}

TEST_F(FrameTest, ModeText) {
    TitleRecord* h = add(title_kind::forum_header, "H");
    TitleRecord* msg = add(title_kind::forum_message, "M", h);
    TitleRecord* mail = add(title_kind::mail, "MAIL", h);
    std::memcpy(filter_id, "ABC01234", 8);
    const std::string normal = "通常 (ESCｷｰ:終了･復帰　空白ｷｰ:選択) ";
    // The first column carries the jump mode: blank, '-' or '*'. A reference number has three
    // digits, or five with long_header (12 gives 012), and zero leaves blanks of the matching
    // width. Mail shows comment text only with list_line set; otherwise it falls back to the
    // normal text and colour 13.
    struct Case {
        int mode, jump;
        TitleRecord* rec;
        uint16_t flags;
        uint32_t ref_no;
        uint16_t count;  // room, or the search hits (depth)
        std::string text;
        int color;
    } cases[] = {
        {1, 0, msg, 0, 0, 0, "  " + normal, 13},
        {1, 1, msg, 0, 0, 0, "- " + normal, 13},
        {1, 2, msg, 0, 0, 0, "* " + normal, 13},
        {4, 0, msg, 0, 0, 3, " 検索文字:3件", 17},
        {5, 2, msg, 0, 0, 0, "*ＩＤ:ABC01234", 19},
        {6, 0, msg, 0, 0, 0, "  自動表示 (改行ｷｰ:中止　空白ｷｰ:停止) ", 13},
        {7, 0, msg, 0, 0, 0, "  表示停止 (改行ｷｰ:中止　空白ｷｰ:再開) ", 13},
        {2, 0, msg, 0, 12, 3, "  012へのコメント コメント数：3", 18},
        {3, 0, msg, title_flag::long_header, 12345, 10, "  12345へのコメント コメント数：10", 18},
        {2, 0, msg, 0, 0, 2, " 　　　　　　　   コメント数：2", 18},
        {2, 0, msg, title_flag::long_header, 0, 2, " 　　  　　　　　   コメント数：2", 18},
        {2, 0, mail, title_flag::list_line, 7, 1, "  007へのコメント コメント数：1", 18},
        {2, 0, mail, 0, 7, 1, "  " + normal, 13},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        screen_state.screen_mode = static_cast<int16_t>(c.mode);
        screen_state.jump_mode = static_cast<int16_t>(c.jump);
        c.rec->flags = c.flags;
        TitleInfo* info = title_info(c.rec);
        info->ref_no = c.ref_no;
        // The comment modes count from room and the search mode from depth; setting both lets one
        // column of the table serve every mode.
        info->room = c.count;
        info->depth = c.count;
        con_draw_status(0, c.rec, 2, 4, 3, 0);
        std::string want = c.text;
        // Padded with blanks to 38 columns.
        const std::size_t width = utf8_to_sjis(want).size();
        // The width is counted in Shift-JIS bytes, which equal columns; UTF-8 lengths would not.
        // The check must stop the test here, since 38 - width is unsigned and would wrap to a huge
        // padding length.
        ASSERT_LE(width, 38u);
        want += std::string(38 - width, ' ');
        EXPECT_EQ(cols(status_row(), 1, 38), want);
        EXPECT_EQ(con.attr_at(2, status_row()), color(c.color));
    }
}

TEST_F(FrameTest, MessageLineIsLeftAloneWhileAMessageIsShown) {
    TitleRecord* h = add(title_kind::forum_header, "HEADER");
    con_message(sj("ﾃｽﾄ").c_str());
    const std::string before = row(status_row());
    // All three calls below would write to the status row, which is also the message row; only the
    // first also draws row 2, and that part still goes through.
    con_draw_status(0, h, 1, 2, 1, 0);
    con_draw_mode_text();
    con_show_counter(50);
    EXPECT_EQ(row(status_row()), before);
    EXPECT_EQ(cols(2, 1, 8), "- HEADER") << "row 2 is not the message line";

    // Dropping the flag is enough to free the row. The counter then shows its argument less one,
    // right-aligned in the title total's columns 57-60: 50 gives 49.
    screen_state.message_shown = 0;
    con_show_counter(50);
    EXPECT_EQ(cols(status_row(), 57, 60), "  49");
    EXPECT_EQ(con.attr_at(57, status_row()), color(14));
}

TEST_F(FrameTest, InstalledHooksDrawForTheReaderAndTheKeyReader) {
    log_files_set_current("/tmp/x/HOOKED.LOG");
    // The calls go through the hook tables that frame_install() filled, as the reader and the key
    // reader make them, so a missing or crossed hook fails here.
    reader_ui.draw_header();
    EXPECT_EQ(cols(1, 1, 12), "HOOKED.LOG  ");
    ui_hooks.status_counter(8);
    EXPECT_EQ(cols(status_row(), 57, 60), "   7");
    reader_ui.show_file_number(3);
    EXPECT_EQ(cols(status_row(), 40, 42), "  3");
    screen_state.screen_mode = 4;
    screen_hooks.draw_mode_text();
    EXPECT_EQ(cols(status_row(), 1, 13), " 検索文字:0件");
}

}  // namespace
}  // namespace rova

namespace rova {
namespace {

// A load with the gauge ends with the gauge gone and what it covered back:
// an empty log's message then stands on a clean screen, and a list loaded
// to its end under the cursor shows its rows again.
TEST_F(FrameTest, TheReadersGaugeGoesWhenTheLoadEnds) {
    // Rows 3 to 12 reach beyond the gauge's rows 5 to 9, so the comparison at the end covers both
    // the restored text and its surroundings.
    for (int r = 3; r <= 12; ++r) {
        con_locate(1, r);
        con_put_text(sj("行 " + std::to_string(r) + " のタイトル、長く続く行の中身").c_str());
    }
    const std::string before = con.screen_text();
    reader_ui.gauge_open(sj("ﾛｸﾞ読込中(20Byte)").c_str(), false);
    reader_ui.gauge_update(10, 20);
    EXPECT_NE(row(6).find("0%   10"), std::string::npos) << row(6);
    // The bar is 50 columns wide, 15 to 64. At 10 of 20 it fills 25 of them, 15 to 39, so column
    // 40 is the first one still empty.
    EXPECT_EQ(con.attr_at(15, 7), color(34));  // the bar, half filled
    EXPECT_EQ(con.attr_at(40, 7), color(6));
    // Done equal to total ends the load, even though the total differs from the 20 used before.
    reader_ui.gauge_update(1, 1);
    EXPECT_EQ(con.screen_text(), before);
}

// A load inside a long operation: its gauge goes, the operation's comes
// back with its fill and goes on; a gauge long drawn over is no outer one.
TEST_F(FrameTest, ALoadInsideAnOperationGivesItsGaugeBack) {
    con_gauge_open(sj("検索中").c_str(), true);
    con_gauge_update(25, 50);
    const std::string searching = con.screen_text();
    reader_ui.gauge_open(sj("ﾛｸﾞ読込中").c_str(), false);
    reader_ui.gauge_update(1, 1);
    EXPECT_EQ(con.screen_text(), searching);
    // The fill is only a colour, which the text comparison cannot see, so the last filled column
    // of 25 of 50 is checked separately: 15 + 25 - 1 = 39.
    EXPECT_EQ(con.attr_at(39, 7), color(34));
    // Unlike the reader's gauge, this one stays on screen when full, so its last column, 64, can
    // still be checked.
    con_gauge_update(50, 50);
    EXPECT_EQ(con.attr_at(64, 7), color(34));

    // The outer gauge is never closed, only wiped with the screen. The load that follows must not
    // bring it back, so row 6 ends up empty.
    con_clear_screen();  // the operation is over, its screen drawn again
    reader_ui.gauge_open(sj("ﾛｸﾞ読込中").c_str(), false);
    reader_ui.gauge_update(1, 1);
    EXPECT_EQ(row(6), "");
}

// The terminal changes size under a gauge: the gauge is drawn again at
// once, with its fill, and the screen below redraws itself at the next key
// wait.
TEST_F(FrameTest, AGaugeFollowsANewSize) {
    // Static, so the hook's lambda can reach it without a capture; it is set to zero again because
    // it keeps its value between runs.
    static int redraws = 0;
    redraws = 0;
    screen_hooks.redraw = [] { ++redraws; };
    con_gauge_open(sj("検索中").c_str(), true);
    con_gauge_update(25, 50);
    const std::vector<std::string> gauge = {row(5), row(6), row(7), row(8), row(9)};
    con.resize_now(16);
    // The same progress as before, so the rows can be compared with the saved ones: this update
    // alone must notice the new size and draw the whole gauge again.
    con_gauge_update(25, 50);
    EXPECT_EQ(con.attr_at(39, 7), color(34));
    EXPECT_EQ(screen_state.screen_lines, 15);
    EXPECT_EQ((std::vector<std::string>{row(5), row(6), row(7), row(8), row(9)}), gauge);
    // Redrawing the screen now would paint over the gauge, so the redraw hook must stay uncalled
    // until the key wait below, and then run exactly once.
    EXPECT_EQ(redraws, 0);
    con.text("x");
    EXPECT_EQ(con_read_command_key(1), 'x');
    EXPECT_EQ(redraws, 1);
}

}  // namespace
}  // namespace rova
