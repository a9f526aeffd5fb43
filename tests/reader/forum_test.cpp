// Forum messages, room headers, home-party references and library lines.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "reader/areas.h"
#include "reader/content.h"
#include "reader/forum.h"
#include "reader_test_util.h"

namespace rova::test {
namespace {

TEST(ForumNumbers, ParseNumber) {
    const struct {
        const char* text;
        uint32_t value;
    } cases[] = {
        {"123/456", 123}, {"  42x", 42}, {"00001", 1}, {"1234567", 12345},  // at most 5 bytes
        {"    7", 7},     {"     7", 0},  // the blanks use up the 5 bytes
        {"abc", 0},       {"", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(parse_number(c.text), c.value) << c.text;
}

TEST(ForumNumbers, ParseTwoDigits) {
    const struct {
        const char* text;
        int value;
    } cases[] = {{"03)", 3}, {"12", 12}, {" 7", 7}, {"7 ", -1}, {"X1", -1}, {"", -1}, {"  ", -1}};
    for (const auto& c : cases) EXPECT_EQ(parse_two_digits(c.text), c.value) << c.text;
}

TEST(ForumNumbers, CommentReferences) {
    const struct {
        const char* text;
        uint32_t ref;
    } cases[] = {
        {"Re:12345 thanks", 12345},
        {"RE12", 12},
        {"Re: 345", 345},           // a mark and a blank
        {"Re^2:678", 678},          // "^" takes two bytes with it
        {"Re*3:9", 9},
        {"Re\x81\x4f" "12345", 12345},  // a full-width caret: two bytes
        {"Re:1 and Re:22", 22},     // the last reference wins
        {"Reply", 0},
        {"Rex", 0},
        {"RE", 0},
        {"Re", 0},
        {"R", 0},
        {"RRe:5", 5},
        {"no reference", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(find_comment_ref(c.text), c.ref) << c.text;
}

class ForumTest : public ReaderTest {
protected:
    void load_lines(const std::vector<std::string>& lines) {
        std::string text;
        for (const auto& l : lines) text += l + "\n";
        open_log(sjis(text));
        read_titles(kTitleLimit, kReadSilent);
    }
    // The records of a kind, in load order.
    static std::vector<TitleRecord*> of_kind(unsigned kind) {
        std::vector<TitleRecord*> v;
        for (TitleRecord* r : records())
            if (r->kind == kind) v.push_back(r);
        return v;
    }
    static std::vector<std::string> texts() {
        std::vector<std::string> v;
        for (TitleRecord* r : records()) v.push_back(std::to_string(r->kind) + " " + text_of(r));
        return v;
    }
};

const std::vector<std::string> kForumStart = {"＜ＦＭ＞ FMYS", "FORUM>"};

std::vector<std::string> with_start(std::vector<std::string> lines) {
    lines.insert(lines.begin(), kForumStart.begin(), kForumStart.end());
    return lines;
}

// The layouts of the title text (ﾀｲﾄﾙ表).
TEST_F(ForumTest, TitleDisplayModes) {
    const std::vector<std::string> log = with_start({
        "- MES(03):雑談",
        "001/002   PXA01234  山田太郎        　短い",
        "(03)  95/01/02 12:34",
        "00002/00003 PXB05678  鈴木花子        　広い",
        "(03)  95/01/03 13:45",
    });
    const struct {
        int mode;
        const char* narrow;
        const char* wide;
    } cases[] = {
        {0, "001/002   PXA01234  山田太郎        　短い", "00002/00003 PXB05678  鈴木花子        　広い"},
        {2, "00195/01/02  PXA01234  山田太郎        　短い", "0000295/01/03  PXB05678  鈴木花子        　広い"},
        {3, "001 1/02 _2: PXA01234  山田太郎        　短い", "00002 1/03 _3: PXB05678  鈴木花子        　広い"},
    };
    for (const auto& c : cases) {
        TearDown();
        SetUp();
        settings.title_display_mode = static_cast<uint8_t>(c.mode);
        load_lines(log);
        const auto msgs = of_kind(title_kind::forum_message);
        ASSERT_EQ(msgs.size(), 2u) << c.mode;
        EXPECT_EQ(text_of(msgs[0]), c.narrow) << c.mode;
        EXPECT_EQ(text_of(msgs[1]), c.wide) << c.mode;
        EXPECT_EQ(msgs[1]->flags & title_flag::long_header, title_flag::long_header);
    }
}

// The room line before a message, in each of its forms, names the room
// header; without one the header stands at the message.
TEST_F(ForumTest, RoomHeaderForms) {
    const struct {
        const char* prev;
        const char* text;
        int room;
        int line;
    } cases[] = {
        {"- MES(04):質問", "- FMYS  MES(04):質問", 4, 4},
        {"-room# : 05):初心者", "- FMYS  MES(05):初心者", 5, 4},
        {"- FMZZ  MES(06):別", "- FMZZ  MES(06):別", 6, 4},  // another forum's room line
        {"＜＜　会議室 (07) ＞＞", "＜＜　会議室 (07) ＞＞", 7, 4},
        {"＜＜　会議室　＞＞", "＜＜　会議室　＞＞", 9, 4},  // no "(": the message's room
        {"- MES(25):多すぎ", "- FMYS  MES(25):多すぎ", 1, 4},  // beyond 20: room 1
        // No room line: the header stands at the message, named from its room.
        {"雑談です", "- FMYS  MES( 8):", 8, 5},
    };
    for (const auto& c : cases) {
        TearDown();
        SetUp();
        const int p_room = c.room == 1 ? 9 : c.room;
        load_lines(with_start({"FORUM>MES 9", c.prev, "001/001   PXA01234  山田太郎        　題",
                               "(0" + std::to_string(p_room) + ")  95/01/02 12:34"}));
        const auto rooms = of_kind(title_kind::room_header);
        ASSERT_EQ(rooms.size(), 1u) << c.prev;
        EXPECT_EQ(text_of(rooms[0]), c.text) << c.prev;
        EXPECT_EQ(title_info(rooms[0])->room, c.room) << c.prev;
        EXPECT_EQ(title_info(rooms[0])->line_no, static_cast<uint32_t>(c.line)) << c.prev;
        const auto msgs = of_kind(title_kind::forum_message);
        ASSERT_EQ(msgs.size(), 1u);
        EXPECT_EQ(msgs[0]->group, rooms[0]);
    }
}

// A new room line ("－会議室") makes its header at once; the messages of
// that room then need none.
TEST_F(ForumTest, NewRoomLine) {
    load_lines(with_start({
        "FORUM>MES 2",
        "－会議室02：質問",
        "001/001   PXA01234  山田太郎        　題",
        "(02)  95/01/02 12:34",
        "－会議室02：質問",  // the same room again: message text
    }));
    const auto rooms = of_kind(title_kind::room_header);
    ASSERT_EQ(rooms.size(), 1u);
    EXPECT_EQ(text_of(rooms[0]), "- FMYS  MES(02):質問");
    EXPECT_EQ(title_info(rooms[0])->line_no, 3u);  // the command before it
    EXPECT_EQ(title_info(rooms[0])->room, 2);
    EXPECT_EQ(of_kind(title_kind::forum_message).size(), 1u);
}

TEST_F(ForumTest, SeparatorsCanBeSwitchedOff) {
    const std::vector<std::string> log = with_start({
        "- MES(03):雑談",
        "010/013   PXA01234  山田太郎        　a",
        "(03)  95/01/02 12:34",
        "011/013   PXA01234  山田太郎        　b",
        "(03)  95/01/02 12:34",
        "013/013   PXA01234  山田太郎        　c",
        "(03)  95/01/02 12:34",
        "012/013   PXA01234  山田太郎        　d",
        "(03)  95/01/02 12:34",
    });
    load_lines(log);
    // 10, 11: none; 11, 13: one; 13, 12: none (read backwards).
    const auto recs = records();
    std::vector<int> kinds;
    for (TitleRecord* r : recs) kinds.push_back(r->kind);
    EXPECT_EQ(kinds, (std::vector<int>{130, 139, 4, 4, 254, 4, 4, 255}));
    TearDown();
    SetUp();
    settings.separator_flag = 1;
    load_lines(log);
    EXPECT_TRUE(of_kind(title_kind::separator).empty());
}

// A header at the very end of the log, its second line missing: the load
// ends normally with what it has.
TEST_F(ForumTest, HeaderAtTheEnd) {
    load_lines(with_start({"- MES(03):雑談", "001/001   PXA01234  山田太郎        　a"}));
    const auto recs = records();
    ASSERT_EQ(recs.size(), 2u);
    EXPECT_EQ(recs[0]->kind, title_kind::forum_header);
    EXPECT_EQ(recs[1]->kind, title_kind::end_of_data);
}

// A message longer than a title may be goes on in a second title: the two
// hold every byte of it once, and each shows at most 999 lines, so that
// every line of the message is shown (and cut out, and rewritten) once.
TEST_F(ForumTest, LongMessageIsSplitWithoutLosingALine) {
    std::vector<std::string> log = with_start({"- MES(03):雑談"});
    const std::size_t first = log.size();
    log.push_back("001/002   PXA01234  山田太郎        　長い");
    log.push_back("(03)  95/01/02 12:34");
    for (int i = 3; i <= 1200; ++i) log.push_back("本文の行 " + std::to_string(i));
    const std::size_t next = log.size();
    log.push_back("002/002   PXB05678  鈴木花子        　次");
    log.push_back("(03)  95/01/02 12:35");
    load_lines(log);

    std::vector<uint32_t> offsets;  // where each line of the log begins
    uint32_t at = 0;
    for (const auto& l : log) {
        offsets.push_back(at);
        at += static_cast<uint32_t>(sjis(l).size()) + 1;
    }
    const auto msgs = of_kind(title_kind::forum_message);
    ASSERT_EQ(msgs.size(), 3u);
    TitleInfo* a = title_info(msgs[0]);
    TitleInfo* b = title_info(msgs[1]);
    EXPECT_EQ(text_of(msgs[1]), text_of(msgs[0]));
    EXPECT_EQ(a->start_pos, offsets[first]);
    EXPECT_EQ(a->end_pos, b->start_pos);
    EXPECT_EQ(b->end_pos, offsets[next]);

    std::vector<std::string> shown;
    for (TitleRecord* part : {msgs[0], msgs[1]}) {
        free_content_lines();
        const int n = load_content(part, 0);
        EXPECT_LE(n - 1, kContentLineLimit);
        for (int i = 0; i < n - 1; ++i) shown.emplace_back(content_lines[i]);
    }
    free_content_lines();
    ASSERT_EQ(shown.size(), next - first);
    for (std::size_t i = 0; i < shown.size(); ++i) EXPECT_EQ(shown[i], sjis(log[first + i]) + "\n") << i;
    EXPECT_EQ(b->line_no, static_cast<uint32_t>(first + 1 + kTitleLineLimit));
}

TEST_F(ForumTest, LibraryLines) {
    load_lines(with_start({
        "FORUM>LIB",
        "番号　総数　登録",
        "   3        (   1)  96/01/05道具",
        "  25        (   1)  96/01/05多すぎ",
        "  00        (   1)  96/01/05なし",
        "- FMYS  LIB(03):道具",
        "データ名：TOOL.LZH",
        "   1  PXA01234     2048Bytes  TOOL.LZH",
        "   1  PXA01234     2048 ytes  NOT.LZH",
    }));
    EXPECT_EQ(sjis_to_utf8(reader.library_names[3]), "道具");
    EXPECT_EQ(sjis_to_utf8(reader.library_names[1]), "多すぎ");  // 25: entry 1
    const auto libs = of_kind(title_kind::library_header);
    ASSERT_EQ(libs.size(), 1u);
    EXPECT_EQ(text_of(libs[0]), "- FMYS  LIB( 3):道具");
    EXPECT_EQ(title_info(libs[0])->room, 3);
    const auto entries = of_kind(title_kind::library_entry);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0]->group, libs[0]);
    EXPECT_EQ(title_info(entries[1])->line_no, 10u);
}

}  // namespace
}  // namespace rova::test
