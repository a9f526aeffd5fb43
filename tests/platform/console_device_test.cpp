// The console device below the console layer: the cell grid, the console
// escape interpreter, the key decoder of terminal bytes, keyboard entries
// from terminal keys, and the headless script.
#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/console/cell_grid.h"
#include "platform/console/fmr_keys.h"
#include "platform/console/headless_console.h"
#include "platform/console/key_decoder.h"
#include "platform/encoding.h"

namespace rova {
namespace {

std::string sj(const std::string& utf8) { return utf8_to_sjis(utf8); }

void put_sjis(CellGrid& g, int col, int row, const std::string& text) {
    for (size_t i = 0; i < text.size(); ++i) {
        auto c = static_cast<uint8_t>(text[i]);
        if (c >= 0x81 && i + 1 < text.size()) {
            g.put_pair(col, row, c, static_cast<uint8_t>(text[i + 1]), 0x07);
            ++i;
            col += 2;
        } else {
            g.put_byte(col++, row, c, 0x07);
        }
    }
}

TEST(CellGrid, NeverHoldsHalfACharacter) {
    CellGrid g(3);
    put_sjis(g, 0, 0, sj("あいう"));
    g.put_byte(1, 0, 'x', 0x07);  // right half of あ
    EXPECT_EQ(g.row_text(0).substr(0, 8), " xいう");
    g.put_pair(3, 0, 0x82, 0xA0, 0x07);  // over い's right half and う's left half
    EXPECT_EQ(g.row_text(0).substr(0, 7), " x あ ");
    EXPECT_EQ(g.at(2, 0).half, CellHalf::single);
    EXPECT_EQ(g.at(5, 0).half, CellHalf::single);

    g.put_pair(79, 1, 0x82, 0xA0, 0x07);  // no room for the right half
    EXPECT_EQ(g.at(79, 1).code, ' ');
    g.fill(0, 4, 4, 0x07);  // a fill that cuts a character
    EXPECT_EQ(g.at(3, 0).code, ' ');
}

TEST(CellGrid, ScrollMovesRowsAndCutsCharactersAtTheSides) {
    CellGrid g(4);
    put_sjis(g, 0, 0, "top");
    put_sjis(g, 9, 1, sj("漢字"));  // 漢 at 9-10, 字 at 11-12
    g.scroll(true, 0, 0, 79, 2, 0x07);
    EXPECT_EQ(g.row_text(0).substr(9, 6), "漢字");
    EXPECT_EQ(g.row_text(2), std::string(80, ' '));
    g.scroll(false, 10, 0, 79, 1, 0x07);  // the rectangle starts in 漢's right half
    EXPECT_EQ(g.at(9, 0).code, ' ');
    EXPECT_EQ(g.at(9, 0).half, CellHalf::single);
    EXPECT_EQ(g.at(11, 1).half, CellHalf::left);
}

TEST(CellGrid, GlyphsOfMarksAndAttributes) {
    CellGrid g(1);
    g.put_byte(0, 0, 0x1F, 0x05);
    g.put_byte(1, 0, 0x1C, 0x0F);
    EXPECT_EQ(g.row_text(0).substr(0, 6), "\xEF\xBF\xAC\xEF\xBF\xAB");
    EXPECT_EQ(g.row_attrs(0).substr(0, 8), "05 0F 07");
}

TEST(CellGrid, NarrowBoxPiecesAreContinuedByTheirLine) {
    struct Case {
        const char* utf8;
        const char* pad;
    };
    const Case cases[] = {
        {"─", "─"}, {"┌", "─"}, {"┬", "─"}, {"├", "─"}, {"┼", "─"}, {"└", "─"}, {"┴", "─"}, {"┠", "─"},
        {"━", "━"}, {"┏", "━"}, {"┣", "━"}, {"┿", "━"}, {"―", "―"},
        {"│", " "}, {"┐", " "}, {"┘", " "}, {"┤", " "}, {"┃", " "}, {"○", " "}, {"→", " "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.utf8);
        const std::string s = sj(c.utf8);
        ASSERT_EQ(s.size(), 2u);
        const CellText t = sjis_pair_text(static_cast<uint8_t>(s[0]), static_cast<uint8_t>(s[1]));
        ASSERT_TRUE(t.ambiguous);
        EXPECT_STREQ(narrow_ambiguous_pad(t), c.pad);
    }
    EXPECT_STREQ(narrow_ambiguous_pad(sjis_pair_text(0x82, 0xA0)), " ");  // あ is no box piece
}

class DeviceTest : public ::testing::Test {
protected:
    void SetUp() override { dev.start(); }
    void write(const std::string& s) { dev.write_console(s); }
    HeadlessConsole dev{26};
};

TEST_F(DeviceTest, EscapeSequencesAreInterpreted) {
    write("\x1b[3;5HAB");
    EXPECT_EQ(dev.row_text(3), "    AB");
    EXPECT_EQ(dev.cursor_col(), 7);
    write("\x1b[3;1H\x1b[K");
    EXPECT_EQ(dev.row_text(3), "");
    write("\x1b[2;1Hxyz\x1b[2;2H\x1b[2K");
    EXPECT_EQ(dev.row_text(2), "");
    write("\x1b[4;1H\x1b[7;32mG\x1b[0mN");
    EXPECT_EQ(dev.attr_at(1, 4), 0x0C);  // green, reverse
    EXPECT_EQ(dev.attr_at(2, 4), 0x07);
    write("\x1b[99;99H");
    EXPECT_EQ(dev.cursor_row(), 25);
    EXPECT_EQ(dev.cursor_col(), 80);
    write("\x1b[5;1H" + sj("日本") + "\x1b(B\x1b[?1049h!");  // foreign sequences dropped
    EXPECT_EQ(dev.row_text(5), "日本!");
    EXPECT_EQ(dev.raw_output(), "");
}

TEST_F(DeviceTest, LineModesAndWrap) {
    EXPECT_EQ(dev.text_lines(), 25);
    write("\x1b[=3l");
    EXPECT_EQ(dev.text_lines(), 20);
    EXPECT_EQ(dev.grid().rows(), 21);  // and the label line
    write("\x1b[=2l");
    EXPECT_EQ(dev.text_lines(), 25);

    write("\x1b[=7l\x1b[1;79Habcd");  // no wrap: the last column is written over
    EXPECT_EQ(dev.row_text(1).substr(78), "ad");
    EXPECT_EQ(dev.row_text(2), "");
    write("\x1b[=7h\x1b[1;80Hxy");
    EXPECT_EQ(dev.row_text(2), "y");
}

TEST_F(DeviceTest, ShortAndTallTerminals) {
    HeadlessConsole small(10);
    EXPECT_TRUE(small.too_small());
    EXPECT_EQ(small.text_lines(), kMinTextLines);  // the screens keep a sane geometry
    HeadlessConsole tall(60);
    EXPECT_EQ(tall.text_lines(), 59);
    tall.write_console("\x1b[=3l");
    EXPECT_EQ(tall.text_lines(), 20);
    HeadlessConsole twenty(21);
    EXPECT_EQ(twenty.text_lines(), 20);
}

TEST(Device, BeforeSetUpTextGoesToStandardOutputAsUtf8) {
    HeadlessConsole dev(26);
    dev.write_console("\x1b[10;5H\x1b[31m" + sj("ﾌｧｲﾙがありません") + "\x1b[0m\x1b[=3l\n");
    EXPECT_EQ(dev.stdout_text(), "\x1b[31mﾌｧｲﾙがありません\x1b[0m\n");
    EXPECT_EQ(dev.text_lines(), 20);  // the mode switch still counts
    // A double-byte character split between two writes.
    std::string a = sj("あ");
    dev.write_console(a.substr(0, 1));
    dev.write_console(a.substr(1));
    EXPECT_EQ(dev.stdout_text().substr(dev.stdout_text().size() - 3), "あ");
}

TEST(FmrKeys, TerminalKeysBecomeKeyboardEntries) {
    KeyDefinitions defs{24, true};
    std::vector<FmrKey> out;
    fmr_keys_from_event({TermKey::f12, kModShift, ""}, defs, &out);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].c, 0xFF);
    EXPECT_EQ(out[1].c, '<');
    EXPECT_EQ(out[1].shift, kShiftBit);

    out.clear();
    fmr_keys_from_event({TermKey::f1, kModAlt, ""}, KeyDefinitions{10, true}, &out);
    EXPECT_TRUE(out.empty());  // PF13 is not redefined with ten slots

    out.clear();
    fmr_keys_from_event({TermKey::del, 0, ""}, KeyDefinitions{24, false}, &out);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].c, 0x7F);

    out.clear();
    fmr_keys_from_event({TermKey::character, 0, "aあ\xF0\x9F\x98\x80ｶ"}, defs, &out);
    ASSERT_EQ(out.size(), 3u);  // the emoji has no Shift-JIS form: dropped
    EXPECT_EQ(out[0].c, 'a');
    EXPECT_TRUE(out[1].pair);
    EXPECT_EQ(out[1].c, 0x82);
    EXPECT_EQ(out[1].c2, 0xA0);
    EXPECT_EQ(out[2].c, 0xB6);
}

// Keys as "key/mods/text" words, for comparing what a decoder made.
std::string keys_of(const std::vector<TermKeyEvent>& events) {
    std::string out;
    for (const TermKeyEvent& ev : events)
        out += std::to_string(static_cast<int>(ev.key)) + "/" + std::to_string(ev.mods) + "/" + ev.text + " ";
    return out;
}

std::string decode_in_pieces(const std::string& bytes, size_t piece) {
    KeyDecoder d;
    d.add_sequence("\x1b[[A", TermKey::f1, 0);  // the Linux console's F1
    std::vector<TermKeyEvent> out;
    for (size_t i = 0; i < bytes.size(); i += piece) d.feed(bytes.substr(i, piece), &out);
    d.expire(&out);
    EXPECT_FALSE(d.holding());
    return keys_of(out);
}

TEST(KeyDecoder, BytesSplitAnywhereGiveTheSameKeys) {
    const std::string stream = "\x1b[1;2Aa\x1bq\x1b[[A\x1b[15;5~" + std::string("あ") +
                               "\x1bOP\x1b[97;2u\x1b[?1;2c\x1b[1;2\rx\x1b\x1b[B\x1b[" +
                               std::string(80, '1') + "~y\xe3\x81\x82\x1b";
    const std::string whole = decode_in_pieces(stream, stream.size());
    for (size_t piece : {1u, 2u, 3u, 5u, 7u}) EXPECT_EQ(decode_in_pieces(stream, piece), whole) << piece;
    // up+shift, a, Alt+q, F1, Ctrl+F5, あ, F1, A, Enter (the broken sequence
    // is dropped), x, Alt+down, y, あ, Esc.
    EXPECT_EQ(std::count(whole.begin(), whole.end(), ' '), 14) << whole;
}

TEST(KeyDecoder, TerminfoSequencesComeFirst) {
    KeyDecoder d;
    std::vector<TermKeyEvent> out;
    d.feed("\x1b[25~\x1b[[A", &out);  // the grammar knows neither: ESC [ [ is its whole sequence
    d.expire(&out);
    EXPECT_EQ(keys_of(out), keys_of({{TermKey::character, 0, "A"}}));
    out.clear();
    d.add_sequence("\x1b[25~", TermKey::f1, kModShift);
    d.add_sequence("\x1b[[A", TermKey::f1, 0);
    d.feed("\x1b[25~\x1b[[A", &out);
    EXPECT_EQ(keys_of(out), keys_of({{TermKey::f1, kModShift, ""}, {TermKey::f1, 0, ""}}));
}

TEST(KeyDecoder, WhatMayGrowWaitsThenExpires) {
    struct Case {
        const char* bytes;
        int wait_ms;
        std::vector<TermKeyEvent> after_the_wait;
    };
    const Case cases[] = {
        {"\x1b", 100, {{TermKey::esc, 0, ""}}},
        {"\x1b[", 100, {{TermKey::character, kModAlt, "["}}},
        {"\x1bO", 100, {{TermKey::character, kModAlt, "O"}}},
        {"\x1b\x1b", 100, {{TermKey::esc, 0, ""}, {TermKey::esc, 0, ""}}},
        {"\x1b[1;", 500, {}},  // a sequence cut short is dropped
        {"\xe3\x81", 500, {}},  // so is half a character
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::string(c.bytes)));
        KeyDecoder d;
        std::vector<TermKeyEvent> out;
        d.feed(c.bytes, &out);
        EXPECT_TRUE(out.empty());
        EXPECT_EQ(d.wait_ms(), c.wait_ms);
        d.expire(&out);
        EXPECT_EQ(keys_of(out), keys_of(c.after_the_wait));
        EXPECT_EQ(d.wait_ms(), 0);
    }
}

TEST(Headless, ScriptIsTypedAsTheProgramWaits) {
    HeadlessConsole dev(26);
    dev.start();
    dev.text("ab");
    EXPECT_TRUE(dev.key_ready());
    dev.flush_input();  // drops what was typed, not what is still to come
    EXPECT_EQ(dev.read_byte(), 'b');
    dev.idle(2500);
    dev.text("c");
    EXPECT_FALSE(dev.wait_key(1000));
    EXPECT_EQ(dev.now_ms(), 1000);
    EXPECT_TRUE(dev.wait_key(-1));
    EXPECT_EQ(dev.now_ms(), 2500);
    EXPECT_EQ(dev.read_byte(), 'c');
    EXPECT_THROW(dev.read_byte(), std::runtime_error);
    dev.set_idle_limit(5000);
    EXPECT_THROW(
        {
            for (int i = 0; i < 10; ++i) dev.wait_key(1000);
        },
        std::runtime_error);
}

}  // namespace
}  // namespace rova
