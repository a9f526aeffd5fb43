// ROVA.CFG: search, version line, keyword lines, value kinds and blocks.
#include <functional>

#include "config_test_util.h"

namespace rova::testing {
namespace {

using Config = ConfigTest;

// Writes small configuration files, loads them and checks the global settings afterwards.
// load_text is given a whole file with its version line, load only the setting lines. A load
// empties the block tables but leaves keyword settings as they were, so loops over independent
// cases call settings_reset or set their own starting values first. Stored texts are Shift-JIS;
// text turns them into UTF-8 for comparison. The two tests that run out of memory limit the heap
// for one load and lift the limit before checking.
std::string text(const char* sjis) { return u8(sjis); }

// The first byte is skipped and the version read behind it: 1.80 and 1.72 pass, and text after the
// number does not matter. Result 0 means the file was read, 2 that the version was refused.
TEST_F(Config, VersionLine) {
    struct Case {
        const char* first_line;
        int result;
    } cases[] = {
        {";1.80", 0},
        {"V1.80 any comment", 0},
        {"#1.72", 0},
        {"V1.79", 2},
        {"1.80", 2},  // the first byte is free, so this reads ".80"
        {"V1.8", 2},
    };
    for (const Case& c : cases) {
        settings_reset();
        EXPECT_EQ(load_text(std::string(c.first_line) + "\n確認=0\n"), c.result) << c.first_line;
        // A wrong version stops before any setting line.
        EXPECT_EQ(settings.confirm_quit, c.result == 0 ? 0 : 1) << c.first_line;
    }
    EXPECT_EQ(load_text(""), kConfigNotFound);  // empty file
}

TEST_F(Config, MissingFileKeepsDefaults) {
    // The file does not exist and the search finds no other, so the path must come back unchanged.
    std::snprintf(path_, sizeof path_, "%s", (dir_ / "nowhere.cfg").c_str());
    EXPECT_EQ(load_config(path_, sizeof path_), kConfigNotFound);
    EXPECT_STREQ(path_, (dir_ / "nowhere.cfg").c_str());
    EXPECT_EQ(settings.type_delay, 20);
    EXPECT_STREQ(settings.print_command, "lpr");
}

// The files are created from the last place searched to the first. Each new file has to win over
// those already there, and the タイプ value tells which one was read.
TEST_F(Config, SearchOrderAndPathWrittenBack) {
    std::filesystem::create_directories(dir_ / "xdg" / "rova");
    std::filesystem::create_directories(dir_ / "bin");
    const std::string xdg = (dir_ / "xdg" / "rova" / "ROVA.CFG").string();
    const std::string bin = (dir_ / "bin" / "ROVA.CFG").string();
    write_file(bin, sj("V1.80\nタイプ=3\n"));

    // A load writes the path it found into path_, so a name that does not open has to be put back
    // before each search.
    std::strcpy(path_, "missing.cfg");
    ASSERT_EQ(load_config(path_, sizeof path_), kConfigRead);
    EXPECT_STREQ(path_, bin.c_str());
    EXPECT_EQ(settings.type_delay, 3);

    write_file(xdg, sj("V1.80\nタイプ=2\n"));
    std::strcpy(path_, "missing.cfg");
    ASSERT_EQ(load_config(path_, sizeof path_), kConfigRead);
    EXPECT_STREQ(path_, xdg.c_str());
    EXPECT_EQ(settings.type_delay, 2);

    // The current directory comes before both; the name is matched as DOS
    // would, whatever its case.
    write_file(dir_ / "rova.cfg", sj("V1.80\nタイプ=1\n"));
    path_[0] = 0;
    ASSERT_EQ(load_config(path_, sizeof path_), kConfigRead);
    // The file in the current directory is reported as a DOS path with a drive, unlike the two
    // before it, which come back as host paths.
    EXPECT_EQ(std::string(path_).substr(0, 3), "C:\\");
    EXPECT_EQ(settings.type_delay, 1);
    // The path written back opens the same file.
    settings.type_delay = 0;
    // type_delay was set to 0 before this load, so a 1 can only come from reading the file again.
    ASSERT_EQ(load_config(path_, sizeof path_), kConfigRead);
    EXPECT_EQ(settings.type_delay, 1);

    // A path that opens is used as it is, even where a search would find one.
    write_file(dir_ / "own.cfg", sj("V1.80\nタイプ=9\n"));
    std::strcpy(path_, "own.cfg");
    ASSERT_EQ(load_config(path_, sizeof path_), kConfigRead);
    EXPECT_STREQ(path_, "own.cfg");
    EXPECT_EQ(settings.type_delay, 9);
}

// The extension is looked for after the last '/' or '\\' only. It is replaced if there is one,
// otherwise ".cfg" is added.
TEST_F(Config, ProgramPathGivesConfigPath) {
    struct Case {
        const char* program;
        const char* expected;
    } cases[] = {
        {"/usr/local/bin/rova", "/usr/local/bin/rova.cfg"},
        {"rova", "rova.cfg"},
        {"C:\\TOOLS\\ROVA.EXE", "C:\\TOOLS\\ROVA.cfg"},
        // A '.' in a directory name is not the extension.
        {"/home/me/.local/bin/rova", "/home/me/.local/bin/rova.cfg"},
        {"./rova", "./rova.cfg"},
    };
    for (const Case& c : cases) {
        config_path_from_program(c.program);
        EXPECT_STREQ(config_path, c.expected) << c.program;
    }
    // 306 characters are too long for a configuration path. The result is an empty string, not a
    // cut-off path that would name some other file.
    config_path_from_program(("/" + std::string(300, 'd') + "/rova").c_str());
    EXPECT_STREQ(config_path, "");
}

// One setting line, and what it must do.
struct LineCase {
    const char* line;  // UTF-8
    // A function, because the table is built before any line is loaded. A plain value would hold
    // the setting as it was before the load.
    std::function<std::string()> get;
    std::string expected;
};

std::string num(int v) { return std::to_string(v); }

TEST_F(Config, SettingLines) {
    // Some rows join two settings into one string to show that the neighbouring keyword was not
    // hit. With ソートﾓｰﾄﾞ=2 the result "20" means directory mode 2 and file list mode still 0;
    // ソート２=2 gives "02".
    const LineCase cases[] = {
        // A keyword without '=' sets its number or flag to 0, its text empty.
        {"確認", [] { return num(settings.confirm_quit); }, "0"},
        {"エ", [] { return std::string(settings.editor_command); }, ""},
        // Only a prefix is compared: エディタ matches the row "エ".
        {"エディタ=VZ", [] { return std::string(settings.editor_command); }, "VZ"},
        // Flags take the first character only.
        {"Ｔ=16", [] { return num(settings.tab_width); }, "1"},
        {"待=x", [] { return num(settings.reread_wait); }, "0"},
        {"未=3", [] { return num(settings.read_tracking_mode); }, "3"},
        // Numbers take up to three digits.
        {"EMS=999", [] { return num(settings.use_ems); }, "999"},
        {"EMS=1234", [] { return num(settings.use_ems); }, "123"},
        {"読=12abc", [] { return num(settings.reread_count); }, "12"},
        {"自動表示=x", [] { return num(settings.auto_display_interval); }, "0"},
        // Full-width タイトル matches "タイト", not the half-width "ﾀｲﾄﾙ表".
        {"タイトル表示=1", [] { return text(settings.title_list_header) + "/" + num(settings.title_display_mode); },
         "1/0"},
        {"ﾀｲﾄﾙ表示=1", [] { return text(settings.title_list_header) + "/" + num(settings.title_display_mode); },
         "/1"},
        {"ソートﾓｰﾄﾞ=2", [] { return num(settings.dir_sort_mode) + num(settings.file_list_sort_mode); }, "20"},
        {"ソート２=2", [] { return num(settings.dir_sort_mode) + num(settings.file_list_sort_mode); }, "02"},
        {"印刷ﾌﾟﾛｸﾞﾗﾑ=lp -d x", [] { return std::string(settings.print_command); }, "lp -d x"},
        {"印刷ｾﾊﾟﾚｰﾀ=^L", [] { return std::string(settings.print_separator); }, "^L"},
        {"ﾛｸﾞ=1", [] { return num(settings.dlm_flag) + text(settings.log_dir); }, "1"},
        {"ﾒﾓﾘ=1", [] { return num(settings.compact_titles); }, "1"},
        {"新発言ﾓｰﾄﾞ", [] { return num(settings.post_per_title); }, "0"},
        {"発言ﾓｰﾄﾞ=1", [] { return num(settings.post_per_title); }, "1"},
        {"INETﾓｰﾄﾞ=3", [] { return num(settings.inet_mode); }, "3"},
        // text(50): cut at 50 bytes, never inside a double-byte character.
        {"発言先=aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa漢字",
         [] { return std::string(settings.post_file); }, std::string(49, 'a')},
        // Control bytes become blanks.
        {"ハンドル=さん\t:x", [] { return text(settings.handle_name); }, "さん :x"},
        {"記=/var/lib/rova/ROVA.DAT", [] { return std::string(settings.unread_file); }, "/var/lib/rova/ROVA.DAT"},
        // Comments and unknown keywords change nothing.
        {";確認=0", [] { return num(settings.confirm_quit); }, "1"},
        {"不明=0", [] { return num(settings.confirm_quit); }, "1"},
        {" 確認=0", [] { return num(settings.confirm_quit); }, "1"},
    };
    for (const LineCase& c : cases) {
        // Keyword settings outlive a load, so without this a row could pass on the value set by
        // the row before it.
        settings_reset();
        ASSERT_EQ(load(std::string(c.line) + "\n"), kConfigRead) << c.line;
        EXPECT_EQ(c.get(), c.expected) << c.line;
    }
}

TEST_F(Config, EnvironmentReferencesInTexts) {
    ASSERT_EQ(load("切り出し=%TEMP%\\CUT.TXT\n"), kConfigRead);
    // A reference to a variable that is not set stays in the text as written. Once TEMP is set it
    // is replaced, and %temp% finds it too, since case does not matter in the name.
    EXPECT_STREQ(settings.cut_default_file, "%TEMP%\\CUT.TXT");
    env_set("TEMP", "/tmp/work");
    ASSERT_EQ(load("切り出し=%temp%\\CUT.TXT\n"), kConfigRead);
    EXPECT_STREQ(settings.cut_default_file, "/tmp/work\\CUT.TXT");
}

// Drives count from A as 0, so C is 2 and D is 3. A path without a drive letter is given drive 2.
// References are replaced in the value as well, so %TEMP%/logs is stored as /data/logs.
TEST_F(Config, LogDirectory) {
    env_set("TEMP", "/data");
    struct Case {
        const char* line;
        int drive;
        const char* dir;
    } cases[] = {
        {"ログ=D:\\LOGS", 3, "\\LOGS"},
        {"ログ=c:/logs", 2, "/logs"},
        {"ログ=%TEMP%/logs", 2, "/data/logs"},
        {"ログ", 2, "start"},  // an empty value changes nothing
        {"ログ=1:x", 2, "1:x"},  // not a drive letter
    };
    for (const Case& c : cases) {
        // 5 and "start" are not what any line would set, so they show whether a line left the
        // settings alone.
        settings.log_drive = 5;
        std::strcpy(settings.log_dir, "start");
        ASSERT_EQ(load(std::string(c.line) + "\n"), kConfigRead);
        // For the row that changes nothing the drive must still be the 5 set above; the 2 in its
        // table row is not used.
        EXPECT_EQ(settings.log_drive, std::string(c.dir) == "start" ? 5 : c.drive) << c.line;
        EXPECT_STREQ(settings.log_dir, c.dir) << c.line;
    }
}

TEST_F(Config, PadCommand) {
    ASSERT_EQ(load("PAD=/home/me/skel\n"), kConfigRead);
    ASSERT_NE(settings.pad_command, nullptr);
    EXPECT_STREQ(settings.pad_command, "/home/me/skel");
    // Set again, then emptied: the buffer is given back.
    ASSERT_EQ(load("PAD=a\nPAD=\n"), kConfigRead);
    // No command is a null pointer, not an empty string, so users of pad_command have to test for
    // null first.
    EXPECT_EQ(settings.pad_command, nullptr);
}

// The value is cut into pieces of two bytes, one for each entry. Entries the value does not reach
// keep their defaults.
TEST_F(Config, TreeChars) {
    ASSERT_EQ(load("ツ=`-|.e\n"), kConfigRead);
    EXPECT_STREQ(settings.tree_chars[0], "`-");
    EXPECT_STREQ(settings.tree_chars[1], "|.");
    EXPECT_STREQ(settings.tree_chars[2], "e");   // odd last byte
    EXPECT_STREQ(settings.tree_chars[3], "+-");  // not reached
    settings_reset();
    // A full-width line character is two bytes in Shift-JIS and fills one entry by itself, so the
    // fourth character lands in entry 3.
    ASSERT_EQ(load("ツ=├─│└\n"), kConfigRead);
    EXPECT_EQ(text(settings.tree_chars[3]), "└");
}

TEST_F(Config, BlockEndsAtFirstNonDigitLineAndUsesItUp) {
    // The keyword written straight after the block is lost ...
    ASSERT_EQ(load("色\n1=1\n確認=0\nＹ=0\n"), kConfigRead);
    // 確認=0 only served to end the block, so the default 1 stays. The line after it is read as a
    // setting again.
    EXPECT_EQ(settings.confirm_quit, 1);
    EXPECT_EQ(settings.yes_no_default, 0);
    // ... a blank line ends it safely.
    ASSERT_EQ(load("色\n1=1\n\n確認=0\n"), kConfigRead);
    EXPECT_EQ(settings.confirm_quit, 0);
    // A block without an end runs to the end of the file.
    ASSERT_EQ(load("利\n1=a\n2=b"), kConfigRead);
    // The last line counts even without a line break behind it.
    EXPECT_STREQ(settings.user_commands[1], "b");
}

// The place of a line in the block picks the colour, not the number before '='. A line whose value
// is no number still takes up its place, so the 7 behind it goes to colour 5.
TEST_F(Config, ColorsByPosition) {
    ASSERT_EQ(load("色\n"
                   "; comments do not count\n"
                   "0=1\n0=2\n0=3\n0=4\n0=x\n"
                   "99=7\n"  // the sixth counted line is colour 5, whatever its label
                   "0=300\n"
                   "\n"),
              kConfigRead);
    EXPECT_EQ(settings.color_table[0], 1);
    EXPECT_EQ(settings.color_table[3], 4);
    EXPECT_EQ(settings.color_table[4], kDefaultColorTable[4]);  // no digit: unchanged
    EXPECT_EQ(settings.color_table[5], 7);
    // An entry keeps only the low byte of the number: 300 becomes 44.
    EXPECT_EQ(settings.color_table[6], 300 & 0xFF);
    EXPECT_EQ(settings.color_table[7], kDefaultColorTable[7]);
}

// Class lines are numbered with three digits, and the later of two lines for one class wins. 300
// lies beyond the last class, 255, and is passed over without ending the block. 詳細 also begins
// with 詳 but is used up as the end of the block, so the keyword has to follow once more.
TEST_F(Config, ClassNames) {
    ASSERT_EQ(load("大\n"
                   "001=雑談\n"
                   "1x=not counted\n"
                   "300=out of range\n"
                   "005\n"
                   "001=話題\n"
                   "詳細\n"  // ends the block (used up)
                   "詳\n"
                   "255=末尾\n"),
              kConfigRead);
    EXPECT_TRUE(settings.major_class_names[1].defined);
    EXPECT_EQ(text(settings.major_class_names[1].text), "話題");
    EXPECT_TRUE(settings.major_class_names[5].defined);
    // A line without '=' defines the class but gives it no text. `defined` alone therefore does
    // not mean that text can be read.
    EXPECT_EQ(settings.major_class_names[5].text, nullptr);
    EXPECT_FALSE(settings.major_class_names[10].defined);
    EXPECT_EQ(text(settings.detail_class_names[255].text), "末尾");
}

// Entries are filled by position, and the number before '=' is stored as the entry's own number.
// Header, message and file name lists each start again at entry 0 of the same set.
TEST_F(Config, PostTemplates) {
    env_set("TEMP", "T");
    ASSERT_EQ(load("ヘッダ文\n"
                   "12=head %TEMP%\n"
                   "3=\n"  // empty: counts, leaves entry 1 alone
                   "7=third\n"
                   "0=ends the block\n"
                   "メッセージ文\n"
                   "1=" + std::string(30, 'm') + "\n"
                   "\n"
                   "新発言ヘ\n"  // the same list as ヘッダ２
                   "4=set one\n"
                   "\n"
                   "新発言ﾒ\n"
                   "4=返信\n"
                   "\n"
                   "発言ﾌ\n"
                   "9=" + std::string(30, 'f') + "\n"),
              kConfigRead);
    const PostTemplateSet& s0 = settings.post_templates[0];
    // Entry 0 was labelled 12 by the header list, 1 by the message list and 9 by the file name
    // list. The list read last decides.
    EXPECT_EQ(s0.entries[0].number, 9);  // the file name list shares the numbers
    EXPECT_STREQ(s0.entries[0].header, "head T");
    // The empty line took up position 1 without storing its number 3, so the next line went to
    // entry 2.
    EXPECT_EQ(s0.entries[1].number, 0);
    EXPECT_STREQ(s0.entries[1].header, "");
    EXPECT_EQ(s0.entries[2].number, 7);
    EXPECT_STREQ(s0.entries[2].header, "third");
    EXPECT_STREQ(s0.entries[3].header, "");
    // Both texts were given 30 characters; a message holds 20 bytes and a file name 24.
    EXPECT_EQ(std::string(s0.entries[0].message), std::string(20, 'm'));
    EXPECT_EQ(std::string(s0.entries[0].file), std::string(24, 'f'));
    const PostTemplateSet& s1 = settings.post_templates[1];
    EXPECT_STREQ(s1.entries[0].header, "set one");
    EXPECT_EQ(text(s1.mode_names[0]), "返信");
    EXPECT_EQ(s1.entries[0].number, 4);
}

// The copy block has three lines with fixed meanings: command, header, footer. It is over after
// the third, so the keyword 利 right behind it is not used up. In the command list an empty line
// keeps its place, a letter may stand before '=', and '-' ends the block.
TEST_F(Config, CopyTextsAndUserCommands) {
    env_set("TEMP", "/t");
    ASSERT_EQ(load("コ\n"
                   "1=cp %TEMP%/x\n"
                   "2=\n"
                   "3=--end--\n"
                   "利\n"
                   "1=make\n"
                   "2=\n"
                   "A=ls %TEMP%\n"
                   "-=ends\n"
                   "利用=0\n"),
              kConfigRead);
    EXPECT_STREQ(settings.after_copy_command, "cp /t/x");
    EXPECT_STREQ(settings.copy_header, "");
    EXPECT_STREQ(settings.copy_footer, "--end--");
    EXPECT_STREQ(settings.user_commands[0], "make");
    EXPECT_STREQ(settings.user_commands[1], "");
    EXPECT_STREQ(settings.user_commands[2], "ls /t");
    EXPECT_STREQ(settings.user_commands[3], "");
}

TEST_F(Config, KaAndForumLines) {
    std::string body = "カ=2\n";
    // Two lines more than the table holds, to see where the block stops.
    for (int i = 0; i < 52; ++i) body += std::to_string(i) + "=line\n";
    body += "ﾌｫｰﾗﾑ\n1 whole line\n";
    ASSERT_EQ(load(body), kConfigRead);
    EXPECT_EQ(settings.ka_mode, 2);
    // A full table ends the block without using up another line. The two lines left over match no
    // keyword and are ignored, which is why the forum keyword behind them still takes effect.
    EXPECT_EQ(settings.ka_line_count, kKaLineMax);
    EXPECT_STREQ(settings.ka_lines[0], "0=line");  // kept whole
    EXPECT_STREQ(settings.ka_lines[49], "49=line");
    // Lines 50 and 51 are ordinary lines after the block; the forum block follows.
    EXPECT_EQ(settings.forum_line_count, 1);
    EXPECT_STREQ(settings.forum_lines[0], "1 whole line");
}

// Names and values are cut to 8 bytes, and the name @@@@ sets the default instead of a table row.
// The three tables are ended in different ways: by END, by a line without '=', and by an empty
// value.
TEST_F(Config, NameTables) {
    ASSERT_EQ(load("ﾌｧｲﾙ\n"
                   "@@@@=DEFAULT1X\n"
                   "PXA01234=forum\n"
                   "LONGNAME9=abcdefghij\n"
                   "ABCDEFG漢=値段表一覧\n"
                   "END\n"
                   "HPﾊﾟｽ\n"
                   "ROOM1=r1\n"
                   "no equals sign\n"
                   "ROOM2=r2\n"
                   "PATIOﾊﾟｽ\n"
                   "P1=p\n"
                   "P2=\n"  // an empty value clears its name and ends the table
                   "P3=q\n"),
              kConfigRead);
    EXPECT_STREQ(settings.class_file_default, "DEFAULT1");
    EXPECT_STREQ(settings.class_file_table[0].name, "PXA01234");
    EXPECT_STREQ(settings.class_file_table[0].value, "forum");
    EXPECT_STREQ(settings.class_file_table[1].name, "LONGNAME");
    EXPECT_STREQ(settings.class_file_table[1].value, "abcdefgh");
    // 8 bytes would split 漢: it is left out whole.
    EXPECT_STREQ(settings.class_file_table[2].name, "ABCDEFG");
    EXPECT_EQ(text(settings.class_file_table[2].value), "値段表一");
    EXPECT_STREQ(settings.class_file_table[3].name, "");
    EXPECT_STREQ(settings.hp_path_table[0].name, "ROOM1");
    // The line without '=' closed the table, so ROOM2 behind it was never stored.
    EXPECT_STREQ(settings.hp_path_table[1].name, "");
    EXPECT_STREQ(settings.patio_path_table[0].value, "p");
    EXPECT_STREQ(settings.patio_path_table[1].name, "");
    EXPECT_STREQ(settings.patio_path_table[2].name, "");
}

// '^' and the character after it make one control byte: ^[ is 0x1B and ^M is 0x0D. In "^^[x" the
// first '^' stands for itself and the second belongs to '[', which leaves three bytes.
TEST_F(Config, ConsoleStrings) {
    ASSERT_EQ(load("ESC\n1=^[[0m^M\n2=^^[x\n\n"), kConfigRead);
    EXPECT_STREQ(settings.console_start_string, "\x1b[0m\r");
    EXPECT_STREQ(settings.console_end_string, "^\x1bx");  // '^' before '^' is itself
    // Longer than 9 bytes after conversion: refused, the string stays.
    ASSERT_EQ(load("ESC\n1=^[[1;2;3;4m\n2=\n\n"), kConfigRead);
    // ESC and the nine characters "[1;2;3;4m" make 10 bytes, one too many. The string set by the
    // load before is kept whole, not replaced by a cut one.
    EXPECT_STREQ(settings.console_start_string, "\x1b[0m\r");
    EXPECT_STREQ(settings.console_end_string, "^\x1bx");  // empty: unchanged
    // Exactly 9 bytes is the longest string taken.
    ASSERT_EQ(load("ESC\n1=123456789\n\n"), kConfigRead);
    EXPECT_STREQ(settings.console_start_string, "123456789");
}

// Suffixes are cut to three characters, as DOS extensions are.
TEST_F(Config, Suffixes) {
    ASSERT_EQ(load("ｻﾌ\n1=LOG\n2=CATALOG\n"), kConfigRead);
    EXPECT_STREQ(settings.backup_suffix, "LOG");
    EXPECT_STREQ(settings.cache_suffix, "CAT");
    // No comment rule here: a ';' line ends the block.
    settings_reset();
    ASSERT_EQ(load("ｻﾌ\n;1=OLD\n2=NEW\n"), kConfigRead);
    // The ';' line was used up as the end of the block, and 2=NEW then matches no keyword, so both
    // suffixes keep their defaults.
    EXPECT_STREQ(settings.backup_suffix, "SAV");
    EXPECT_STREQ(settings.cache_suffix, "NIF");
}

// The first digit picks the entry and everything behind it is the text, so an '=' there is kept as
// part of it. A later line for the same entry replaces the earlier one, and a digit with nothing
// behind it leaves the entry null.
TEST_F(Config, InetTo) {
    ASSERT_EQ(load("INET-To\n"
                   "1From:\n"
                   "2=Reply-To:\n"
                   "0Sender:\n"  // there is no entry 0
                   "3\n"
                   "1Return-Path:\n"
                   "END\n"
                   "確認=0\n"),
              kConfigRead);
    EXPECT_STREQ(settings.inet_to[1], "Return-Path:");
    EXPECT_STREQ(settings.inet_to[2], "=Reply-To:");
    EXPECT_EQ(settings.inet_to[0], nullptr);
    EXPECT_EQ(settings.inet_to[3], nullptr);
    EXPECT_EQ(settings.confirm_quit, 0);
}

TEST_F(Config, TablesAreEmptiedBeforeReading) {
    ASSERT_EQ(load("カ\n1=a\n\nﾌｧｲﾙ\nA=b\nEND\n利\n1=x\n"), kConfigRead);
    // Makes sure the first load filled the tables; otherwise finding them empty later would prove
    // nothing.
    ASSERT_EQ(settings.ka_line_count, 1);
    ASSERT_STREQ(settings.class_file_table[0].name, "A");
    ASSERT_STREQ(settings.user_commands[0], "x");
    ASSERT_EQ(load("確認=0\n"), kConfigRead);
    // The second file has none of these blocks, yet the tables are empty: they are cleared on
    // every load, not when their block is met.
    EXPECT_EQ(settings.ka_line_count, 0);
    EXPECT_STREQ(settings.class_file_table[0].name, "");
    EXPECT_STREQ(settings.user_commands[0], "");
    // Keyword settings are not reset by a second load.
    EXPECT_EQ(settings.confirm_quit, 0);
}

TEST_F(Config, NoMemoryInClassBlockEndsIt) {
    // Four bytes are just enough for "abc" and its terminating zero, so the second name is the
    // first allocation to fail.
    heap_set_limit(heap_in_use() + 4);
    ASSERT_EQ(load("大\n"
                   "001=abc\n"
                   "002=too long for the budget\n"
                   "003=c\n"
                   "確認=0\n"),  // read as a setting line once the block has ended
              kConfigRead);
    // 0 lifts the limit, so that the checks and later tests can allocate again.
    heap_set_limit(0);
    EXPECT_EQ(text(settings.major_class_names[1].text), "abc");
    EXPECT_EQ(settings.major_class_names[2].text, nullptr);
    // The failure closed the block, so 003=c was read as an ordinary line and ignored. Here a
    // failed line costs all those after it, unlike in the カ block.
    EXPECT_FALSE(settings.major_class_names[3].defined);
    EXPECT_EQ(settings.confirm_quit, 0);
    ASSERT_EQ(messages().size(), 1u);
    EXPECT_EQ(messages()[0], "メモリ獲得に失敗");
}

TEST_F(Config, NoMemoryInKaBlockLosesOnlyThatLine) {
    // With their terminating zeros the two short lines need 6 and 4 bytes, exactly the 10 allowed.
    // The limit has to change if either text does.
    heap_set_limit(heap_in_use() + 10);  // "1=abc" and "3=x" fit, the long line not
    ASSERT_EQ(load("カ=1\n"
                   "1=abc\n"
                   "2=a much longer line\n"
                   "3=x\n"
                   "確認=0\n"),  // still inside the block: used up
              kConfigRead);
    heap_set_limit(0);
    EXPECT_EQ(settings.ka_line_count, 2);
    EXPECT_STREQ(settings.ka_lines[0], "1=abc");
    // The stored lines close up: the third line of the block takes index 1, and no gap is left for
    // the one that failed.
    EXPECT_STREQ(settings.ka_lines[1], "3=x");
    EXPECT_EQ(settings.confirm_quit, 1);
    EXPECT_EQ(messages(), std::vector<std::string>{"メモリ獲得に失敗"});
}

TEST_F(Config, BuiltInDefaults) {
    // The values are read while the table is built, which works here because no file is loaded in
    // this test.
    struct Case {
        const char* name;
        long value;
        long expected;
    } cases[] = {
        {"type_delay", settings.type_delay, 20},
        {"confirm_quit", settings.confirm_quit, 1},
        {"yes_no_default", settings.yes_no_default, 1},
        {"mark_mode", settings.mark_mode, 1},
        {"clock_mode", settings.clock_mode, 2},
        {"reread_wait", settings.reread_wait, 3},
        {"auto_display_interval", settings.auto_display_interval, 5},
        {"reread_count", settings.reread_count, 20},
        {"tab_width", settings.tab_width, 8},
        {"auto_delete_flags", settings.auto_delete_flags, 1},
        {"use_ems", settings.use_ems, 0},
        {"start_mode", settings.start_mode, 0},
        {"log_drive", settings.log_drive, 2},
    };
    for (const Case& c : cases) EXPECT_EQ(c.value, c.expected) << c.name;
    EXPECT_STREQ(settings.print_command, "lpr");
    EXPECT_STREQ(settings.print_separator, "^J");
    EXPECT_STREQ(settings.backup_suffix, "SAV");
    EXPECT_STREQ(settings.cache_suffix, "NIF");
    // This path and the editor depend on the environment, so the expected values are asked from
    // the same functions instead of being written out.
    EXPECT_EQ(std::string(settings.unread_file), env_data_dir() + "/ROVA.DAT");
    EXPECT_EQ(std::string(settings.editor_command), env_editor());
    EXPECT_STREQ(settings.tree_chars[2], "| ");
    EXPECT_EQ(settings.pad_command, nullptr);
    EXPECT_EQ(lookup_command(0x0D), 0x0D);
    EXPECT_EQ(lookup_command('h'), 0x84);
}

TEST_F(Config, SampleConfigurationLoads) {
    std::strcpy(path_, ROVA_FIXTURES "/../../samples/ROVA.CFG");
    ASSERT_EQ(load_config(path_, sizeof path_), kConfigRead);
    // The sample must load without a single message, so a change to the reader that makes it
    // complain about the sample shows up here.
    EXPECT_TRUE(messages().empty());
    // Saved in UTF-8; per-title read state, the caches under HOME.
    EXPECT_EQ(settings.read_tracking_mode, 3);
    const char* home = env_get("HOME");
    // If HOME is not set, the reference stays in the text as written, and the expected value
    // follows that rule.
    EXPECT_EQ(std::string(settings.unread_file), std::string(home ? home : "%HOME%") + "/.local/share/rova/");
    // The sample's key block keeps Return and ESC working.
    EXPECT_EQ(lookup_command(0x0D), 0x0D);
    EXPECT_EQ(lookup_command(0x1B), 0x1B);
    EXPECT_EQ(lookup_command(0x81), 0x81);
}

}  // namespace
}  // namespace rova::testing
