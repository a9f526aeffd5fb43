// Names the output commands make from Shift-JIS texts, through the real
// file-name prompt on a UTF-8 locale: post files named by a pattern, the
// skeleton file of a setting, the temporary file of a user command.
#include <gtest/gtest.h>

#include "files/file_selector.h"
#include "output/output_fixture.h"
#include "output/posts.h"
#include "output/posts_install.h"
#include "output/user_commands.h"
#include "platform/encoding.h"
#include "platform/heap.h"
#include "platform/text_codec.h"
#include "reader/log_files.h"

namespace rova {
namespace {

class OutputNamesTest : public OutputScreen {
protected:
    void SetUp() override {
        OutputScreen::SetUp();
        posts_install();
        list_actions.ask_file_name = ask_log_file;  // the prompt itself
        list_actions.check_log_changed = [] { return 0; };
        had_lc_ = env_get("LC_ALL") != nullptr;
        if (had_lc_) old_lc_ = env_get("LC_ALL");
        env_set("LC_ALL", "C.UTF-8");
        env_names_reset();
    }
    void TearDown() override {
        env_set("LC_ALL", had_lc_ ? old_lc_.c_str() : nullptr);
        env_names_reset();
        far_free(settings.pad_command);
        settings.pad_command = nullptr;
        OutputScreen::TearDown();
    }
    bool had_lc_ = false;
    std::string old_lc_;
};

TEST_F(OutputNamesTest, PostFilesNamedByAPatternAreUtf8AndKeepTheirRunningNumber) {
    open_log(titles(1));
    PostTemplateEntry& e = settings.post_templates[0].entries[0];
    e.number = static_cast<int16_t>(title_kind::forum_message);
    set_text(e.file, sizeof e.file, sj("返信.$L"));
    set_text(settings.post_file, sizeof settings.post_file, path("POST.TXT"));
    set_text(settings.editor_command, sizeof settings.editor_command, "true");

    // Taking the offer twice: two files, the number raised by the first.
    for (const char* name : {"返信.001", "返信.002"}) {
        con.key(TermKey::enter);
        EXPECT_EQ(post_titles(record(1), 0), 1) << name;
        EXPECT_TRUE(exists(path(name))) << name;
        EXPECT_STREQ(settings.post_file, path(name).c_str());
    }
    // Typing another number after the "." sets it, as for ASCII names.
    for (int i = 0; i < 3; ++i) con.key(TermKey::backspace);
    con.text("007");
    con.key(TermKey::enter);
    EXPECT_EQ(post_titles(record(1), 0), 1);
    EXPECT_TRUE(exists(path("返信.007")));
    con.key(TermKey::enter);
    EXPECT_EQ(post_titles(record(1), 0), 1);
    EXPECT_TRUE(exists(path("返信.008")));
}

TEST_F(OutputNamesTest, SkeletonAndUserCommandFilesFromTexts) {
    ASSERT_EQ(::mkdir(path("ひな形").c_str(), 0755), 0);
    write(path("ひな形/ETC.STN"), "x\r\n");
    settings.pad_command = far_strdup(sj(dir_ + "/ひな形/").c_str());
    std::string shown;
    EXPECT_EQ(skeleton_file_name("", &shown), dir_ + "/ひな形/ETC.STN");

    // The log's own name (UTF-8 on disk) names the temporary file as it is.
    log_files_set_current(path("五月のログ.txt").c_str());
    const std::string temp = user_command_temp_name(nullptr, true);
    EXPECT_EQ(temp, dir_ + "/五月のログ.@_@");
    EXPECT_TRUE(valid_utf8(temp));
}

}  // namespace
}  // namespace rova
