// Key codes: terminal keys and the bytes terminals send through the
// keyboard entries and the bank rules, keys typed ahead, the key names, the
// command table, and the key reader's idle work.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "screen/headless_fixture.h"
#include "screen/commands.h"
#include "screen/keyboard.h"
#include "screen/list_fixture.h"

namespace rova {
namespace {

class KeyboardTest : public HeadlessScreen {};

struct KeyCase {
    const char* name;
    TermKey key;
    uint8_t mods;
    int code;
};

TEST_F(KeyboardTest, TerminalKeysGiveTheirKeyCodes) {
    const KeyCase cases[] = {
        {"F1", TermKey::f1, 0, 0x81},
        {"Shift+F1", TermKey::f1, kModShift, 0xA1},
        {"Ctrl+F1", TermKey::f1, kModCtrl, 0xC1},
        {"Ctrl+Shift+F1", TermKey::f1, kModCtrl | kModShift, 0xF5},
        {"F10", TermKey::f10, 0, 0x8A},
        {"Shift+F10", TermKey::f10, kModShift, 0xAA},
        {"Ctrl+Shift+F10", TermKey::f10, kModCtrl | kModShift, 0xFE},
        {"F11", TermKey::f11, 0, 0x8B},
        {"Ctrl+F12", TermKey::f12, kModCtrl, 0xCC},
        {"Alt+F1 (PF13)", TermKey::f1, kModAlt, 0x8D},
        {"Alt+F4 (PF16)", TermKey::f4, kModAlt, 0xE0},
        {"Alt+Shift+F4 (S+PF16)", TermKey::f4, kModAlt | kModShift, 0xE8},
        {"Alt+Ctrl+F8 (C+PF20)", TermKey::f8, kModAlt | kModCtrl, 0xF4},
        {"Enter", TermKey::enter, 0, 0x0D},
        {"Shift+Enter", TermKey::enter, kModShift, 0xA0},
        {"Ctrl+Enter", TermKey::enter, kModCtrl, 0xC0},
        {"Ctrl+Shift+Enter", TermKey::enter, kModCtrl | kModShift, 0x0D},
        {"Up", TermKey::up, 0, 0x90},
        {"Down", TermKey::down, 0, 0x91},
        {"Left", TermKey::left, 0, 0x92},
        {"Right", TermKey::right, 0, 0x93},
        {"Shift+Up", TermKey::up, kModShift, 0xB0},
        {"Ctrl+Up", TermKey::up, kModCtrl, 0xD0},
        {"Ctrl+Right", TermKey::right, kModCtrl, 0xD3},
        {"Ctrl+Shift+Down", TermKey::down, kModCtrl | kModShift, 0x91},
        {"Home", TermKey::home, 0, 0x96},
        {"End (CLS)", TermKey::end, 0, 0xB6},
        {"Ctrl+Home", TermKey::home, kModCtrl, 0xD6},
        {"PageUp", TermKey::page_up, 0, 0x9C},
        {"PageDown", TermKey::page_down, 0, 0x9E},
        {"Shift+PageUp", TermKey::page_up, kModShift, 0xBC},
        {"Insert", TermKey::insert, 0, 0x98},
        {"Delete", TermKey::del, 0, 0x99},
        {"Shift+Delete", TermKey::del, kModShift, 0xB9},
        {"Esc", TermKey::esc, 0, 0x1B},
        {"Backspace", TermKey::backspace, 0, 0x08},
        {"Tab", TermKey::tab, 0, 0x09},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.name);
        con.key(c.key, c.mods);
        EXPECT_EQ(con_read_command_key(0), c.code);
        EXPECT_TRUE(con.script_done());
    }
}

TEST_F(KeyboardTest, CharactersAndDigits) {
    struct Case {
        const char* text;
        int code;
    };
    const Case cases[] = {
        {" ", 0x20}, {"a", 'a'}, {"A", 'A'}, {"~", '~'},
        {"1", 0x81}, {"9", 0x89}, {"0", 0x8A},  // digits act as PF1..PF10
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        con.text(c.text);
        EXPECT_EQ(con_read_command_key(0), c.code);
    }
    // Text characters of 80h and above have no key code: half-width kana,
    // and a double-byte character is dropped whole (its trail byte never
    // turns into a letter command).
    con.text("ｱ");
    con.text("ア");  // 83h 41h
    con.text("、");  // 81h 41h
    con.text("x");
    EXPECT_EQ(con_read_command_key(0), 'x');
}

TEST_F(KeyboardTest, BankRulesOnKeyboardEntries) {
    auto no_next = [] { return uint8_t{0}; };
    struct Case {
        FmrKey key;
        int code[4];  // banks 0..3
    };
    const Case cases[] = {
        {{'1', 0x02, 0, 0, false, 0}, {0x81, 0xA1, 0xC1, 0xF5}},  // digit row by scan code
        {{'0', 0x0B, 0, 0, false, 0}, {0x8A, 0xAA, 0xCA, 0xFE}},
        {{'5', 0x00, 0, 0, false, 0}, {0x85, 0xA5, 0xC5, 0xF9}},  // digit by character
        {{'0', 0x00, 0, 0, false, 0}, {0x8A, 0xAA, 0xCA, 0xFE}},
        {{0x0D, 0x1C, 0, 0, false, 0}, {0x0D, 0xA0, 0xC0, 0x0D}},
        {{0x00, 0x72, 0x80, 0, false, 0}, {0x9B, 0xBB, 0xDB, 0x9B}},  // 取消
        {{0x00, 0x73, 0x80, 0, false, 0}, {0x9A, 0xBA, 0xDA, 0x9A}},  // 実行
        {{0x00, 0x4B, 0x80, 0, false, 0}, {0x97, 0xB7, 0xD7, 0x97}},  // ｾﾝﾀﾘﾝｸﾞ
        {{0x00, 0x29, 0x80, 0, false, 0}, {0x9F, 0xBF, 0xDF, 0x9F}},  // 改頁
        {{0x00, 0x6C, 0x80, 0, false, 0}, {0x9D, 0xBD, 0xDD, 0x9D}},  // 頁指定
        {{0x81, 0x00, 0, 0, false, 0}, {0xAA, 0xAA, 0xAA, 0xAA}},
        {{0xB1, 0x00, 0, 0, false, 0}, {-1, -1, -1, -1}},
        {{0x0C, 0x00, 0, 0, false, 0}, {0x96, 0xB6, 0xD6, 0x96}},
    };
    for (const Case& c : cases) {
        for (int bank = 0; bank < 4; ++bank) {
            SCOPED_TRACE(testing::Message() << "c=" << int(c.key.c) << " k=" << int(c.key.k) << " bank " << bank);
            EXPECT_EQ(key_code_of(c.key, bank, no_next), c.code[bank]);
        }
    }
    // PF keys: FFh and the code byte of the definition.
    const FmrKey pf{0xFF, 0, 0x80, 0, false, 0};
    struct Pf {
        char code_byte;
        int bank;
        int code;
    };
    const Pf pfs[] = {
        {'1', 0, 0x81}, {'1', 3, 0xF5}, {';', 1, 0xAB}, {'?', 3, 0x8F}, {'@', 0, 0xE0},
        {'@', 2, 0xF0}, {'D', 1, 0xEC}, {'E', 0, 0x94}, {'F', 1, 0xB5}, {'Z', 0, -1},
    };
    for (const Pf& p : pfs) {
        SCOPED_TRACE(p.code_byte);
        EXPECT_EQ(key_code_of(pf, p.bank, [&] { return static_cast<uint8_t>(p.code_byte); }), p.code);
    }
}

TEST_F(KeyboardTest, MachineTypesRedefineTheirKeys) {
    con_restore(0);
    settings.machine_type = 2;  // ten PF keys, control keys left alone
    ASSERT_EQ(con_setup(2), 1);
    con.key(TermKey::f11);  // not redefined: sends nothing
    con.key(TermKey::del);  // DEL as it is
    EXPECT_EQ(con_read_command_key(0), 0x99);  // still 削除 by its scan code
    con.key(TermKey::f10);
    EXPECT_EQ(con_read_command_key(0), 0x8A);
    con_restore(0);
    con.key(TermKey::f1);  // restored: PF keys send nothing outside the screens
    EXPECT_FALSE(con.key_ready());
    settings.machine_type = 0;
    ASSERT_EQ(con_setup(2), 1);
}

TEST_F(KeyboardTest, LabelBankFollowsTheModifiers) {
    static std::vector<int> shown;
    shown.clear();
    screen_hooks.show_key_labels = [](int bank) { shown.push_back(bank); };
    con.key(TermKey::f3, kModCtrl);
    EXPECT_EQ(con_read_command_key(0), 0xC3);
    EXPECT_EQ(shown, (std::vector<int>{2, 0}));
    EXPECT_EQ(screen_state.label_bank, 0);

    // The line editor and the auto display show the input bank throughout.
    shown.clear();
    screen_state.screen_mode = 6;
    con.key(TermKey::f3, kModShift);
    EXPECT_EQ(con_read_command_key(0), 0xA3);
    EXPECT_EQ(shown, (std::vector<int>{4}));
}

// A terminal reports the modifiers with the key they modify: with bank
// cycling on, that key still selects its own bank.
TEST_F(KeyboardTest, BankCyclingTakesTheBankOfTheKeysModifiers) {
    settings.pf_bank_cycling = 1;
    const KeyCase cases[] = {
        {"Ctrl+F8", TermKey::f8, kModCtrl, 0xC8},
        {"Ctrl+Shift+F8", TermKey::f8, kModCtrl | kModShift, 0xFC},
        {"Shift+F8", TermKey::f8, kModShift, 0xA8},
        {"F8", TermKey::f8, 0, 0x88},
        {"Ctrl+Up", TermKey::up, kModCtrl, 0xD0},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.name);
        con.key(c.key, c.mods);
        EXPECT_EQ(con_read_command_key(0), c.code);
    }
}

// What terminals send, read whole: every escape sequence either names its
// key or is dropped whole, so none of it acts as ESC, digits or letters.
// Each row is followed by a plain "z", which must come next.
TEST_F(KeyboardTest, EscapeSequencesGiveTheirKeyCodesOrNothing) {
    struct Case {
        const char* bytes;
        std::vector<int> codes;
    };
    const Case cases[] = {
        // Cursor keys: normal and application mode, every modifier (2 Shift,
        // 3 Alt, 4 Alt+Shift, 5 Ctrl, 6 Ctrl+Shift, 7 Ctrl+Alt, 8 all).
        {"\x1b[A", {0x90}}, {"\x1bOA", {0x90}}, {"\x1b[1;2A", {0xB0}}, {"\x1b[1;3A", {0x90}},
        {"\x1b[1;4A", {0xB0}}, {"\x1b[1;5A", {0xD0}}, {"\x1b[1;6A", {0x90}}, {"\x1b[1;7A", {0xD0}},
        {"\x1b[1;8A", {0x90}}, {"\x1b[1;2B", {0xB1}}, {"\x1b[1;5C", {0xD3}}, {"\x1b[1;2D", {0xB2}},
        {"\x1bO2B", {0xB1}},
        // Home and End (CLS) in their forms.
        {"\x1b[H", {0x96}}, {"\x1bOH", {0x96}}, {"\x1b[1~", {0x96}}, {"\x1b[7~", {0x96}},
        {"\x1b[F", {0xB6}}, {"\x1b[4~", {0xB6}}, {"\x1b[1;5H", {0xD6}},
        // F1-F4: SS3, the modified CSI forms, the old ESC O m P form, CSI 11~.
        {"\x1bOP", {0x81}}, {"\x1b[1;2P", {0xA1}}, {"\x1b[1;5P", {0xC1}}, {"\x1b[1;6P", {0xF5}},
        {"\x1b[1;3P", {0x8D}}, {"\x1b[1;4Q", {0xAE}}, {"\x1b[1;7S", {0xF0}}, {"\x1bO2P", {0xA1}},
        {"\x1b[11~", {0x81}}, {"\x1b[14;5~", {0xC4}},
        // F5-F12 by CSI n ~ with every bank; Alt+F5-F8 are PF17-PF20.
        {"\x1b[15~", {0x85}}, {"\x1b[18;2~", {0xA7}}, {"\x1b[19;5~", {0xC8}}, {"\x1b[19;6~", {0xFC}},
        {"\x1b[19;3~", {0xE4}}, {"\x1b[19;4~", {0xEC}}, {"\x1b[21~", {0x8A}}, {"\x1b[23~", {0x8B}},
        {"\x1b[24;5~", {0xCC}}, {"\x1b[20;6~", {0xFD}},
        // Editing keys.
        {"\x1b[5~", {0x9C}}, {"\x1b[6;2~", {0xBE}}, {"\x1b[2~", {0x98}}, {"\x1b[3~", {0x99}},
        {"\x1b[3;2~", {0xB9}}, {"\x1b[Z", {0x09}},
        // Return with modifiers: CSI u, modifyOtherKeys, the keypad's Enter.
        {"\x1b[13u", {0x0D}}, {"\x1b[13;2u", {0xA0}}, {"\x1b[27;5;13~", {0xC0}}, {"\x1b[13;6u", {0x0D}},
        {"\x1bOM", {0x0D}},
        // Characters reported as codes, and the keypad in application mode.
        {"\x1b[97u", {'a'}}, {"\x1b[97;2u", {'A'}}, {"\x1b[27;2;65~", {'A'}}, {"\x1b[97;5u", {0x01}},
        {"\x1b[27;5;97~", {0x01}}, {"\x1b[27u", {0x1B}}, {"\x1bOk", {'+'}}, {"\x1bOq", {0x81}},
        // Alt with a character is one key that no command has; the same key
        // through CSI u and modifyOtherKeys.
        {"\x1bq", {0xE5}}, {"\x1bQ", {0xE5}}, {"\x1b" "1", {0xE5}}, {"\x1b\xe3\x81\x82", {0xE5}},
        {"\x1b[113;3u", {0xE5}}, {"\x1b[27;3;113~", {0xE5}},
        // ESC before a sequence (Alt), a lone ESC, ESC before a control key.
        {"\x1b\x1b[B", {0x91}}, {"\x1b", {0x1B}}, {"\x1b\x1b", {0x1B, 0x1B}}, {"\x1b\r", {0x1B, 0x0D}},
        // Unknown sequences are dropped whole.
        {"\x1b[?1;2c", {}}, {"\x1b[200~", {}}, {"\x1b[1;2E", {}}, {"\x1b[38;5;1m", {}}, {"\x1b[1$x", {}},
        {"\x1b[99~", {}}, {"\x1bO5Z", {}}, {"\x1b[57399u", {}}, {"\x1b[97;1:3u", {}}, {"\x1b[5A", {}},
        {"\x1b[>0;1;2u", {}}, {"\x1b[1;2;3;4;5;6;7;8;9~", {}},
        // Garbage longer than any sequence, and one broken by a control byte.
        {"\x1b[1111111111111111111111111111111111111111111111111111111111111111111111111A", {}},
        {"\x1b[1;2\r", {0x0D}},
        // Bytes that are no UTF-8.
        {"\xff\xc3(", {'('}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::string(c.bytes)));
        con.bytes(c.bytes);
        con.text("z");
        for (int code : c.codes) EXPECT_EQ(con_read_command_key(0), code);
        EXPECT_EQ(con_read_command_key(0), 'z');
        EXPECT_FALSE(con.key_ready());
    }
}

class TypeAheadTest : public ListScreen {};

// Key repeat, a paste or a slow link bring keys in bursts: each key counts.
TEST_F(TypeAheadTest, KeysInOneBurstAllCount) {
    open_log(titles(12));
    std::string six_downs;
    for (int i = 0; i < 6; ++i) six_downs += "\x1b[B";
    con.bytes(six_downs);
    snap();
    con.bytes("\x1b[A\x1b[A" "4");  // two up, then PF4 (help) whose page ESC leaves
    con.text("\x1b");
    snap();
    quit_keys();
    EXPECT_EQ(title_list_run(0), kListQuit);
    ASSERT_EQ(snaps_.size(), 2u);
    EXPECT_EQ(snaps_[0].cursor, 9);  // title 7
    EXPECT_EQ(snaps_[1].cursor, 7);  // title 5, after the help page
}

TEST_F(KeyboardTest, KeyReadClearsTheMessage) {
    static int mode_texts = 0;
    mode_texts = 0;
    screen_hooks.draw_mode_text = [] { ++mode_texts; };
    con_message("note");
    con.text("a");
    con.text("b");
    EXPECT_EQ(con_read_command_key(0), 'a');
    EXPECT_EQ(screen_state.message_shown, 0);
    EXPECT_EQ(mode_texts, 1);
    EXPECT_EQ(con_read_command_key(0), 'b');
    EXPECT_EQ(mode_texts, 1);
}

TEST_F(KeyboardTest, WaitKeyTakesOneKeyAndDropsTheRestOfIt) {
    con.key(TermKey::f5);  // FFh and '5': both gone after the wait
    con.text("k");
    con_wait_key();
    EXPECT_EQ(con_read_command_key(0), 'k');
}

TEST_F(KeyboardTest, IdleWorkWhileWaiting) {
    static int reads = 0;
    reads = 0;
    screen_hooks.background_read = [] { ++reads; };
    settings.reread_wait = 3;
    screen_state.last_key_ms = con_clock_ms();
    con.idle(7500);
    con.text("x");
    EXPECT_EQ(con_read_command_key(1), 'x');
    EXPECT_EQ(reads, 2);

    // The auto display returns key code 0 when its step has passed.
    screen_state.auto_display_step_s = 5;
    con.idle(5500);
    EXPECT_EQ(con_read_command_key(2), 0);
    EXPECT_FALSE(screen_state.auto_display_tick);
    con.text("y");
    EXPECT_EQ(con_read_command_key(2), 'y');
}

TEST(KeyNames, TableIsTwoWay) {
    int named = 0;
    for (int c = 0; c < 256; ++c) {
        const char* name = key_name(static_cast<uint8_t>(c));
        if (!name) continue;
        ++named;
        EXPECT_EQ(key_code_from_name(name), c) << std::hex << c;
    }
    EXPECT_EQ(key_code_from_name("none"), -1);
    struct Case {
        uint8_t code;
        const char* utf8;  // nullptr: no name
    };
    const Case cases[] = {
        {0x00, "^@"}, {0x08, "BS"}, {0x0D, "ﾘﾀｰﾝ"}, {0x1B, "ESC"}, {0x1F, "^_"}, {0x20, "空白"},
        {0x21, "!"}, {0x22, nullptr}, {0x5F, "~"}, {0x7D, "}"}, {0x7E, "0x7E"}, {0x7F, nullptr},
        {0x80, nullptr}, {0x8F, "PF15"}, {0x93, "→"}, {0x97, "ｾﾝﾀﾘﾝｸﾞ"}, {0xA0, "S+ﾘﾀｰﾝ"},
        {0xB6, "CLS"}, {0xD6, "C+HOME"}, {0xDF, "C+改頁"}, {0xE4, "PF20"}, {0xE5, nullptr},
        {0xEC, "S+PF20"}, {0xEF, nullptr}, {0xF5, "SC+PF1"}, {0xFE, "SC+PF10"}, {0xFF, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.code));
        const char* name = key_name(c.code);
        if (!c.utf8) {
            EXPECT_EQ(name, nullptr);
        } else {
            ASSERT_NE(name, nullptr);
            EXPECT_EQ(name, utf8_to_sjis(c.utf8));
        }
    }
}

TEST(CommandTable, EveryLabelSlotOnceAndLabelsFiveColumns) {
    std::set<int> codes, slots;
    for (const CommandInfo& c : kCommandTable) {
        EXPECT_TRUE(codes.insert(c.code).second) << std::hex << int(c.code);
        for (int slot : {c.slot, c.alt_slot}) {
            if (slot >= 0) {
                EXPECT_TRUE(slots.insert(slot).second) << slot;
            }
        }
        for (const char* label : {c.label, c.alt_label}) {
            if (label) {
                EXPECT_EQ(std::strlen(label), 5u) << std::hex << int(c.code);
            }
        }
        EXPECT_EQ(command_info(c.code), &c);
    }
    for (int s = 0; s < 68; ++s) EXPECT_TRUE(slots.count(s)) << s;
    EXPECT_TRUE(slots.count(109) && slots.count(111) && slots.count(112));
    EXPECT_EQ(command_info(0x07), nullptr);
    // Commands of the title list only: the view has neither the action nor
    // its help.
    for (uint8_t code : {0xA4, 0xC1, 0xC6, 0xC7, 0xF5, 0xFC}) {
        ASSERT_NE(command_info(code), nullptr);
        EXPECT_EQ(command_info(code)->view, nullptr);
        EXPECT_EQ(command_help(*command_info(code), true), nullptr);
        EXPECT_NE(command_help(*command_info(code), false), nullptr);
    }
    EXPECT_EQ(std::string(command_help(*command_info(0x88), true)), utf8_to_sjis("指定単語での検索して個数通知"));
    EXPECT_EQ(std::string(command_help(*command_info(0x88), false)), utf8_to_sjis("指定単語での検索絞り込み"));
    // A command the help names on a screen does something there.
    for (const CommandInfo& c : kCommandTable) {
        if (command_help(c, false)) {
            EXPECT_NE(c.list, nullptr) << std::hex << int(c.code);
        }
        if (command_help(c, true)) {
            EXPECT_NE(c.view, nullptr) << std::hex << int(c.code);
        }
    }
}

}  // namespace
}  // namespace rova
