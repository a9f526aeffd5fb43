// The console layer on the headless console: text with tabs, line ends and
// marks, invalid Shift-JIS, messages, questions, the gauge and window, the
// line modes and the set-up.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "screen/headless_fixture.h"
#include "screen/keyboard.h"

namespace rova {
namespace {

class ConsoleTest : public HeadlessScreen {};

TEST_F(ConsoleTest, ShiftJisTextFillsTwoCellsPerCharacter) {
    con_locate(1, 3);
    con_put_text(sj("ＲＯＶＡ ｱｲｳ ○").c_str());
    EXPECT_EQ(row(3), "ＲＯＶＡ ｱｲｳ ○");
    EXPECT_EQ(con_col(), 1 + 8 + 1 + 3 + 1 + 2);
    EXPECT_EQ(con.cell(1, 3).half, CellHalf::left);
    EXPECT_EQ(con.cell(2, 3).half, CellHalf::right);
    EXPECT_EQ(con.cell(10, 3).code, 0xB1);  // ｱ, one cell
}

// Bytes that are not text: a lead byte without a valid trail byte is one
// cell like any other byte (81h-9Fh as themselves, E0h and above blank);
// control bytes and bytes above DFh are blanks.
TEST_F(ConsoleTest, InvalidBytesShowCellByCell) {
    struct Case {
        std::string text;
        std::vector<uint8_t> cells;
    };
    const Case cases[] = {
        {"\x81 ", {0x81, ' '}},
        {"\x9F\x7F", {0x9F, 0x7F}},
        {"\xE0 A", {' ', ' ', 'A'}},
        {"\xFD\xFE\xFF", {' ', ' ', ' '}},
        {"a\x01\x1B" "b", {'a', ' ', ' ', 'b'}},
        {"\xA0\xDF", {0xA0, 0xDF}},
        {"\x82", {0x82}},  // lead byte at the end of the text
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        con_clear_screen();
        con_locate(1, 3);
        con_put_text(c.text.c_str());
        ASSERT_EQ(con_col(), 1 + static_cast<int>(c.cells.size()));
        for (size_t i = 0; i < c.cells.size(); ++i) {
            EXPECT_EQ(con.cell(static_cast<int>(i) + 1, 3).code, c.cells[i]) << i;
            EXPECT_EQ(con.cell(static_cast<int>(i) + 1, 3).half, CellHalf::single);
        }
    }
}

TEST_F(ConsoleTest, TabStopsAreAFullWidthApart) {
    settings.tab_width = 8;
    struct Case {
        const char* text;
        int col_after;
    };
    const Case cases[] = {
        {"\t", 9},          // at column 1 (a stop): a full tab width
        {"abc\t", 9},
        {"1234567\t", 9},   // one cell left to the stop
        {"12345678\t", 17}, // at column 9, a stop: the next one
        {"\t\t", 17},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        con_locate(1, 3);
        con_put_text(c.text);
        EXPECT_EQ(con_col(), c.col_after);
    }
    settings.tab_width = 4;
    con_locate(3, 3);
    con_put_text("\t");
    EXPECT_EQ(con_col(), 5);
}

TEST_F(ConsoleTest, TabMarksOnlyInBodyTextWithMarkMode2) {
    settings.mark_mode = 2;
    con_set_color(12);
    con_locate(1, 3);
    con_put_text("ab\tc");  // not body text: blanks
    EXPECT_EQ(row(3), "ab      c");

    screen_state.body_text = true;
    con_clear_screen();
    con_locate(1, 3);
    con_put_text("ab\tc");
    EXPECT_EQ(con.cell(3, 3).code, 0x1C);
    for (int col = 4; col <= 8; ++col) EXPECT_EQ(con.cell(col, 3).code, '.');
    EXPECT_EQ(con.attr_at(3, 3), settings.color_table[30]);
    EXPECT_EQ(con.attr_at(8, 3), settings.color_table[30]);
    EXPECT_EQ(con.attr_at(9, 3), settings.color_table[12]);  // back to the text's colour
    EXPECT_EQ(con_attr(), settings.color_table[12]);

    settings.mark_mode = 1;  // line-end marks only
    con_clear_screen();
    con_locate(1, 3);
    con_put_text("ab\tc");
    EXPECT_EQ(row(3), "ab      c");
}

TEST_F(ConsoleTest, LineEndWithMarkEndsWithTheMarkAndBlanks) {
    settings.mark_mode = 1;
    screen_state.body_text = true;
    con_set_color(12);
    con_locate(1, 3);
    con.grid().fill(2, 0, 79, 0x0F);  // old contents of the row
    con_put_text("ab\n");
    EXPECT_EQ(con.cell(3, 3).code, 0x1F);
    EXPECT_EQ(con.attr_at(3, 3), settings.color_table[31]);
    EXPECT_EQ(con.attr_at(4, 3), settings.color_table[12]);
    EXPECT_EQ(con.attr_at(80, 3), settings.color_table[12]);
    EXPECT_EQ(con_col(), 81);
}

TEST_F(ConsoleTest, LineEndWithoutMarkWritesAtLeastOneBlank) {
    settings.mark_mode = 0;
    screen_state.body_text = true;
    con_locate(1, 3);
    con_put_text("ab\ncd");
    EXPECT_EQ(con.cell(3, 3).code, ' ');
    EXPECT_EQ(con_col(), 83);  // blanks through 80, then "cd" beyond the row
    con_locate(81, 3);
    con_put_text("\n");
    EXPECT_EQ(con_col(), 82);  // even at column 81
    EXPECT_EQ(row(3), "ab");
}

TEST_F(ConsoleTest, MachineType3ConvertsTheWholeText) {
    settings.machine_type = 3;
    settings.mark_mode = 2;
    screen_state.body_text = true;
    con_locate(1, 3);
    con_put_text((sj("あ") + "\tx\nnot shown").c_str());
    EXPECT_EQ(con.cell(1, 3).half, CellHalf::left);
    EXPECT_EQ(con.cell(3, 3).code, 0xA5);  // tab mark: first cell
    EXPECT_EQ(con.cell(8, 3).code, '.');
    EXPECT_EQ(con.cell(9, 3).code, 'x');
    EXPECT_EQ(con.cell(10, 3).code, 0x1F);  // line-end mark after the buffer
    EXPECT_EQ(con_col(), 11);
    EXPECT_EQ(row(3).find("not"), std::string::npos);

    // Outside body text neither mark appears.
    screen_state.body_text = false;
    con_clear_screen();
    con_locate(1, 3);
    con_put_text("\tx\n");
    EXPECT_EQ(row(3), "        x");
    EXPECT_EQ(con_col(), 10);
}

TEST_F(ConsoleTest, WritingOverHalfACharacterClearsBoth) {
    con_locate(1, 3);
    con_put_text(sj("漢字").c_str());
    con_locate(2, 3);
    con_put_char('x');
    EXPECT_EQ(row(3), " x字");
    con_locate(3, 3);
    con_put_text(sj("あ").c_str());  // over the left half of 字
    EXPECT_EQ(row(3), " xあ");
    // A double-byte character that would straddle column 80 leaves a blank.
    con_locate(80, 3);
    con_put_text(sj("あ").c_str());
    EXPECT_EQ(con.cell(80, 3).code, ' ');
}

TEST_F(ConsoleTest, MessageShowsOnceUntilCleared) {
    con_message(sj("最初").c_str());
    EXPECT_EQ(screen_state.message_shown, 1);
    EXPECT_EQ(message_row(), "最初");
    EXPECT_EQ(con.attr_at(1, 24), static_cast<uint8_t>(settings.color_table[38] + 8));
    EXPECT_EQ(con.attr_at(80, 24), static_cast<uint8_t>(settings.color_table[38] + 8));
    EXPECT_EQ(con_attr(), settings.color_table[6]);

    con_message(sj("二番目").c_str());        // dropped
    con_message_wait(sj("待つ").c_str());     // dropped, and does not wait
    con_error_wait(sj("エラー").c_str());    // dropped, but the error is noted
    EXPECT_EQ(message_row(), "最初");
    EXPECT_TRUE(screen_state.error_flag);
    EXPECT_TRUE(con.script_done());

    con_prompt("> ");  // a prompt clears the state
    EXPECT_EQ(screen_state.message_shown, 0);
}

TEST_F(ConsoleTest, WaitingMessageWaitsForOneKeyAndKeepsItsSuffix) {
    con.key(TermKey::f1);  // a PF key: both of its bytes are taken
    con.text("z");
    const std::string long_text(100, 'M');
    con_message_wait(long_text.c_str());
    EXPECT_EQ(screen_state.message_shown, 0);
    const std::string shown = message_row();
    const size_t room = 80 - std::strlen(sj(" : 何かｷｰを押してください。").c_str());
    EXPECT_EQ(shown.substr(0, room + 1), std::string(room, 'M') + " ");
    EXPECT_NE(shown.find("何かｷｰを押してください。"), std::string::npos) << shown;
    EXPECT_EQ(con_read_command_key(0), 'z');
}

TEST_F(ConsoleTest, LongMessageIsCutWithoutSplittingACharacter) {
    const std::string text = std::string(79, 'x') + sj("あ");  // 81 bytes
    con_message(text.c_str());
    EXPECT_EQ(message_row(), std::string(79, 'x'));
}

TEST_F(ConsoleTest, BatchMessagesGoToStandardOutput) {
    con_restore(0);  // batch runs never set the screen up
    screen_state.message_shown = 2;
    con_message(sj("処理中").c_str());
    con_error_wait(sj("失敗").c_str());
    EXPECT_EQ(con.stdout_text(), "処理中\n失敗\n");
    EXPECT_EQ(screen_state.message_shown, 2);
    EXPECT_TRUE(screen_state.error_flag);
    ASSERT_EQ(con_setup(2), 1);
}

TEST_F(ConsoleTest, YesNoAnswers) {
    struct Case {
        const char* keys;
        int16_t yes_no_default;
        int answer;
    };
    const Case cases[] = {
        {"y", 0, 1},  {"Y", 0, 1},  {"n", 1, 0},  {"N", 1, 0},
        {"\x1b", 1, 0}, {"\r", 1, 1}, {"\r", 0, 0}, {"xq1y", 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        settings.yes_no_default = c.yes_no_default;
        con.text(c.keys);
        EXPECT_EQ(con_ask_yes_no(sj("消しますか").c_str()), c.answer);
        EXPECT_TRUE(con.script_done());
        EXPECT_EQ(message_row(), "消しますか(Y/N)");
        EXPECT_FALSE(con.cursor_shown());
    }
    // A PF key's two bytes are skipped.
    con.key(TermKey::f2);
    con.text("n");
    EXPECT_EQ(con_ask_yes_no("Q"), 0);
    EXPECT_EQ(con.attr_at(1, 24), settings.color_table[37]);
}

TEST_F(ConsoleTest, GaugeFillsInProportion) {
    con_gauge_open(sj("読み込み").c_str(), true);
    EXPECT_EQ(row(6).substr(13), "0%   10   20   30   40   50   60   70   80   90  100%");
    EXPECT_NE(row(9).find("ESCｷｰで中断"), std::string::npos);
    auto bar_cells = [&] {
        int n = 0;
        for (int col = 15; col <= 64; ++col) n += con.attr_at(col, 7) == settings.color_table[34];
        return n;
    };
    struct Case {
        long done, total;
        int cells;
    };
    const Case cases[] = {
        {0, 5, 0}, {5, 0, 0}, {7, 5, 50}, {1, 2, 25}, {5, 5, 50},
        {2000000000L, 4000000000L, 25},  // would overflow 32-bit arithmetic
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.done);
        con_gauge_update(0, 0);
        con_gauge_update(c.done, c.total);
        EXPECT_EQ(bar_cells(), c.cells);
        EXPECT_EQ(row(7).substr(13), "|----+----+----+----+----+----+----+----+----+----|");
    }
}

TEST_F(ConsoleTest, WindowFrameAndTexts) {
    con_draw_window(10, 4, 2, 20, "TITLE", "FOOT");
    const uint8_t frame = settings.color_table[33];
    const uint8_t normal = settings.color_table[6];
    // Top row: 22 frame cells from column 10, the title from column 11.
    EXPECT_EQ(con.attr_at(10, 4), frame);
    EXPECT_EQ(con.attr_at(31, 4), frame);
    EXPECT_EQ(con.attr_at(9, 4), normal);
    EXPECT_EQ(con.attr_at(32, 4), normal);
    EXPECT_EQ(row(4).substr(10, 5), "TITLE");
    // Inner rows: frame cells at 10 and 31, normal cells between.
    EXPECT_EQ(con.attr_at(10, 5), frame);
    EXPECT_EQ(con.attr_at(11, 5), normal);
    EXPECT_EQ(con.attr_at(30, 6), normal);
    EXPECT_EQ(con.attr_at(31, 6), frame);
    // Bottom row: the footer at col + width - length - 4 = 22.
    EXPECT_EQ(row(7).substr(21, 4), "FOOT");
    EXPECT_EQ(con.attr_at(22, 7), frame);
    EXPECT_EQ(con_attr(), normal);
}

TEST_F(ConsoleTest, LineModesToggleAndRestore) {
    EXPECT_EQ(con_screen_lines(), 25);
    con_lines_toggle();
    EXPECT_EQ(screen_state.screen_lines, 20);
    EXPECT_EQ(con_screen_lines(), 20);
    con_lines_toggle();
    EXPECT_EQ(screen_state.screen_lines, 25);

    con_lines_restore(20);
    EXPECT_EQ(con_screen_lines(), 20);
    con_lines_restore(25);
    EXPECT_EQ(con_screen_lines(), 25);
    con_lines_restore(0);  // the full mode, whatever was in force
    EXPECT_EQ(con_screen_lines(), 25);

    // A tall terminal: the full mode uses every row but the label line.
    con.resize(40);
    con.text("a");
    EXPECT_EQ(con_read_command_key(0), 'a');
    EXPECT_EQ(screen_state.screen_lines, 39);
    con_lines_toggle();
    EXPECT_EQ(screen_state.screen_lines, 20);
}

TEST_F(ConsoleTest, ConsoleEscapesActOnTheScreen) {
    con_locate(1, 24);
    con_put_text("old message");
    con_clear_message_line();
    EXPECT_EQ(message_row(), "");
    EXPECT_EQ(con.cursor_row(), 24);

    con_goto(5, 10);
    EXPECT_EQ(con.cursor_col(), 5);
    EXPECT_EQ(con.cursor_row(), 10);
    con_write("\x1b[31mRED\x1b[0m");
    EXPECT_EQ(row(10), "    RED");
    EXPECT_EQ(con.attr_at(5, 10), 0x02);  // red in FM order
    EXPECT_EQ(con.raw_output(), "");      // nothing passed through
}

TEST_F(ConsoleTest, EraseToEndBlanksTheMessageLine) {
    con_locate(1, 24);
    con_put_text("prompt: some text");
    con_erase_to_end(9);
    EXPECT_EQ(message_row(), "prompt:");
    EXPECT_EQ(con.cursor_col(), 9);
}

// Before the set-up the driver's errors stand where they stand on the
// screens: column 10 of rows 5 and 6, in red, on the plain terminal.
TEST_F(ConsoleTest, StartUpErrorsStandAtColumnTenOfRowsFiveAndSix) {
    con_restore(0);
    con.clear_output();
    con_plain_error(sj("ROVA.CFGﾌｧｲﾙが見つかりません。").c_str(), sj("何かｷｰを押してください。").c_str());
    EXPECT_EQ(con.stdout_text(), "\x1b[5;10H\x1b[2K\x1b[0;31mROVA.CFGﾌｧｲﾙが見つかりません。\x1b[0m"
                                 "\x1b[6;10H\x1b[2K\x1b[0;31m何かｷｰを押してください。\x1b[0m\x1b[7;1H");
    // A hint on a line of its own keeps its row; the request goes below.
    con.clear_output();
    con_plain_error(sj("見つかりません。\nrova --write-config").c_str(), sj("何か").c_str());
    EXPECT_EQ(con.stdout_text(), "\x1b[5;10H\x1b[2K\x1b[0;31m見つかりません。\x1b[0m"
                                 "\x1b[6;10H\x1b[2K\x1b[0;31mrova --write-config\x1b[0m"
                                 "\x1b[7;10H\x1b[2K\x1b[0;31m何か\x1b[0m\x1b[8;1H");
    ASSERT_EQ(con_setup(2), 1);
}

TEST_F(ConsoleTest, SetupWritesStartAndEndStringsRaw) {
    con_restore(0);
    std::strcpy(settings.console_start_string, "\x1b[>1h");
    std::strcpy(settings.console_end_string, "\x1b[>1l");
    con.clear_output();
    ASSERT_EQ(con_setup(2), 1);
    EXPECT_EQ(con.raw_output(), "\x1b[>1h");
    EXPECT_TRUE(con.active());
    // Lower layers' messages reach the message line.
    ui_message(sj("下から").c_str());
    EXPECT_EQ(message_row(), "下から");
    con_restore(0);
    EXPECT_EQ(con.raw_output(), "\x1b[>1h\x1b[>1l");
    EXPECT_FALSE(con.active());
    ASSERT_EQ(con_setup(2), 1);
}

TEST_F(ConsoleTest, ChildProgramGetsTheTerminalAndGivesItBack) {
    screen_state.start_lines = 25;
    con_lines_toggle();  // the screens run in 20 lines
    con_locate(1, 3);
    con_put_text("screen");
    EXPECT_EQ(con_run_child("exit 3"), 3);
    EXPECT_TRUE(con.active());
    EXPECT_EQ(screen_state.screen_lines, 20);  // the screen's line mode again
    EXPECT_EQ(row(3), "");                     // cleared for the redraw
    EXPECT_EQ(con_run_child("true"), 0);
}

TEST_F(ConsoleTest, ResizeRedrawsTheScreen) {
    static int redraws = 0;
    redraws = 0;
    screen_hooks.redraw = [] { ++redraws; };
    con.resize(30);
    con.text("q");
    EXPECT_EQ(con_read_command_key(1), 'q');
    EXPECT_EQ(redraws, 1);
    EXPECT_EQ(screen_state.screen_lines, 29);
}

}  // namespace
}  // namespace rova
