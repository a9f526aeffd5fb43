// The post command: reply texts written into real post files and a stand-in
// editor that records what it was given.
#include <gtest/gtest.h>

#include "output/posts.h"
#include "output/posts_install.h"
#include "output/user_commands.h"
#include "output_fixture.h"
#include "platform/heap.h"

namespace rova {
namespace {

class PostTest : public OutputScreen {
protected:
    void SetUp() override {
        OutputScreen::SetUp();
        posts_install();
        reply_ = "=";
        watch_result_ = 0;
        watch_calls_ = 0;
        list_actions.ask_file_name = [](const char* prompt, char* buf, std::size_t cap) {
            ++asked_;
            prompt_ = sjis_to_utf8(prompt);
            default_ = buf;
            if (reply_.empty()) return false;
            if (reply_ != "=") std::snprintf(buf, cap, "%s", reply_.c_str());
            return true;
        };
        list_actions.check_log_changed = [] {
            ++watch_calls_;
            return watch_result_;
        };
        // The editor: each run records its arguments and what the files it
        // was given held at that moment.
        editor_ = path("ed.sh");
        write(editor_, "#!/bin/sh\nd='" + dir_ +
                           "'\nn=$(( $(cat \"$d/runs\" 2>/dev/null || echo 0) + 1 ))\necho $n > \"$d/runs\"\n"
                           "printf '%s|' \"$@\" > \"$d/args.$n\"\n"
                           "for a in \"$@\"; do if [ -f \"$a\" ]; then cat \"$a\"; echo '#'; fi; done > \"$d/seen.$n\"\n");
        EXPECT_EQ(std::system(("chmod +x '" + editor_ + "'").c_str()), 0);
        set_text(settings.editor_command, sizeof settings.editor_command, editor_);
        set_text(settings.post_file, sizeof settings.post_file, path("POST.TXT"));
    }
    void TearDown() override {
        far_free(settings.pad_command);
        settings.pad_command = nullptr;
        OutputScreen::TearDown();
    }

    static void pattern(int set, int i, int kind, const char* header, const char* footer, const char* prefix,
                        const char* file) {
        PostTemplateEntry& e = settings.post_templates[set].entries[i];
        e.number = static_cast<int16_t>(kind);
        set_text(e.header, sizeof e.header, header);
        set_text(e.footer, sizeof e.footer, footer);
        set_text(e.message, sizeof e.message, prefix);
        set_text(e.file, sizeof e.file, file);
    }
    int runs() const { return exists(path("runs")) ? std::stoi(read(path("runs"))) : 0; }
    std::string args(int n) const { return read(path("args." + std::to_string(n))); }
    std::string seen(int n) const { return read(path("seen." + std::to_string(n))); }

    static inline std::string reply_;  // "=": take the default; "": ESC
    static inline int watch_result_ = 0;
    static inline int watch_calls_ = 0;
    std::string editor_;
};

TEST_F(PostTest, ReplyToTheCurrentTitleWithItsPattern) {
    open_log(titles(2));
    pattern(0, 0, title_kind::forum_message, "Re: $t", "-- $l", "> ", "RE.$L");
    EXPECT_EQ(post_command(record(1), 1), 1);
    EXPECT_EQ(prompt_, "発言先ﾌｧｲﾙ名 = ");
    EXPECT_EQ(default_, path("RE.001"));  // the directory of the post file and the pattern's name
    const std::string reply = "Re: title 1\r\n> T title 1\r\n> body 1\r\n-- 1\r\n";
    EXPECT_EQ(read(path("RE.001")), reply);
    ASSERT_EQ(runs(), 1);
    const std::string quote = dir_ + "/ROVA.@_@";
    EXPECT_EQ(args(1), quote + "|" + path("RE.001") + "|");
    EXPECT_EQ(seen(1), "T title 1\r\nbody 1\r\n#\n" + reply + "#\n");
    EXPECT_FALSE(exists(quote));  // gone after the editor
    EXPECT_STREQ(settings.post_file, path("RE.001").c_str());
    EXPECT_EQ(title_store.selected_count, 0);
    EXPECT_EQ(watch_calls_, 1);
}

// With 出力文字コード=utf-8 the editor gets the post and quote files in
// UTF-8 with LF.
TEST_F(PostTest, PostAndQuoteFilesInTheOutputEncoding) {
    open_log("T 題名\r\n本文です\r\n");
    set_text(settings.output_encoding, sizeof settings.output_encoding, "utf-8");
    pattern(0, 0, title_kind::forum_message, sj("返信: $t").c_str(), "", sj("＞").c_str(), "RE.$L");
    EXPECT_EQ(post_command(record(1), 1), 1);
    const std::string reply = "返信: 題名\n＞T 題名\n＞本文です\n";
    EXPECT_EQ(read(path("RE.001")), reply);
    ASSERT_EQ(runs(), 1);
    EXPECT_EQ(seen(1), "T 題名\n本文です\n#\n" + reply + "#\n");
}

TEST_F(PostTest, RunningNumberOfTheProposedName) {
    open_log(titles(1));
    pattern(0, 0, title_kind::forum_message, "", "n=$l/$L", "", "RE.$L");
    struct Step {
        std::string reply, offered, file, footer;
    };
    const Step steps[] = {
        {"=", "RE.001", "RE.001", "n=1/001"},
        {"=", "RE.002", "RE.002", "n=2/002"},       // taking the proposal again raises it
        {"RE.007", "RE.003", "RE.007", "n=7/007"},  // another number after the "." sets it
        {"XX.003", "RE.008", "XX.003", "n=7/007"},  // another name leaves it
        {"=", "RE.008", "RE.008", "n=8/008"},
    };
    for (const Step& s : steps) {
        reply_ = s.reply == "=" ? "=" : path(s.reply);
        EXPECT_EQ(post_titles(record(1), 0), 1) << s.reply;
        EXPECT_EQ(default_, path(s.offered)) << s.reply;
        EXPECT_EQ(read(path(s.file)), "T title 1\r\nbody 1\r\n" + s.footer + "\r\n") << s.reply;
    }
}

TEST_F(PostTest, MessageNumberListTakesTheWholeSelection) {
    open_log(titles(6));
    const uint32_t numbers[] = {12, 13, 14, 15, 20, 21};
    for (int i = 1; i <= 6; ++i) title_info(record(i))->msg_no = numbers[i - 1];
    for (int i = 1; i <= 5; ++i) select(i);
    pattern(0, 0, title_kind::forum_message, "Re: $k", "", "", "");
    EXPECT_EQ(post_titles(record(6), 0), 1);
    EXPECT_EQ(default_, path("POST.TXT"));  // no file-name template: the post file
    EXPECT_EQ(read(path("POST.TXT")), "Re: 12-15,20\r\nT title 1\r\nbody 1\r\n");
    EXPECT_EQ(title_store.selected_count, 0);
    EXPECT_FALSE(flag(6, title_flag::selected));
    EXPECT_EQ(runs(), 1);
}

// Every title taken into "$k" is named in it, however long the list: it is
// not cut to the 80 bytes of a value. When the header has no room for the
// next number, that title and the ones after it are not taken: they get
// replies of their own, after "選択件数が多すぎます".
TEST_F(PostTest, MessageNumberListNamesEveryTitleItTakes) {
    struct Case {
        const char* name;
        std::string header;
        int selected;
        std::vector<int> lists;  // numbers in the list of each reply
    };
    // Numbers of 5 digits with gaps: 6 bytes each in the list. A header of
    // 241 bytes leaves 512 - 12 - 241 = 259 bytes: room for 43 numbers.
    const Case cases[] = {
        {"longer than a value", "Re: $k", 30, {30}},
        {"longer than the header's room", std::string(240, '=') + " $k", 50, {43, 7}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        title_free_all();
        reset_load<Layer::output>();
        ASSERT_EQ(title_memory_setup(), 0);
        open_log(titles(c.selected));
        for (int i = 1; i <= c.selected; ++i) {
            title_info(record(i))->msg_no = static_cast<uint32_t>(10000 + 2 * i);  // no runs
            select(i);
        }
        pattern(0, 0, title_kind::forum_message, c.header.c_str(), "", "", "");
        std::remove(path("POST.TXT").c_str());
        EXPECT_EQ(post_titles(record(1), 0), 1);
        EXPECT_EQ(title_store.selected_count, 0);
        // Each reply's header names exactly the titles it took, each title once.
        std::vector<std::string> got, want;
        std::istringstream post(read(path("POST.TXT")));
        for (std::string line; std::getline(post, line);)
            if (line.rfind(c.header.substr(0, 4), 0) == 0) got.push_back(line.substr(line.rfind(' ') + 1, line.size() - line.rfind(' ') - 2));
        int n = 1;
        for (int count : c.lists) {
            std::string list;
            for (int k = 0; k < count; ++k, ++n) list += (k ? "," : "") + std::to_string(10000 + 2 * n);
            want.push_back(list);
        }
        EXPECT_EQ(got, want);
    }
}

TEST_F(PostTest, EditorPerTitleOnTheSamePostFile) {
    open_log(titles(3));
    settings.post_per_title = 1;
    pattern(0, 0, title_kind::forum_message, "[$t]", "", "", "");
    for (int i = 1; i <= 3; ++i) select(i);
    write(path("P.TXT"), "OLD\r\n");
    reply_ = ">" + path("P.TXT");  // replaced once; the later replies follow the edited ones
    EXPECT_EQ(post_command(record(1), 1), 1);
    ASSERT_EQ(runs(), 3);
    const std::string r1 = "[title 1]\r\nT title 1\r\nbody 1\r\n", r2 = "[title 2]\r\nT title 2\r\nbody 2\r\n",
                      r3 = "[title 3]\r\nT title 3\r\nbody 3\r\n";
    EXPECT_EQ(seen(1), "T title 1\r\nbody 1\r\n#\n" + r1 + "#\n");
    EXPECT_EQ(seen(2), "T title 2\r\nbody 2\r\n#\n" + r1 + r2 + "#\n");
    EXPECT_EQ(seen(3), "T title 3\r\nbody 3\r\n#\n" + r1 + r2 + r3 + "#\n");
    EXPECT_EQ(args(3), dir_ + "/ROVA.@_@|" + path("P.TXT") + "|");
    EXPECT_EQ(watch_calls_, 1);
}

TEST_F(PostTest, QuotePrefixesAndReWrapping) {
    const std::string a74(74, 'a'), b100 = std::string(50, 'b') + std::string(50, 'c');
    open_log("T long\r\n" + b100 + "\r\nT wide\r\n" + a74 + "あいう\r\n");
    struct Case {
        int title;
        const char* prefix;
        std::string body;
    } cases[] = {
        // 100 bytes behind a 2-byte prefix: 75 on the first line, the rest on the next.
        {1, "> ", "> T long\r\n> " + b100.substr(0, 75) + "\r\n> " + b100.substr(75) + "\r\n"},
        // A cut inside a double-byte character moves one byte on.
        {2, "> ", "> T wide\r\n> " + a74 + sj("あ") + "\r\n> " + sj("いう") + "\r\n"},
        // "$Z": no re-wrapping; the loader's 80-column piece keeps its line.
        {1, "|$Z", "|T long\r\n|" + b100 + "\r\n"},
        // No prefix: the lines as they are.
        {1, "", "T long\r\n" + b100 + "\r\n"},
        {1, ">$z", ""},
        {1, "$d>", ""},
    };
    for (const Case& c : cases) {
        dos_remove(path("POST.TXT").c_str());
        pattern(0, 0, title_kind::forum_message, "", "", c.prefix, "");
        EXPECT_EQ(post_titles(record(c.title), 0), 1) << c.prefix;
        EXPECT_EQ(read(path("POST.TXT")), c.body) << c.prefix;
    }
}

TEST_F(PostTest, ProposedNameStaysInThePostDirectory) {
    open_log("T ../../evil\r\nbody\r\n");
    pattern(0, 0, title_kind::forum_message, "", "", "", "$t");
    EXPECT_EQ(post_titles(record(1), 0), 1);
    EXPECT_EQ(default_, path("....evil"));
    EXPECT_TRUE(exists(path("....evil")));
}

TEST_F(PostTest, TitleWithoutPatternIsWrittenPlain) {
    open_log(titles(1));
    pattern(0, 0, title_kind::mail, "MAIL", "END", "> ", "M.$L");
    EXPECT_EQ(post_titles(record(1), 0), 1);
    EXPECT_EQ(default_, path("POST.TXT"));
    EXPECT_EQ(read(path("POST.TXT")), "T title 1\r\nbody 1\r\n");
}

TEST_F(PostTest, CancelledFileNameLeavesEverythingAsItWas) {
    open_log(titles(2));
    pattern(0, 0, title_kind::forum_message, "H", "F", "> ", "");
    reply_ = "";
    EXPECT_EQ(post_command(record(1), 1), 0);
    EXPECT_FALSE(flag(1, title_flag::selected));  // the automatic selection is undone
    select(2);
    EXPECT_EQ(post_command(record(1), 1), 0);
    EXPECT_TRUE(flag(2, title_flag::selected));  // the user's own stays
    EXPECT_FALSE(exists(path("POST.TXT")));
    EXPECT_EQ(runs(), 0);
    EXPECT_EQ(watch_calls_, 0);
    // Nothing to reply to: no question at all.
    asked_ = 0;
    toggle_selected(record(2));
    EXPECT_EQ(post_command(title_store.last_title, 1), 0);
    EXPECT_EQ(asked_, 0);
}

TEST_F(PostTest, PostModeMenuOfTheSecondSet) {
    open_log(titles(1));
    set_text(settings.post_templates[1].mode_names[0], 25, "Forum");
    set_text(settings.post_templates[1].mode_names[1], 25, "Mail");
    pattern(1, 0, title_kind::forum_message, "FORUM $t", "", "", "");
    pattern(1, 1, title_kind::mail, "MAIL $t", "", "", "");
    std::vector<std::string> shown;
    con.action([&] {
        for (int r = 2; r <= 5; ++r) shown.push_back(row(r));
    });
    con.text("3");  // no name: cannot be chosen
    con.text("2");
    EXPECT_EQ(post_command(record(1), 2), 1);
    EXPECT_EQ(prompt_, "発言２先ﾌｧｲﾙ名 = ");
    ASSERT_EQ(shown.size(), 4u);
    EXPECT_NE(shown[0].find("発言ﾓｰﾄﾞを選択してください"), std::string::npos) << shown[0];
    EXPECT_NE(shown[1].find(" 1 : Forum"), std::string::npos) << shown[1];
    EXPECT_NE(shown[2].find(" 2 : Mail"), std::string::npos) << shown[2];
    EXPECT_EQ(read(path("POST.TXT")), "MAIL title 1\r\nT title 1\r\nbody 1\r\n");  // chosen, whatever the kind
    // ESC in the menu: nothing asked, nothing written, the selection undone.
    dos_remove(path("POST.TXT").c_str());
    asked_ = 0;
    con.key(TermKey::esc);
    EXPECT_EQ(post_command(record(1), 2), 0);
    EXPECT_EQ(asked_, 0);
    EXPECT_FALSE(exists(path("POST.TXT")));
    EXPECT_FALSE(flag(1, title_flag::selected));
}

TEST_F(PostTest, SkeletonMenuFillsTheSecondSet) {
    open_log("H FORUMX\r\nT title 1\r\nbody 1\r\n");
    std::memcpy(title_info(title_store.first_title)->id, "FORUMX\0\0", 8);
    std::string s = "1 Reply\r\n2 Thanks\r\n";
    for (int i = 3; i <= 15; ++i) s += "x\r\n";
    s += sj("ヘッダ\r\n1 RE $t\r\n2 THANKS $t\r\nフッタ\r\n1 bye\r\n2 cheers\r\n");
    s += sj("メッセ\r\n1 > \r\n2 | \r\nファイ\r\n1 R$l.TXT\r\n2 T$l.TXT\r\n");
    write(path("FORUMX.STN"), s);
    settings.pad_command = static_cast<char*>(far_calloc(129));
    std::snprintf(settings.pad_command, 129, "%s/", dir_.c_str());
    // The menu names of the set do not count once a skeleton file is set.
    set_text(settings.post_templates[1].mode_names[0], 25, "Forum");
    con.text("2");
    EXPECT_EQ(post_command(record(2), 2), 1);
    EXPECT_EQ(default_, path("T1.TXT"));
    EXPECT_EQ(read(path("T1.TXT")), "THANKS title 1\r\n| T title 1\r\n| body 1\r\ncheers\r\n");
    // ESC in the skeleton menu ends the command before anything is asked.
    asked_ = 0;
    con.key(TermKey::esc);
    EXPECT_EQ(post_command(record(2), 2), 0);
    EXPECT_EQ(asked_, 0);
    EXPECT_EQ(runs(), 1);
}

TEST_F(PostTest, EditorCommandMacrosAndDefault) {
    open_log("T first\r\nbody\r\nT second\r\nbody\r\n");
    write(path("POST.TXT"), "one\r\ntwo\r\n");
    set_text(settings.editor_command, sizeof settings.editor_command, editor_ + " +$l $p $$ $z -L$L");
    select(2);
    EXPECT_EQ(post_titles(record(1), 0), 1);
    // $l: the line where the new text begins; $L: the first title's line.
    EXPECT_EQ(args(1), "+3|" + path("POST.TXT") + "|$|" + dir_ + "/ROVA.@_@|-L3|");
    // An empty editor setting falls back to the user's editor.
    settings.editor_command[0] = 0;
    const char* visual = env_get("VISUAL");
    const std::string saved = visual ? visual : "";
    env_set("VISUAL", "myedit -w");
    EXPECT_EQ(build_editor_command("/x/a b.txt", "/t/ROVA.@_@", 1), "myedit -w /t/ROVA.@_@ '/x/a b.txt'");
    EXPECT_EQ(build_editor_command("p.txt", "", 1), "myedit -w p.txt");
    env_set("VISUAL", visual ? saved.c_str() : nullptr);
}

TEST_F(PostTest, ChangeWatchAfterTheEditor) {
    open_log(titles(1));
    for (int outcome : {-1, -2, 0}) {
        watch_result_ = outcome;
        EXPECT_EQ(post_command(record(1), 1), outcome == 0 ? 1 : outcome);
    }
    EXPECT_EQ(watch_calls_, 3);
}

TEST_F(PostTest, WriteFailureRunsNoEditor) {
    open_log(titles(1));
    ASSERT_TRUE(dos_make_dir(path("ADIR").c_str()));
    InDirectory here(dir_);
    reply_ = "ADIR";  // a directory cannot be opened as the post file
    std::string msg;
    con.action([&] { msg = message_row(); });
    con.key(TermKey::enter);
    EXPECT_EQ(post_titles(record(1), 0), 0);
    EXPECT_NE(msg.find("ﾌｧｲﾙのｵｰﾌﾟﾝに失敗"), std::string::npos) << msg;
    EXPECT_EQ(runs(), 0);
    EXPECT_FALSE(flag(1, title_flag::selected));
}

}  // namespace
}  // namespace rova
