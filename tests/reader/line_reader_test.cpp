// Line pieces, the carried lead byte, line counting and the paging prompt.
#include <cstring>
#include <random>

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

// Most lines take a shorter path through the line reader; it must give
// exactly the pieces, results, counts, carried bytes and positions of the
// general path. Random lines of every kind of byte that matters, around the
// lengths where pieces are cut, across block boundaries.
TEST_F(LineReaderTest, PlainPathGivesTheSamePiecesAsTheGeneralPath) {
    std::mt19937 rng(1995);
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    const std::vector<std::string> parts = {
        "a", "Z", " ", "0", "~", "\x7f", "\x80", "\xa0", "\xdf", "\xfd", "\xff",  // single bytes
        "\x82\xa0", "\x88\x9f", "\xe0\x40", "\xfc\xfc", "\x81\x84", "\x82\x9f",   // pairs, some with a lead-range trail
        "\x81", "\x9f", "\xe0", "\xfc",                                         // lead bytes standing alone
        "\t", "\b", "\r", "\x1b", "\x1a", std::string(1, '\0'),                  // control bytes
    };
    const std::vector<std::string> ends = {"\n", "\r\n", "\n", "\r\n", "\r\r\n", "\n\r", ""};
    std::string log;
    for (int n = 0; n < 3000; ++n) {
        // Mostly plain text, at times a byte that needs the general path.
        const int want = pick(4) == 0 ? 76 + pick(8) : pick(4) == 0 ? pick(200) : pick(60);
        std::string line;
        while (static_cast<int>(line.size()) < want) {
            const int k = pick(10);
            line += k < 5 ? parts[pick(5)] : k < 8 ? parts[11 + pick(6)] : parts[pick(static_cast<int>(parts.size()))];
        }
        if (pick(50) == 0) line = pick(2) ? "next>" : " \b";
        log += line + ends[pick(static_cast<int>(ends.size()))];
    }
    log += "last line without an end\x1a";

    struct Piece {
        int result;
        std::string bytes;  // the whole buffer: the text and what follows it
        int32_t line_count;
        uint8_t carry;
        uint32_t pos;
        bool operator==(const Piece&) const = default;
    };
    auto read_all = [&](const std::string& bytes, bool plain, uint32_t block) {
        line_reader_set_plain_path(plain);
        log_set_block_size(block);
        open_log(bytes);
        reader_reset();
        std::vector<Piece> v;
        for (int i = 0;; ++i) {
            char buf[kLinePiece + 1];
            std::memset(buf, 0xEE, sizeof buf);
            const int r = read_log_line(buf, i % 3 != 0);
            ++reader.line_count;
            v.push_back({r, std::string(buf, sizeof buf), reader.line_count, reader.carry_byte, log_tell()});
            if (r == kLineEnd) break;
        }
        line_reader_set_plain_path(true);
        return v;
    };
    // The last line lacks its end; the buffer behind it still holds the
    // block before, with an LF just where that end would be.
    // (Blocks of 16: the LF stood just after "bbb", and just after "b\r".)
    const std::string stale = "aaaaa\ncccccccccc" "x\nbbb", stale_cr = "aaaa\nccccccccccc" "x\nb\r";
    for (const auto& [bytes, block] :
         {std::pair{log, kLogBlockSize}, {log, 97u}, {log, 16u}, {stale, 16u}, {stale_cr, 16u}}) {
        SCOPED_TRACE(block);
        const auto general = read_all(bytes, false, block);
        const auto plain = read_all(bytes, true, block);
        ASSERT_EQ(plain.size(), general.size());
        for (std::size_t i = 0; i < plain.size(); ++i) ASSERT_TRUE(plain[i] == general[i]) << "piece " << i;
    }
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
