// Skeleton files and the capture variables a script extracts from a title.
#include <gtest/gtest.h>

#include "config/script_file.h"
#include "output_fixture.h"
#include "platform/heap.h"

namespace rova {
namespace {

// Checks two sources of reply text: patterns picked from a skeleton file, which land in the second
// post template set, and variables cut out of a title's lines, which templates read as #1, #2 and
// so on. Skeleton tests put a path in settings.pad_command, queue screen actions and keys, and
// only then call the menu, which uses them up in that order.
class SkeletonTest : public OutputScreen {
protected:
    void SetUp() override {
        OutputScreen::SetUp();
        std::string s = "1 Reply to forum\r\n2 Mail reply\r\n";
        // Items 3 to 15 consist of a last digit alone (10 gives "0"), so they have no name, and
        // the section headings start after fifteen lines.
        for (int i = 3; i <= 15; ++i) s += std::to_string(i % 10) + "\r\n";
        s += sj("ヘッダ\r\n1 HEAD1 $t\r\n2 HEAD2\r\nフッタ\r\n1 FOOT1\r\n2 FOOT2\r\n");
        s += sj("メッセ\r\n1 > \r\n2 | \r\nファイ\r\n1 R$c.TXT\r\n2 M$c.TXT\r\n");
        write(path("FORUMX.STN"), s);
        write(path("ETC.STN"), "1 Other\r\n");
    }
    void pad(const std::string& value) {
        // Allocates on each call, so a test that calls pad() twice frees the first block in
        // between.
        settings.pad_command = static_cast<char*>(far_calloc(129));
        std::snprintf(settings.pad_command, 129, "%s", value.c_str());
    }
    std::string menu_row(int r) const { return row(r).substr(16); }
};

TEST_F(SkeletonTest, AreaFileChosenByKeyLoadsThePattern) {
    pad(dir_ + "/");
    std::vector<std::string> shown;
    // Queued ahead of the keys, to copy the rows while the menu is still open.
    con.action([&] {
        for (int r = 2; r <= 6; ++r) shown.push_back(menu_row(r));
    });
    con.text("3");  // an empty line cannot be chosen
    con.text("2");
    EXPECT_EQ(skeleton_menu("FORUMX\0\0"), 1);
    ASSERT_EQ(shown.size(), 5u);
    EXPECT_NE(shown[0].find("FORUMX : ﾊﾟﾀｰﾝを選択してください"), std::string::npos) << shown[0];
    EXPECT_NE(shown[1].find(" 1 : Reply to forum"), std::string::npos) << shown[1];
    EXPECT_NE(shown[2].find(" 2 : Mail reply"), std::string::npos);
    // The chosen pattern fills every entry of the set, not just one.
    for (const PostTemplateEntry& e : settings.post_templates[1].entries) {
        EXPECT_STREQ(e.header, "HEAD2");
        EXPECT_STREQ(e.footer, "FOOT2");
        EXPECT_STREQ(e.message, "| ");
        EXPECT_STREQ(e.file, "M$c.TXT");
    }
}

TEST_F(SkeletonTest, MovingAndReturnOrEscape) {
    pad(dir_ + "/");
    con.key(TermKey::down);
    con.key(TermKey::enter);
    EXPECT_EQ(skeleton_menu("FORUMX"), 1);
    con.key(TermKey::esc);
    EXPECT_EQ(skeleton_menu("FORUMX"), -1);
}

TEST_F(SkeletonTest, FileChoice) {
    std::string shown;
    pad(dir_ + "/");
    // A value ending in '/' is a directory: the area's own file is tried there, then ETC.STN.
    EXPECT_EQ(skeleton_file_name("FORUMX", &shown), dir_ + "/FORUMX.STN");
    EXPECT_EQ(shown, "FORUMX");
    EXPECT_EQ(skeleton_file_name("NOFILE", &shown), dir_ + "/ETC.STN");
    EXPECT_EQ(shown, "ETC");
    EXPECT_EQ(skeleton_file_name("", &shown), dir_ + "/ETC.STN");
    // An area code from the log never reaches another directory.
    write(path("..STN"), "x");
    EXPECT_EQ(skeleton_file_name("../ETC", &shown), dir_ + "/ETC.STN");
    far_free(settings.pad_command);
    settings.pad_command = nullptr;
    pad(path("FORUMX.STN"));
    // Without the final '/' the value names the file itself and the area code plays no part.
    EXPECT_EQ(skeleton_file_name("ANY", &shown), path("FORUMX.STN"));
    EXPECT_EQ(shown, "--------");
}

TEST_F(SkeletonTest, MissingFileIsReported) {
    InDirectory here(dir_);
    pad("NONE.STN");
    std::string msg;
    // The message waits for a key, so it is read before Enter ends it.
    con.action([&] { msg = message_row(); });
    con.key(TermKey::enter);
    EXPECT_EQ(skeleton_menu("X"), -1);
    EXPECT_EQ(msg, "ｽｹﾙﾄﾝﾌｧｲﾙ読み込み失敗(NONE.STN) : 何かｷｰを押してください。");
}

class ScriptExtractTest : public OutputScreen {
protected:
    void TearDown() override {
        // The globals point into this fixture object and must not outlive it.
        script_work = nullptr;
        script_records = nullptr;
        OutputScreen::TearDown();
    }
    ScriptWork work_{};
    ScriptRecord records_[kScriptRecordRoom] = {};
};

TEST_F(ScriptExtractTest, FirstMatchingRecordOfTheKindFillsTheVariables) {
    open_log("T title 42\r\nsecond line\r\nT other 7\r\nx\r\n");
    script_work = &work_;
    script_records = records_;
    records_[0] = {title_kind::mail, 0, 0, "T {$5} {%2}", ""};         // another kind
    records_[1] = {title_kind::forum_message, 0, 0, "Q {%}", ""};      // does not match
    // "X:21" swaps the first two captures: {$5} takes "title" and {%2} takes 42, yet #1 gives 42.
    // The \l moves on to the second line.
    records_[2] = {title_kind::forum_message, 0, 0, "T {$5} {%2}\\l{*80}", "X:21"};
    const uint32_t pos = 3;
    log_seek(pos);
    EXPECT_EQ(extract_script_variables(record(1)), 1);
    // Extraction reads the log but leaves its position where the caller had it.
    EXPECT_EQ(log_tell(), pos);
    EXPECT_EQ(expand("#1/#2/#3/#0"), "42/title/second line/T title 42");
    // A title whose lines match no record leaves empty variables.
    records_[2].cond = "Z{%}";
    // The values of the title before must not show through when nothing matches.
    EXPECT_EQ(extract_script_variables(record(2)), 0);
    EXPECT_EQ(expand("[#1]"), "[]");
}

}  // namespace
}  // namespace rova
