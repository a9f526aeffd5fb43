// Names of the file system at the prompt, in the chooser and in the header:
// typed names become names in the locale's encoding and open their files,
// start texts are shown in Shift-JIS and kept as bytes, case is kept.
#include <gtest/gtest.h>

#include "files/files_fixture.h"
#include "files/log_chooser.h"
#include "platform/encoding.h"
#include "screen/frame.h"

namespace rova {
namespace {

class NamesTest : public FilesScreen {
protected:
    void SetUp() override {
        FilesScreen::SetUp();
        had_lc_ = env_get("LC_ALL") != nullptr;
        if (had_lc_) old_lc_ = env_get("LC_ALL");
        locale("C.UTF-8");
    }
    void TearDown() override {
        env_set("LC_ALL", had_lc_ ? old_lc_.c_str() : nullptr);
        env_names_reset();
        FilesScreen::TearDown();
    }
    static void locale(const char* lc) {
        env_set("LC_ALL", lc);
        env_names_reset();
    }
    std::string prompt_row(const Shot& s) const { return s[screen_state.screen_lines - 1]; }

    bool had_lc_ = false;
    std::string old_lc_;
};

TEST_F(NamesTest, TypedNamesOpenTheirFiles) {
    make_file("lower.log", "lower");
    make_file("LOWER.LOG", "upper");
    make_file("a b.log", "blanks");
    make_file("五月.log", "utf-8");
    make_file(sj("日誌.LOG"), "shift-jis");  // an older name, from a DOS archive
    make_file("両方.LOG", "utf-8 twin");
    make_file(sj("両方.LOG"), "shift-jis twin");
    make_dir("ログ");
    make_file("ログ/五月.log", "in a utf-8 directory");
    make_dir(sj("古い"));
    make_file(sj("古い") + "/A.LOG", "in a shift-jis directory");

    struct Row {
        const char* typed;  // as the terminal sends it
        std::string answer;
        const char* content;  // nullptr: no such file
    } rows[] = {
        {"lower.log", "lower.log", "lower"},
        {"LOWER.LOG", "LOWER.LOG", "upper"},
        {"a b.log", "a b.log", "blanks"},
        {"五月.log", "五月.log", "utf-8"},
        {"日誌.LOG", sj("日誌.LOG"), "shift-jis"},
        {"両方.LOG", "両方.LOG", "utf-8 twin"},
        {"ログ\\五月.log", "ログ/五月.log", "in a utf-8 directory"},
        {"古い\\A.LOG", sj("古い") + "/A.LOG", "in a shift-jis directory"},
        {"新しい.log", "新しい.log", nullptr},
    };
    for (const Row& r : rows) {
        type(r.typed);
        const std::string answer = ask();
        EXPECT_EQ(answer, r.answer) << r.typed;
        if (r.content) {
            EXPECT_EQ(read_all(answer), r.content) << r.typed;
        }
    }

    // Any other locale: the name is the typed text's bytes.
    locale("C");
    type("新しい.log");
    EXPECT_EQ(ask(), sj("新しい.log"));
}

TEST_F(NamesTest, StartTextsAreShownAndKeptAsTheirBytes) {
    make_dir("ログ");
    make_file("ログ/😀五月.log", "emoji");
    make_dir("ログ/😀");

    // A name of the file system: shown in Shift-JIS, taken back as it was,
    // even with a character the screen cannot show.
    snap();
    con.key(TermKey::enter);
    EXPECT_EQ(ask("ログ/😀五月.log"), "ログ/😀五月.log");
    ASSERT_EQ(shots_.size(), 1u);
    EXPECT_EQ(prompt_row(shots_[0]).substr(0, prompt_row(shots_[0]).find_last_not_of(' ') + 1),
              "ﾛｸﾞﾌｧｲﾙ名 = ログ/・五月.log");

    // Its directory kept, the name typed after it made anew.
    type("/新.log");
    EXPECT_EQ(ask("ログ/😀"), "ログ/😀/新.log");
    // An element edited: the rest is the typed text.
    con.key(TermKey::backspace);
    con.key(TermKey::backspace);
    type("x.log");
    EXPECT_EQ(ask("ログ/五月.txt"), "ログ/五月.tx.log");

    // A Shift-JIS start text (a setting) accepted as offered becomes a name
    // in the locale's encoding; where an older file has it, that one.
    con.key(TermKey::enter);
    EXPECT_EQ(ask(sj("分類\\雑談.TXT")), "分類/雑談.TXT");
    make_file(sj("雑談.TXT"), "old");
    con.key(TermKey::enter);
    EXPECT_EQ(ask(sj("雑談.TXT")), sj("雑談.TXT"));
}

TEST_F(NamesTest, ChooserAndHeaderShowNamesInTheirCase) {
    make_file("五月.log", "T x\r\n");
    make_file(sj("日誌.LOG"), "T x\r\n");
    make_file("lower.log", "T x\r\n");
    make_file("LOWER.LOG", "T x\r\n");
    make_file("五月のログ.txt", "T x\r\n");
    const std::string names[] = {"五月.log", sj("日誌.LOG"), "lower.log", "LOWER.LOG", "五月のログ.txt"};
    log_files.file_count = 5;
    for (int i = 0; i < 5; ++i) log_files.file_list[i + 1] = far_strdup(path(names[i]).c_str());
    log_files.current_index = 1;

    const char* chooser[] = {"   1:  五月    .log", "   2:  日誌    .LOG", "   3:  lower   .log", "   4:  LOWER   .LOG",
                             "   5:  五月のログ.~"};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(sjis_to_utf8(file_list_line(i + 1)).substr(0, std::string(chooser[i]).size()), chooser[i]);

    // The header: the name as the screen shows it, cut to 12 bytes.
    const char* header[] = {"五月.log", "日誌.LOG", "lower.log", "LOWER.LOG", "五月のログ.t"};
    for (int i = 0; i < 5; ++i) {
        log_files_set_current(log_files.file_list[i + 1]);
        EXPECT_EQ(header_file_name(), sj(header[i]));
    }
    con_draw_header();
    EXPECT_EQ(row(1).substr(0, std::string("五月のログ.t").size()), "五月のログ.t");
}

}  // namespace
}  // namespace rova
