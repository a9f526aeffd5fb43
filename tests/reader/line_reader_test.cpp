// Line pieces, the carried lead byte, line counting and the paging prompt.
#include <cstring>

#include "reader/line_reader.h"
#include "reader_test_util.h"

namespace rova::test {
namespace {

class LineReaderTest : public ReaderTest {
protected:
    // Reads every piece as the reading loop does (counting each one).
    std::vector<std::string> pieces(int check_more = 0) {
        std::vector<std::string> v;
        char buf[kLinePiece + 1];
        while (read_log_line(buf, check_more) != kLineEnd) {
            ++reader.line_count;
            v.push_back(buf);
        }
        return v;
    }
};

TEST_F(LineReaderTest, LongLineComesInPiecesAndCountsOnce) {
    open_log(std::string(200, 'a') + "\r\nshort\r\n");
    auto v = pieces();
    ASSERT_EQ(v.size(), 4u);
    EXPECT_EQ(v[0].size(), 80u);
    EXPECT_EQ(v[1].size(), 80u);
    EXPECT_EQ(v[2].size(), 40u);
    EXPECT_EQ(v[3], "short");
    EXPECT_EQ(reader.line_count, 2);
}

TEST_F(LineReaderTest, DoubleByteCharacterAcrossByte80MovesWhole) {
    // 79 single bytes, then "あ" (82 A0) on bytes 79-80.
    open_log(std::string(79, 'x') + sjis("あいう\n"));
    auto v = pieces();
    ASSERT_EQ(v.size(), 2u);
    EXPECT_EQ(v[0], std::string(79, 'x'));
    EXPECT_EQ(v[1], sjis("あいう"));
    EXPECT_EQ(reader.line_count, 1);
}

TEST_F(LineReaderTest, PairEndingAtByte79StaysWhole) {
    // "ぁ" is 82 9F: its second byte is in the lead-byte range, and it is not
    // the start of a character at byte 79.
    open_log(std::string(78, 'x') + "\x82\x9f" + "tail\n");
    auto v = pieces();
    ASSERT_EQ(v.size(), 2u);
    EXPECT_EQ(v[0], std::string(78, 'x') + "\x82\x9f");
    EXPECT_EQ(v[1], "tail");
    EXPECT_EQ(reader.carry_byte, 0);
}

TEST_F(LineReaderTest, CrNulVanishAndBackspaceIsApplied) {
    open_log(sjis("ab\\0c\\rd\\r\\n12\\b3\\x1a4\\n"));
    auto v = pieces();
    ASSERT_EQ(v.size(), 2u);
    EXPECT_EQ(v[0], "abcd");
    EXPECT_EQ(v[1], "134");
}

TEST_F(LineReaderTest, PagingPromptIsReportedOnlyWhenAsked) {
    struct Case {
        const char* line;
        int result;
    } cases[] = {
        {" \b\n", kLinePaging},
        {" \b\r\n", kLinePaging},   // the CR is gone before the test
        {"next>", kLinePaging},     // at the end of the capture
        {"next>\n", kLinePaging},
        {"next> \n", kLineRead},
        {"  \b\n", kLineRead},
        {"xnext>\n", kLineRead},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        open_log(c.line);
        char buf[kLinePiece + 1];
        EXPECT_EQ(read_log_line(buf, 1), c.result);
        open_log(c.line);
        EXPECT_EQ(read_log_line(buf, 0), kLineRead);
    }
}

// A capture with the bytes that matter: NUL and CR inside lines, both
// paging prompts, a long line with a double-byte character across byte 80,
// and a final Ctrl-Z.
TEST_F(LineReaderTest, CaptureWithEveryKindOfLine) {
    const std::string log = fixture("pieces.txt");
    open_log(log);
    EXPECT_EQ(log_access.log_size, log.size() - 1);
    const std::string digits = "0123456789012345678901234567890123456789012345678901234567890123456789";
    struct Expect {
        int result;
        std::string text;
    } expect[] = {
        {kLineRead, "ようこそＮＩＦＴＹ"},
        {kLineRead, "前頁の続きです"},
        {kLinePaging, "next>\n"},
        {kLinePaging, " \b\n"},
        {kLineRead, digits + "012345678"},
        {kLineRead, "漢字の行が八十バイト目をまたいで続きます。" + digits.substr(0, 38)},
        {kLineRead, digits.substr(38) + "end"},
        {kLineRead, "最後の行"},
    };
    char buf[kLinePiece + 1];
    for (const Expect& e : expect) {
        ASSERT_EQ(read_log_line(buf, 1), e.result) << e.text;
        ++reader.line_count;
        EXPECT_EQ(sjis_to_utf8(buf), e.text);
    }
    EXPECT_EQ(read_log_line(buf, 1), kLineEnd);
    EXPECT_EQ(reader.line_count, 6);
}

TEST_F(LineReaderTest, CarriedByteAtTheEndIsDropped) {
    open_log(std::string(79, 'x') + "\x82");
    auto v = pieces();
    ASSERT_EQ(v.size(), 1u);
    EXPECT_EQ(reader.carry_byte, 0);
}

TEST_F(LineReaderTest, LongLinesForScriptFormats) {
    open_log(std::string(300, 'b') + "\n" + std::string(100, 'c') + "\n");
    char buf[kLongLinePiece + 1];
    std::vector<size_t> sizes;
    while (read_long_log_line(buf) != kLineEnd) {
        ++reader.line_count;
        sizes.push_back(std::strlen(buf));
    }
    EXPECT_EQ(sizes, (std::vector<size_t>{256, 44, 100}));
    EXPECT_EQ(reader.line_count, 2);
}

}  // namespace
}  // namespace rova::test
