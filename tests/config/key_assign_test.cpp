// The "キ" block: positions, key items and labels.
#include "config/key_assign.h"

#include "config_test_util.h"

namespace rova::testing {
namespace {

using KeyAssign = ConfigTest;

TEST(KeyPositions, CommandOfEachPosition) {
    struct Case {
        int position;
        uint8_t code;
    } cases[] = {
        {0, 0x81},  {9, 0x8A},  {10, 0xA1}, {19, 0xAA}, {20, 0xC1}, {29, 0xCA}, {30, 0xF5},
        {39, 0xFE}, {40, 0x90}, {43, 0x93}, {44, 0xFF}, {45, 0x0D}, {46, 0x1B}, {47, 0x01},
        {48, 0x02}, {49, 0x21}, {63, 0x2F}, {64, 0x03}, {67, 0x06}, {68, 0x00}, {-1, 0x00},
    };
    for (const Case& c : cases) EXPECT_EQ(key_position_command(c.position), c.code) << c.position;
}

TEST_F(KeyAssign, ItemsBindKeys) {
    struct Case {
        const char* value;
        uint8_t key;
    } cases[] = {
        {"81", 0x81},
        {"a1", 0xA1},
        {"8", 0x08},
        {"' ", 0x20},    // a quote and the character itself
        {"'q", 'q'},
        {"^M", 0x0D},    // control key
        {"^@", 0x00},
        {"9fz", 0x9F},   // characters after the second are ignored
        {"zz", 0x00},    // not hexadecimal: counts as 0
        {"^a", 0x0A},    // 'a' is not a control key character: read as hex 0, A
    };
    for (const Case& c : cases) {
        key_block_begin();
        key_block_line(5, c.value);  // ASCII
        EXPECT_EQ(lookup_command(c.key), 0x86) << c.value;
        int bound = 0;
        for (uint8_t v : settings.key_command_map) bound += v != 0;
        EXPECT_EQ(bound, 1) << c.value;
    }
}

TEST_F(KeyAssign, ListsLabelsAndEmptyItems) {
    key_block_begin();
    key_block_line(0, sj("81,a1:ｼｭｳﾘｮｳ").c_str());
    EXPECT_EQ(lookup_command(0x81), 0x81);
    EXPECT_EQ(lookup_command(0xA1), 0x81);
    EXPECT_EQ(u8(settings.key_labels[0].primary), "ｼｭｳﾘｮ");  // 5 bytes
    EXPECT_STREQ(settings.key_labels[0].alternate, "");      // no '/': the built-in one stays

    // Four characters, '/', three characters.
    key_block_line(9, sj("8a:ｺﾒﾝﾄ/ﾉｰﾏ").c_str());
    EXPECT_EQ(u8(settings.key_labels[9].primary), "ｺﾒﾝﾄ ");
    EXPECT_EQ(u8(settings.key_labels[9].alternate), "ﾉｰﾏ  ");

    // A ':' in an item that is not the last is no label separator; empty
    // items bind nothing (not even key 0).
    key_block_line(20, sj("c1:x,,c2,").c_str());
    EXPECT_EQ(lookup_command(0xC1), 0xC1);
    EXPECT_EQ(lookup_command(0xC2), 0xC1);
    EXPECT_EQ(lookup_command(0x00), 0x00);
    EXPECT_STREQ(settings.key_labels[20].primary, "");

    // Labels never split a double-byte character.
    key_block_line(3, sj("84:ヘルプ").c_str());
    EXPECT_EQ(u8(settings.key_labels[3].primary), "ヘル ");

    // A key named on several lines keeps the last command.
    key_block_line(4, sj("81").c_str());
    EXPECT_EQ(lookup_command(0x81), 0x85);
}

TEST_F(KeyAssign, BlockReplacesTheWholeMap) {
    ASSERT_EQ(lookup_command(0x0D), 0x0D);
    ASSERT_EQ(load("キ\n"
                   "; PF1\n"
                   "1=81:ｵﾜﾘ\n"
                   "\n"),
              kConfigRead);
    EXPECT_EQ(lookup_command(0x81), 0x81);
    EXPECT_EQ(u8(settings.key_labels[0].primary), "ｵﾜﾘ  ");
    int bound = 0;
    for (uint8_t v : settings.key_command_map) bound += v != 0;
    EXPECT_EQ(bound, 1);  // Return and ESC do nothing until bound again
    EXPECT_EQ(lookup_command(0x1B), 0);

    // Positions count lines, whatever the label before '='; 45 and 46 bring
    // Return and ESC back.
    std::string body = "キ\n";
    for (int i = 0; i < 45; ++i) body += "0=\n";
    body += "0=0d:Ret\n0=1b\n";
    for (int i = 47; i < 70; ++i) body += "0=" + std::to_string(i) + "\n";
    ASSERT_EQ(load(body), kConfigRead);
    EXPECT_EQ(lookup_command(0x0D), 0x0D);
    EXPECT_EQ(lookup_command(0x1B), 0x1B);
    EXPECT_EQ(lookup_command(0x47), 0x01);  // position 47
    EXPECT_EQ(lookup_command(0x67), 0x06);  // position 67, the last
    EXPECT_EQ(lookup_command(0x68), 0x00);  // line 68 is past the block
}

}  // namespace
}  // namespace rova::testing
