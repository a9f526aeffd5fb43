// The line editor: sessions of keys on the message line.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/env.h"
#include "screen/headless_fixture.h"
#include "screen/keyboard.h"
#include "screen/line_editor.h"

namespace rova {
namespace {

class LineEditorTest : public HeadlessScreen {
protected:
    // Edits `initial` with capacity `cap` after a prompt; returns the text.
    std::string edit(const std::string& initial, int cap = 60, int path_mode = 0) {
        std::vector<uint8_t> buf(static_cast<size_t>(cap) + 3, 0);
        buf[0] = static_cast<uint8_t>(cap);
        std::memcpy(buf.data() + 2, initial.data(), initial.size());
        con_clear_message_line();
        con_prompt("> ");
        const int len = con_input_line(buf.data(), path_mode);
        EXPECT_EQ(len, buf[1]);
        EXPECT_EQ(buf[2 + len], 0);
        return std::string(reinterpret_cast<char*>(buf.data() + 2), static_cast<size_t>(len));
    }
};

TEST_F(LineEditorTest, TypesShiftJisText) {
    con.text("ログ abc\r");
    EXPECT_EQ(edit(""), sj("ログ abc"));
    EXPECT_EQ(message_row(), "> ログ abc");
    EXPECT_EQ(screen_state.screen_mode, 1);  // back from 8
    EXPECT_FALSE(con.cursor_shown());
}

// F8 and a word sent in one burst (typed fast, pasted, a slow link): the
// word is the search text, nothing typed ahead is lost.
TEST_F(LineEditorTest, KeepsWhatWasTypedAhead) {
    con.bytes("\x1b[19~word\r");
    EXPECT_EQ(con_read_command_key(0), 0x88);
    EXPECT_EQ(edit(""), "word");
}

TEST_F(LineEditorTest, EditingKeys) {
    struct Step {
        const char* name;
        std::string initial;
        std::vector<TermKeyEvent> keys;
        std::string result;  // UTF-8
    };
    auto k = [](TermKey key) { return TermKeyEvent{key, 0, ""}; };
    auto t = [](const char* s) { return TermKeyEvent{TermKey::character, 0, s}; };
    const Step steps[] = {
        {"BS removes a whole double-byte character", sj("aあい"), {k(TermKey::backspace)}, "aあ"},
        {"BS at the start does nothing", "ab", {k(TermKey::home), k(TermKey::backspace)}, "ab"},
        {"left moves over a double-byte character as one", sj("あい"),
         {k(TermKey::left), t("x")}, "あxい"},
        {"HOME then insert", "bc", {k(TermKey::home), t("a")}, "abc"},
        {"CLS goes to the end", "ab", {k(TermKey::home), k(TermKey::end), t("c")}, "abc"},
        {"DEL removes at the position", sj("あいう"),
         {k(TermKey::home), k(TermKey::right), k(TermKey::del)}, "あう"},
        {"DEL at the end does nothing", "ab", {k(TermKey::del)}, "ab"},
        {"right stops at the end", "ab", {k(TermKey::right), t("c")}, "abc"},
        {"TAB is a blank", "a", {k(TermKey::tab), t("b")}, "a b"},
        {"a PF key changes nothing", "ab", {k(TermKey::f1), k(TermKey::f12)}, "ab"},
        {"^X clears the text", "abc", {t("\x18"), t("d")}, "d"},
        {"control characters are ignored", "a", {t("\x01"), t("\x7f")}, "a"},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        for (const TermKeyEvent& ev : s.keys) {
            if (ev.key == TermKey::character) con.text(ev.text);
            else con.key(ev.key, ev.mods);
        }
        con.key(TermKey::enter);
        EXPECT_EQ(edit(s.initial), sj(s.result));
    }
}

TEST_F(LineEditorTest, OverwriteModeReplacesCharactersAndPersists) {
    ASSERT_TRUE(screen_state.insert_mode);
    con.key(TermKey::insert);
    con.key(TermKey::home);
    con.text("x");   // over あ: one character for one
    con.text("い");  // over b
    con.text("\r");
    EXPECT_EQ(edit(sj("あbc")), sj("xいc"));
    EXPECT_FALSE(screen_state.insert_mode);

    // The mode is kept for the next edit; the console's sequence toggles too.
    con.key(TermKey::home);
    con.text("z");
    con.sjis("\x1bP");  // ESC P arrives in one burst
    con.text("y\r");
    EXPECT_EQ(edit("ab"), "zyb");
    EXPECT_TRUE(screen_state.insert_mode);
}

TEST_F(LineEditorTest, EscapeAloneAndArrowsEndTheEdit) {
    con.key(TermKey::esc);
    EXPECT_EQ(edit("abc"), "\x1b");
    con.key(TermKey::up);
    EXPECT_EQ(edit("abc"), "\x1e");
    con.key(TermKey::down);
    EXPECT_EQ(edit("abc"), "\x1f");
    // ESC with a byte that came with it is an editing sequence.
    con.sjis("\x1b<");
    con.text("x\r");
    EXPECT_EQ(edit("ab"), "axb");
    con.sjis("\x1b?");  // unknown: both dropped
    con.text("\r");
    EXPECT_EQ(edit("ab"), "ab");
}

TEST_F(LineEditorTest, PathModeUpRemovesOnePathElementAtATime) {
    const char* const expected[] = {
        "C:\\DIR1\\DIR2\\FILE.", "C:\\DIR1\\DIR2\\", "C:\\DIR1\\", "C:\\", "C:", "",
    };
    std::string path = "C:\\DIR1\\DIR2\\FILE.TXT";
    for (const char* want : expected) {
        SCOPED_TRACE(want);
        con.key(TermKey::up);
        con.key(TermKey::enter);
        path = edit(path, 60, 1);
        EXPECT_EQ(path, want);
    }
    // A trail byte 5Ch is not a separator: 表 is 95h 5Ch.
    con.key(TermKey::down);
    con.key(TermKey::enter);
    EXPECT_EQ(edit(sj("C:\\表"), 60, 1), "C:\\");
    con.text("\x18\r");
    EXPECT_EQ(edit("C:\\A.B", 60, 1), "C:\\A.");
}

TEST_F(LineEditorTest, CapacityDropsWhatDoesNotFit) {
    con.text("abcdefg\r");
    EXPECT_EQ(edit("", 5), "abcde");
    con.text("あ\r");  // one byte of room: the pair is dropped whole
    EXPECT_EQ(edit("abcd", 5), "abcd");
    con.text("あい\r");
    EXPECT_EQ(edit("a", 5), sj("aあい"));
    // Overwriting in a full buffer replaces the character.
    screen_state.insert_mode = false;
    con.key(TermKey::home);
    con.text("う\r");
    EXPECT_EQ(edit(sj("あいa"), 5), sj("ういa"));
}

TEST_F(LineEditorTest, EnvironmentReferencesExpand) {
    env_set("ROVA_TEST_DIR", "/tmp/x");
    con.text("%rova_test_dir%/y\r");
    EXPECT_EQ(edit(""), "/tmp/x/y");
    con.text("\r");
    EXPECT_EQ(edit("%ROVA_TEST_DIR%"), "/tmp/x");
    con.text("\r");
    EXPECT_EQ(edit("%ROVA_TEST_UNSET%"), "%ROVA_TEST_UNSET%");
    env_set("ROVA_TEST_DIR", nullptr);
}

TEST_F(LineEditorTest, ShowsTheInputBankWhileEditing) {
    static std::vector<int> banks;
    banks.clear();
    screen_hooks.show_key_labels = [](int bank) { banks.push_back(bank); };
    con.action([] { EXPECT_EQ(screen_state.screen_mode, 8); });
    con.text("a\r");
    edit("");
    ASSERT_GE(banks.size(), 2u);
    EXPECT_EQ(banks.front(), 4);
    EXPECT_EQ(banks.back(), 0);
}

}  // namespace
}  // namespace rova
