// The folding table: class members, the FM-R forms, codes outside the table,
// and the table's memory.
#include <gtest/gtest.h>

#include <string>

#include "match/fold.h"
#include "match/fold_classes.h"
#include "match/pattern.h"
#include "platform/encoding.h"
#include "platform/heap.h"
#include "platform/hooks.h"
#include "platform/sjis.h"

namespace rova {
namespace {

// The code of the first character of a Shift-JIS text.
uint16_t code_of(const std::string& sjis) {
    auto b = static_cast<uint8_t>(sjis[0]);
    if (sjis_is_lead(b) && sjis.size() > 1) return sjis_to_jis(b, static_cast<uint8_t>(sjis[1]));
    return b;
}

uint16_t code_of_utf8(const char* utf8) { return code_of(utf8_to_sjis(utf8)); }

int utf8_chars(const char* s) {
    int n = 0;
    for (; *s; ++s) n += (static_cast<uint8_t>(*s) & 0xC0) != 0x80;
    return n;
}

class FoldTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(build_fold_table()); }
};

// One member of every class (the one least like its representative), typed
// here independently of the class list.
TEST_F(FoldTest, OneMemberOfEveryClassFoldsToItsRepresentative) {
    const char* pairs[][2] = {
        {" ", "　"},  {"､", "，"},  {"。", "．"}, {"‥", "・"},  {":", "："},  {";", "；"},  {"?", "？"},
        {"!", "！"},  {"ﾟ", "゜"},  {"^", "＾"},  {"_", "＿"},  {"ヾ", "ヽ"}, {"ゞ", "ゝ"}, {"÷", "／"},
        {"~", "～"},  {"∥", "｜"},  {"`", "’"},  {"ﾞ", "”"},  {"≪", "（"},  {"】", "）"},  {"+", "＋"},
        {"‐", "－"},  {"=", "＝"},  {"\\", "￥"}, {"$", "＄"},  {"%", "％"},  {"#", "＃"},  {"&", "＆"},
        {"×", "＊"},  {"@", "＠"},  {"0", "０"},  {"1", "１"},  {"2", "２"},  {"3", "３"},  {"4", "４"},
        {"5", "５"},  {"6", "６"},  {"7", "７"},  {"8", "８"},  {"9", "９"},  {"a", "Ａ"},  {"b", "Ｂ"},
        {"c", "Ｃ"},  {"d", "Ｄ"},  {"e", "Ｅ"},  {"f", "Ｆ"},  {"g", "Ｇ"},  {"h", "Ｈ"},  {"i", "Ｉ"},
        {"j", "Ｊ"},  {"k", "Ｋ"},  {"l", "Ｌ"},  {"m", "Ｍ"},  {"n", "Ｎ"},  {"o", "Ｏ"},  {"p", "Ｐ"},
        {"q", "Ｑ"},  {"r", "Ｒ"},  {"s", "Ｓ"},  {"t", "Ｔ"},  {"u", "Ｕ"},  {"v", "Ｖ"},  {"w", "Ｗ"},
        {"x", "Ｘ"},  {"y", "Ｙ"},  {"z", "Ｚ"},  {"ぁ", "ア"}, {"ゐ", "イ"}, {"ぅ", "ウ"}, {"ゑ", "エ"},
        {"ぉ", "オ"}, {"が", "カ"}, {"ぎ", "キ"}, {"ぐ", "ク"}, {"げ", "ケ"}, {"ご", "コ"}, {"ざ", "サ"},
        {"じ", "シ"}, {"ず", "ス"}, {"ぜ", "セ"}, {"ぞ", "ソ"}, {"だ", "タ"}, {"ぢ", "チ"}, {"っ", "ツ"},
        {"で", "テ"}, {"ど", "ト"}, {"ﾅ", "ナ"},  {"に", "ニ"}, {"ﾇ", "ヌ"},  {"ね", "ネ"}, {"ﾉ", "ノ"},
        {"ぱ", "ハ"}, {"び", "ヒ"}, {"ぷ", "フ"}, {"べ", "ヘ"}, {"ぽ", "ホ"}, {"ま", "マ"}, {"ﾐ", "ミ"},
        {"む", "ム"}, {"〆", "メ"}, {"も", "モ"}, {"ゃ", "ヤ"}, {"ｭ", "ユ"},  {"ょ", "ヨ"}, {"ら", "ラ"},
        {"ﾘ", "リ"},  {"る", "ル"}, {"れ", "レ"}, {"ﾛ", "ロ"},  {"ゎ", "ワ"}, {"を", "ヲ"}, {"ん", "ン"},
    };
    ASSERT_EQ(std::size(pairs), static_cast<std::size_t>(fold_class_count()));
    for (auto& p : pairs) {
        uint16_t rep = code_of_utf8(p[1]);
        EXPECT_EQ(fold_code(code_of_utf8(p[0])), rep) << p[0] << " -> " << p[1];
        EXPECT_EQ(fold_code(rep), rep) << p[1] << " stays itself";
    }
}

// Every character of every class survives the conversion to Shift-JIS and
// folds to its own class's representative: nothing is lost, and no class
// takes a member of another.
TEST_F(FoldTest, EveryClassIsWholeAndDisjoint) {
    for (int i = 0; i < fold_class_count(); ++i) {
        const FoldClass& c = fold_class(i);
        int fmr = 0;
        while (fmr < 6 && c.fmr_forms[fmr]) ++fmr;
        std::string sjis = fold_class_sjis(i);
        int count = 0;
        uint16_t rep = 0;
        for (std::size_t k = 0; k < sjis.size(); ++count) {
            auto b = static_cast<uint8_t>(sjis[k]);
            uint16_t code = b;
            if (sjis_is_lead(b)) {
                code = sjis_to_jis(b, static_cast<uint8_t>(sjis[k + 1]));
                k += 2;
            } else {
                k += 1;
            }
            if (count == 0) rep = code;
            EXPECT_EQ(fold_code(code), rep) << "class " << c.chars << ", character " << count;
        }
        EXPECT_EQ(count, utf8_chars(c.chars) + fmr) << "class " << c.chars;
    }
}

// Each FM-R half-width form stands for a half-width character (the display
// shows it as that character); it folds as that character does.
TEST_F(FoldTest, EveryFmrFormFoldsLikeTheCharacterItStandsFor) {
    int checked = 0;
    for (int trail = 0x40; trail <= 0xFC; ++trail) {
        if (trail == 0x7F) continue;
        const char pair[3] = {'\x85', static_cast<char>(trail), 0};
        std::string shown = utf8_to_sjis(sjis_to_utf8(pair));
        if (shown.empty() || shown == utf8_to_sjis("・")) continue;  // no form there
        uint16_t form = sjis_to_jis(0x85, static_cast<uint8_t>(trail));
        EXPECT_EQ(fold_code(form), fold_code(code_of(shown))) << std::hex << "85" << trail;
        ++checked;
    }
    EXPECT_EQ(checked, 0xFC - 0x40);  // 8540h-85FCh without 857Fh
}

TEST_F(FoldTest, EdgeCases) {
    struct Case {
        std::string text;
        const char* rep;
    } cases[] = {
        {utf8_to_sjis("ガ"), "カ"}, {utf8_to_sjis("が"), "カ"}, {utf8_to_sjis("ｶ"), "カ"},
        {"\x85\xB4", "カ"},         {"\x85\xE1", "カ"},         {"\x85\xE4", "カ"},
        {"A", "Ａ"},                {utf8_to_sjis("ａ"), "Ａ"}, {"1", "１"},
        {"<", "（"},                {utf8_to_sjis("〔"), "（"}, {utf8_to_sjis("｢"), "（"},
        {utf8_to_sjis("》"), "）"}, {">", "）"},                {utf8_to_sjis("ー"), "－"},
        {utf8_to_sjis("ｰ"), "－"},  {"-", "－"},                {"\t", "\t"},
        {utf8_to_sjis("ヴ"), "ヴ"}, {utf8_to_sjis("ヵ"), "ヵ"}, {utf8_to_sjis("ヶ"), "ヶ"},
        {utf8_to_sjis("漢"), "漢"},
    };
    for (auto& c : cases) EXPECT_EQ(fold_code(code_of(c.text)), code_of_utf8(c.rep)) << c.rep;
}

// Codes that no character of the table has fold to themselves and never
// reach past the table, whatever their row and cell.
TEST_F(FoldTest, CodesOutsideTheTableFoldToThemselves) {
    const uint16_t outside[] = {
        0x7F21,  // lead byte F0h
        0x9721,  // lead byte FCh
        0x2100,  // stray byte after a lead byte: cell 00h
        0x21E2,  // cell above 7Fh
        0x0150,  // row below 21h
        0xFFFF,
    };
    for (uint16_t code : outside) {
        EXPECT_EQ(fold_index(code), -1) << std::hex << code;
        EXPECT_EQ(fold_code(code), code) << std::hex << code;
        set_fold(code, 0x2341);
        EXPECT_EQ(fold_code(code), code) << std::hex << code;
    }
    EXPECT_EQ(fold_index(0x2120), 256);
    EXPECT_EQ(fold_index(0x7E7F), kFoldTableSize - 1);
}

TEST(FoldMemoryTest, NoMemoryMeansNoMatchAndOneMessage) {
    release_fold_table();
    pattern_release();
    static std::string seen;
    seen.clear();
    ui_hooks.message = [](const char* t) { seen += t; };
    std::size_t old = heap_limit();
    heap_set_limit(heap_in_use() + 100);
    EXPECT_EQ(pattern_find("abc", "b"), nullptr);
    EXPECT_EQ(pattern_last_status(), PatternStatus::no_memory);
    EXPECT_EQ(pattern_find("abc", "b"), nullptr);
    heap_set_limit(old);
    ui_hooks_reset();
    // メモリ獲得に失敗, once
    EXPECT_EQ(seen, "\x83\x81\x83\x82\x83\x8a\x8a\x6c\x93\xbe\x82\xc9\x8e\xb8\x94\x73");
    const char* text = "abc";
    EXPECT_EQ(pattern_find(text, "B"), text + 1);
}

}  // namespace
}  // namespace rova
