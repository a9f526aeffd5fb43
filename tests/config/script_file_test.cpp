// The script file: version, records, aliases, 'F' and 'P' lines, failures.
#include "config_test_util.h"

namespace rova::testing {
namespace {

// Tests write their script as UTF-8 text, and load_script_text puts it into a file, names that
// file in run_options and loads it. Calling it again in one test loads over the results of the
// call before.
class Script : public ConfigTest {
protected:
    int load_script_text(const std::string& utf8, int batch = 0) {
        write_file(dir_ / "test.scr", sj(utf8));
        run_options.script_level = 1;
        std::snprintf(run_options.script_path, sizeof run_options.script_path, "%s",
                      (dir_ / "test.scr").c_str());
        return load_script(batch);
    }
    // A record text up to its line end.
    static std::string upto_eol(const char* t) {
        // A null pointer becomes a text of its own, so a missing condition or pattern fails the
        // comparison instead of crashing the test.
        if (!t) return "(none)";
        std::string s;
        while (*t && *t != '\r' && *t != '\n') s += *t++;
        return u8(s.c_str());
    }
};

TEST_F(Script, NotNamedDoesNothing) {
    EXPECT_EQ(load_script(0), 0);
    EXPECT_EQ(script_records, nullptr);
    EXPECT_EQ(script_text, nullptr);
}

// Versions on both sides of 1.30 are refused, while a first line that is no version line, or is
// too short to be one, must still load.
TEST_F(Script, VersionLine) {
    struct Case {
        const char* text;
        int result;
    } cases[] = {
        {"V1.30 my formats\n", 0},
        {"#1.30", 0},
        {"V1.29\n", 1},
        {"V2.00\n", 1},
        {"; no version here\n", 0},
        {"V1x30\n", 0},  // no '.' at the third byte: no version line
        {"", 0},
        {"V", 0},
    };
    for (const Case& c : cases) {
        // Emptied for each case, so that the count of 1 below belongs to this load alone.
        messages().clear();
        EXPECT_EQ(load_script_text(c.text), c.result) << c.text;
        if (c.result == 1) {
            ASSERT_EQ(messages().size(), 1u);
            EXPECT_NE(messages()[0].find("ｽｸﾘﾌﾟﾄﾌｧｲﾙの版数が違っています"), std::string::npos);
            // Position 0: the message begins with the path of the script.
            EXPECT_EQ(messages()[0].find(run_options.script_path), 0u);
            EXPECT_EQ(script_text, nullptr);
        }
    }
}

TEST_F(Script, MissingFile) {
    run_options.script_level = 1;
    std::strcpy(run_options.script_path, "nothere.scr");
    EXPECT_EQ(load_script(1), 1);
    EXPECT_EQ(messages(), std::vector<std::string>{"nothere.scrﾌｧｲﾙがｵｰﾌﾟﾝできません。"});
}

TEST_F(Script, Records) {
    ASSERT_EQ(load_script_text("V1.30\r\n"
                               "S before any T\r\n"
                               "T 130,2,300\r\n"
                               "S first\r\n"
                               "C ^会議室{*}\r\n"
                               "S second\r\n"
                               "T 7\n"
                               "S third\n"
                               "X ignored\n"
                               "S\n"),  // too short for data: an empty pattern
              0);
    // Each 'S' line makes one record from the numbers and the condition in force at that point;
    // 'T' and 'C' lines only set these for later records, and the 'X' line adds nothing.
    ASSERT_EQ(script_record_count, 5);
    const ScriptRecord* r = script_records;
    // An 'S' before any 'T' has t1 0, which ends the table for the engine.
    EXPECT_EQ(r[0].t1, 0);
    // No 'C' line has been read yet, so the pointer is null and not an empty text.
    EXPECT_EQ(r[0].cond, nullptr);
    EXPECT_EQ(upto_eol(r[0].pattern), "before any T");
    EXPECT_EQ(r[1].t1, 130);
    EXPECT_EQ(r[1].t2, 2);
    EXPECT_EQ(r[1].t3, 300);
    EXPECT_EQ(r[1].cond, nullptr);
    EXPECT_EQ(upto_eol(r[1].pattern), "first");
    EXPECT_EQ(upto_eol(r[2].cond), "^会議室{*}");
    EXPECT_EQ(upto_eol(r[2].pattern), "second");
    // A 'T' line resets all three numbers; the 'C' stays.
    EXPECT_EQ(r[3].t1, 7);
    EXPECT_EQ(r[3].t2, 0);
    EXPECT_EQ(r[3].t3, 0);
    EXPECT_EQ(upto_eol(r[3].cond), "^会議室{*}");
    EXPECT_EQ(upto_eol(r[4].pattern), "");
    EXPECT_EQ(r[5].t1, 0);  // end of the table
}

// A number takes at most six digits, then one separator byte is passed over. "1234567" gives
// 123456 - 65536 = 57920 and then 7. A field without digits does not move on, so the 5 of "x5" and
// the 9 of "5  9" are never reached.
TEST_F(Script, NumbersOfTLines) {
    struct Case {
        const char* data;
        uint16_t t1, t2, t3;
    } cases[] = {
        {"10,2,300", 10, 2, 300},
        {"1234567", static_cast<uint16_t>(123456 % 65536), 7, 0},  // six digits, no separator passed
        {"5  9", 5, 0, 0},     // one separator byte only
        {"x5", 0, 0, 0},
        {"65537,1", 1, 1, 0},  // 16-bit
        {"1,2,3,4", 1, 2, 3},
        {"12", 12, 0, 0},      // the line end is not passed over into the next line
    };
    for (const Case& c : cases) {
        // The line "9" is there to be picked up as t2 if reading ran past the end of the 'T' line.
        // The 'S' line is needed because the numbers can only be seen in a record.
        ASSERT_EQ(load_script_text(std::string("T ") + c.data + "\n9\nS p\n"), 0) << c.data;
        ASSERT_EQ(script_record_count, 1) << c.data;
        EXPECT_EQ(script_records[0].t1, c.t1) << c.data;
        EXPECT_EQ(script_records[0].t2, c.t2) << c.data;
        EXPECT_EQ(script_records[0].t3, c.t3) << c.data;
    }
}

TEST_F(Script, Aliases) {
    ASSERT_EQ(load_script_text("A PX=パソコン通信\n"
                               "A =nameless\n"
                               "A EMPTY=\n"  // not kept: the next line takes its place
                               "A 会議=meeting room\n"
                               "A no equals sign\n"
                               "A ABCDEFGHIJKLMNOPQRSTUVWXYZ=long name\n"
                               "A V=" + std::string(30, 'v') + "\n"),
              0);
    // Four of the seven lines count: those without a name, a value or a '=' are dropped. The
    // dropped "EMPTY" leaves no gap, so 会議 is at index 1.
    ASSERT_EQ(script_alias_count, 4);
    const ScriptAliases& a = script_work->script_aliases;
    EXPECT_STREQ(a.names[0], "PX");
    EXPECT_EQ(u8(a.values[0]), "パソコン通信");
    EXPECT_EQ(u8(a.names[1]), "会議");
    EXPECT_STREQ(a.values[1], "meeting room");
    // Names and values are both cut to 20 bytes; 'T' is the twentieth letter.
    EXPECT_STREQ(a.names[2], "ABCDEFGHIJKLMNOPQRST");
    EXPECT_STREQ(a.values[2], "long name");
    EXPECT_EQ(std::string(a.values[3]), std::string(20, 'v'));
    // An empty name follows the last alias.
    EXPECT_STREQ(a.names[4], "");
}

TEST_F(Script, ConfigFileAndSkipPrefix) {
    write_file(dir_ / "other.cfg", "V1.80\n");
    // A known name to start from, so that the first load can be seen to leave it alone.
    std::strcpy(config_path, "rova.cfg");
    ASSERT_EQ(load_script_text("F missing.cfg\nP >>\n"), 0);
    EXPECT_STREQ(config_path, "rova.cfg");  // a missing file changes nothing
    EXPECT_STREQ(script_skip_prefix, ">>");
    ASSERT_EQ(load_script_text("F other.cfg\r\nP\n"), 0);
    // The 'F' line ended in CR LF, so this also checks that the CR is not taken into the name.
    EXPECT_STREQ(config_path, "other.cfg");
    EXPECT_STREQ(script_skip_prefix, "");  // emptied at every load
}

// The table holds 499 records, p0 to p498, and index 499 stays free for the end mark. Reading
// stops at the limit, so later lines of other kinds are lost too.
TEST_F(Script, RecordLimit) {
    std::string text = "T 1\n";
    for (int i = 0; i < 520; ++i) text += "S p" + std::to_string(i) + "\n";
    text += "P late\n";  // after the limit: not read
    ASSERT_EQ(load_script_text(text), 0);
    EXPECT_EQ(script_record_count, kScriptRecordMax);
    EXPECT_EQ(upto_eol(script_records[498].pattern), "p498");
    EXPECT_EQ(script_records[499].t1, 0);
    EXPECT_STREQ(script_skip_prefix, "");
}

TEST_F(Script, NoMemory) {
    // 100 bytes are too few for the record table, so the first allocations already fail.
    heap_set_limit(heap_in_use() + 100);
    EXPECT_EQ(load_script_text("T 1\nS p\n", 1), 1);
    EXPECT_EQ(messages(), std::vector<std::string>{"メモリ獲得に失敗"});
    // Room for the tables but not for the text.
    heap_set_limit(0);
    // Releases what the first load may have left before the next limit is worked out from
    // heap_in_use(); blocks still counted there and freed later would leave room for the text.
    script_release();
    // Exactly the two tables fit, plus 4 bytes; the text has 14, so its allocation is the one that
    // fails.
    heap_set_limit(heap_in_use() + sizeof(ScriptRecord) * kScriptRecordRoom + sizeof(ScriptWork) + 4);
    messages().clear();
    EXPECT_EQ(load_script_text("T 1\nS pattern\n"), 1);
    EXPECT_EQ(messages(), std::vector<std::string>{"メモリ獲得に失敗"});
    heap_set_limit(0);
}

TEST_F(Script, TextVariablesAreClearedPerFile) {
    // script_work has to exist before the test can write into it, so a script is loaded first.
    ASSERT_EQ(load_script_text("T 1\n"), 0);
    std::strcpy(script_work->script_text_vars[3], "kept?");
    script_work->script_num_vars[3] = 5;
    std::strcpy(script_work->captures[1], "capture");
    // Despite its name it clears the number variables as well, but leaves the captures.
    script_clear_text_vars();
    EXPECT_STREQ(script_work->script_text_vars[3], "");
    EXPECT_EQ(script_work->script_num_vars[3], 0);
    EXPECT_STREQ(script_work->captures[1], "capture");  // the engine's own
}

}  // namespace
}  // namespace rova::testing
