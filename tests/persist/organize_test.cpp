// Log organization into category files, in a real temporary directory: the
// log is read by the real reading driver with a small recognizer, the
// configuration by the real ROVA.CFG reader, and the category files are
// compared byte for byte.
//
// Test log lines:
//   "H<kind> <id> <room> <text>"       an area header
//   "T<kind>[!] <id> <number> <text>"  a title ('!': read)
// every other line is content of the title before it ("-" is an empty ID).
#include <sys/stat.h>
#include <utime.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <memory>
#include <sstream>

#include "config/config_file.h"
#include "config/script_file.h"
#include "output/capture_access.h"
#include "output/templates.h"
#include "persist/organize.h"
#include "persist/organize_install.h"
#include "persist/title_cache.h"
#include "persist/unread_memory.h"
#include "platform/files.h"
#include "reader/dirs.h"
#include "screen/list_fixture.h"
#include "program_run.h"
#include "temp_dir.h"

namespace rova {
namespace {

int organize_test_items() {
    std::string t = reader.line_buf;
    while (!t.empty() && (t.back() == '\n' || t.back() == '\r')) t.pop_back();
    if (t.size() < 3 || (t[0] != 'H' && t[0] != 'T') || t[1] < '0' || t[1] > '9') return kItemNone;
    std::istringstream in(t.substr(1));
    std::string kind_text, id;
    unsigned long n = 0;
    in >> kind_text >> id >> n;
    std::string text;
    std::getline(in, text);
    if (!text.empty() && text[0] == ' ') text.erase(0, 1);
    const bool read = !kind_text.empty() && kind_text.back() == '!';
    if (read) kind_text.pop_back();
    const unsigned kind = static_cast<unsigned>(std::stoul(kind_text));
    reader.cur_start = reader.line_start;
    reader.cur_line = reader.line_index;
    const bool header = t[0] == 'H';
    if (header) {
        reader.group_ref = title_store.title_count;
        if (title_append_header(kind, text.c_str()) < 0) return kItemFailed;
    } else if (title_append_item(kind, text.c_str()) < 0) {
        return kItemFailed;
    }
    TitleRecord* r = title_store.last_title;
    TitleInfo* i = title_info(r);
    std::memset(i->id, 0, sizeof i->id);
    if (id != "-") std::memcpy(i->id, id.data(), id.size() < 8 ? id.size() : 8);
    if (header) i->room = static_cast<uint16_t>(n);
    else i->msg_no = static_cast<uint32_t>(n);
    if (read) r->flags |= title_flag::read;
    return header ? kItemHeader : kItemAppended;
}

// The replacement prompt as the user answers it.
struct Prompt {
    std::string prompt, offered;
};
std::vector<Prompt> g_prompts;
std::vector<std::string> g_answers;  // "\x1b" stands for ESC
bool answer_prompt(const char* prompt, char* buf, std::size_t cap) {
    g_prompts.push_back({sjis_to_utf8(prompt), buf});
    if (g_answers.empty()) return false;
    const std::string a = g_answers.front();
    g_answers.erase(g_answers.begin());
    if (a == "\x1b") return false;
    std::snprintf(buf, cap, "%s", a.c_str());
    return true;
}

class OrganizeTest : public ListScreen {
protected:
    void reset_layers() override { reset_state<Layer::persist>(); }
    void SetUp() override {
        ListScreen::SetUp();
        recognizers.item_line = organize_test_items;
        organize_install();
        list_actions.ask_file_name = answer_prompt;
        g_prompts.clear();
        g_answers.clear();
        start_dir_ = dos_current_dir();
    }
    void TearDown() override {
        dos_change_dir(start_dir_.c_str());
        ListScreen::TearDown();
    }

    // ROVA.CFG (UTF-8 here, Shift-JIS in the file) read by the real reader;
    // category files go to dir_/out.
    void config(const std::string& utf8) {
        const std::string p = dir_ + "/ROVA.CFG";
        std::ofstream(p, std::ios::binary) << sj(";1.80\r\n" + utf8);
        std::vector<char> path(p.begin(), p.end());
        path.resize(300, 0);
        ASSERT_EQ(load_config(path.data(), path.size()), 0);
        settings.log_drive = 2;
        std::snprintf(settings.log_dir, sizeof settings.log_dir, "%s", out().c_str());
    }
    std::string out() const { return dir_ + "/out"; }
    std::string out(const std::string& name) const { return dir_ + "/out/" + name; }

    static std::string read_file(const std::string& p) {
        std::ifstream in(p, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return sjis_to_utf8(ss.str());
    }
    static bool exists(const std::string& p) {
        struct stat st;
        return ::stat(p.c_str(), &st) == 0;
    }
    static void write_file(const std::string& p, const std::string& utf8) {
        std::ofstream(p, std::ios::binary | std::ios::trunc) << sj(utf8);
    }
    std::vector<std::string> files_in(const std::string& dir) const {
        std::vector<DirEntry> entries;
        std::vector<std::string> v;
        if (dos_list_dir(dir.c_str(), &entries))
            for (const DirEntry& e : entries) v.push_back(e.name + (e.is_dir ? "/" : ""));
        std::sort(v.begin(), v.end());
        return v;
    }

    // Another log in place of the loaded one, as the driver loads it.
    void reload(const std::string& utf8) {
        log_close();
        title_free_all();
        title_list_reset();
        reader_reset();
        list_state_reset();
        organize_reset();
        open_log(utf8);
    }

    // ﾛｸﾞ大 / ﾛｸﾞ詳 as the title list runs it, answered yes.
    int organize(int detailed) {
        con.text("y");
        return organize_from_list(detailed);
    }
    // The message line while the question waits for its answer.
    void answer(const std::string& keys) {
        con.action([this] { questions_.push_back(message_row()); });
        con.text(keys);
    }

    std::string start_dir_;
    std::vector<std::string> questions_;
};

// A forum with two rooms; the first room's file is there already and ends
// in the end-of-file byte.
const char kForumLog[] =
    "H130 FMYS 0 forum\r\nwelcome\r\n"
    "H139 FMYS 3 room three\r\n"
    "T4 PXA01234 1 hello\r\nbody one\r\n"
    "T4 PXB05678 2 reply\r\nbody two\r\n"
    "H139 FMYS 11 room eleven\r\n"
    "T4 PXA01234 5 other\r\nbody three\r\n";

TEST_F(OrganizeTest, MajorClassificationAppendsEveryTitleToTheFileOfItsKind) {
    config("大\r\n000=AREA.LOG\r\n004=$F$B.LOG\r\n\r\n");
    open_log(kForumLog);
    ASSERT_EQ(dos_make_dir(out().c_str()), true);
    std::ofstream(out("FMYS_3.LOG"), std::ios::binary) << "old\r\n\x1a";

    EXPECT_EQ(organize(kClassMajor), 1);

    EXPECT_EQ(read_file(out("FMYS_3.LOG")),
              "old\r\nT4 PXA01234 1 hello\r\nbody one\r\nT4 PXB05678 2 reply\r\nbody two\r\n");
    EXPECT_EQ(read_file(out("FMYS~1.LOG")), "T4 PXA01234 5 other\r\nbody three\r\n");
    // Headers have no line of their own: slot 000 takes them.
    EXPECT_EQ(read_file(out("AREA.LOG")),
              "H130 FMYS 0 forum\r\nwelcome\r\nH139 FMYS 3 room three\r\nH139 FMYS 11 room eleven\r\n");
    EXPECT_EQ(dos_current_dir(), start_dir_);
    EXPECT_EQ(read_file(dir_ + "/TEST.LOG"), kForumLog);  // organizing only copies
}

TEST_F(OrganizeTest, DetailedClassificationMakesDirectoriesAndHasItsOwnDefault) {
    // The major table would put everything elsewhere: only "詳" counts here.
    config("大\r\n000=WRONG.LOG\r\n\r\n"
           "詳\r\n000=REST.LOG\r\n004=$F\\$(3)$N\\$(2,3)$N.TXT\r\n\r\n");
    open_log(kForumLog + std::string("T22 PXC09999 1 a library entry\r\nTOOL.LZH\r\n"));
    EXPECT_EQ(organize(kClassDetailed), 1);
    EXPECT_EQ(read_file(out("FMYS/PXA/XA0.TXT")),
              "T4 PXA01234 1 hello\r\nbody one\r\nT4 PXA01234 5 other\r\nbody three\r\n");
    EXPECT_EQ(read_file(out("FMYS/PXB/XB0.TXT")), "T4 PXB05678 2 reply\r\nbody two\r\n");
    EXPECT_EQ(read_file(out("REST.LOG")),
              "H130 FMYS 0 forum\r\nwelcome\r\nH139 FMYS 3 room three\r\nH139 FMYS 11 room eleven\r\n"
              "T22 PXC09999 1 a library entry\r\nTOOL.LZH\r\n");
    EXPECT_FALSE(exists(out("WRONG.LOG")));
}

TEST_F(OrganizeTest, TitleLineMarkersAndTitlesWithoutAClass) {
    const std::string log =
        "H139 FMYS 3 room A\r\nroom text\r\nT4 PXA01234 1 hello\r\nbody1\r\nT4 PXB05678 2 bye\r\nbody2\r\n";
    struct Row {
        const char* tmpl;
        const char* file;
    } rows[] = {
        // $o: the group's line once, at the top of a new file
        {"$oR.LOG", "room A\r\nT4 PXA01234 1 hello\r\nbody1\r\nT4 PXB05678 2 bye\r\nbody2\r\n"},
        // $O: before every title
        {"R$O.LOG", "room A\r\nT4 PXA01234 1 hello\r\nbody1\r\nroom A\r\nT4 PXB05678 2 bye\r\nbody2\r\n"},
        // $t: the title lines only
        {"R.LOG$t", "hello\r\nbye\r\n"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.tmpl);
        config(std::string("大\r\n004=") + r.tmpl + "\r\n\r\n");
        reload(log);
        EXPECT_EQ(organize(kClassMajor), 1);
        EXPECT_EQ(read_file(out("R.LOG")), r.file);
        // The header (kind 139) has no line and there is no 000: not written.
        EXPECT_EQ(files_in(out()), std::vector<std::string>{"R.LOG"});
        std::remove(out("R.LOG").c_str());
        organize_state_reset();
    }
    // A second run appends: the file is not new, so $o adds nothing.
    config("大\r\n004=$oR.LOG\r\n\r\n");
    reload(log);
    organize(kClassMajor);
    organize(kClassMajor);
    EXPECT_EQ(read_file(out("R.LOG")),
              "room A\r\nT4 PXA01234 1 hello\r\nbody1\r\nT4 PXB05678 2 bye\r\nbody2\r\n"
              "T4 PXA01234 1 hello\r\nbody1\r\nT4 PXB05678 2 bye\r\nbody2\r\n");
}

// A log in UTF-8 is organized into UTF-8 category files (with its title
// lines); a category file that is already in Shift-JIS stays Shift-JIS.
TEST_F(OrganizeTest, CategoryFilesTakeTheLogsEncoding) {
    config("大\r\n004=$oR.LOG\r\n139=S.LOG\r\n\r\n");
    ASSERT_EQ(dos_make_dir(out().c_str()), true);
    std::ofstream(out("S.LOG"), std::ios::binary) << sj("前からある分類\r\n");
    const std::string log =
        "H139 FMYS 3 雑談の部屋\r\n部屋の説明\r\nT4 PXA01234 1 こんにちは\r\n本文です\r\n";
    open_bytes(log);
    ASSERT_EQ(log_encoding(), TextEncoding::utf8);
    EXPECT_EQ(organize(kClassMajor), 1);
    std::ifstream r(out("R.LOG"), std::ios::binary), s(out("S.LOG"), std::ios::binary);
    std::stringstream rs, ss;
    rs << r.rdbuf();
    ss << s.rdbuf();
    EXPECT_EQ(rs.str(), "雑談の部屋\r\nT4 PXA01234 1 こんにちは\r\n本文です\r\n");
    EXPECT_EQ(ss.str(), sj("前からある分類\r\nH139 FMYS 3 雑談の部屋\r\n部屋の説明\r\n"));
}

TEST_F(OrganizeTest, TheQuestionSaysWhatWasDoneAndWhatIsSelected) {
    config("大\r\n004=M.LOG\r\n\r\n詳\r\n004=D.LOG\r\n\r\n");
    open_log("T4 A 1 one\r\nT4 B 2 two\r\n");
    answer("n");
    EXPECT_EQ(organize_from_list(kClassMajor), 0);
    EXPECT_FALSE(exists(out("M.LOG")));
    answer("y");
    organize_from_list(kClassMajor);
    answer("y");
    organize_from_list(kClassDetailed);
    answer("y");
    organize_from_list(kClassMajor);
    title_set_mark(record(2), title_flag::selected, true);
    answer("y");
    organize_from_list(kClassDetailed);
    ASSERT_EQ(questions_.size(), 5u);
    EXPECT_EQ(questions_[0], "ﾛｸﾞ整理(大分類)を行いますか(Y/N)");
    EXPECT_EQ(questions_[1], "ﾛｸﾞ整理(大分類)を行いますか(Y/N)");  // "n" organized nothing
    EXPECT_EQ(questions_[2], "ﾛｸﾞ整理(大分類)済です。ﾛｸﾞ整理(詳細分類)を行いますか(Y/N)");
    EXPECT_EQ(questions_[3], "ﾛｸﾞ整理(詳細分類)済です。ﾛｸﾞ整理(大分類)を行いますか(Y/N)");
    EXPECT_EQ(questions_[4], "選択ﾛｸﾞ整理(詳細分類)を行いますか(Y/N)");

    // A new log starts unorganized.
    organize_reset();
    answer("n");
    organize_from_list(kClassMajor);
    EXPECT_EQ(questions_.back(), "ﾛｸﾞ整理(大分類)を行いますか(Y/N)");
}

TEST_F(OrganizeTest, ASelectionIsOrganizedAloneAndConsumed) {
    // $F comes from the forum header, which is not selected: it still names
    // the forum of the titles after it.
    config("大\r\n000=AREA.LOG\r\n004=$F$B.LOG\r\n\r\n");
    open_log(kForumLog);
    title_set_mark(record(4), title_flag::selected, true);  // "reply"
    title_set_mark(record(6), title_flag::selected, true);  // "other"
    title_set_mark(record(3), title_flag::delete_mark, true);  // designated: left out
    EXPECT_EQ(organize(kClassMajor), 1);
    EXPECT_EQ(read_file(out("FMYS_3.LOG")), "T4 PXB05678 2 reply\r\nbody two\r\n");
    EXPECT_EQ(read_file(out("FMYS~1.LOG")), "T4 PXA01234 5 other\r\nbody three\r\n");
    EXPECT_FALSE(exists(out("AREA.LOG")));
    EXPECT_EQ(title_store.selected_count, 0);
    EXPECT_FALSE(record(4)->flags & title_flag::selected);
}

TEST_F(OrganizeTest, EscStopsBetweenTitles) {
    config("大\r\n004=M.LOG\r\n\r\n");
    open_log("T4 A 1 one\r\nbody1\r\nT4 B 2 two\r\nbody2\r\nT4 C 3 three\r\nbody3\r\n");
    con.text("y");
    con.key(TermKey::esc);
    EXPECT_EQ(organize_from_list(kClassMajor), 1);
    EXPECT_EQ(read_file(out("M.LOG")), "T4 A 1 one\r\nbody1\r\n");  // closed, nothing half written
    answer("n");
    organize_from_list(kClassMajor);
    EXPECT_EQ(questions_.back(), "ﾛｸﾞ整理(大分類)済です。ﾛｸﾞ整理(大分類)を行いますか(Y/N)");

    // The same in a batch run: it reports the stop, so the log is kept.
    std::remove(out("M.LOG").c_str());
    con.key(TermKey::esc);
    ASSERT_EQ(enter_dir_creating(2, out().c_str()), 0);
    EXPECT_EQ(organize_log_batch(kClassMajor), 1);
    leave_dir(2, start_dir_.c_str());
    EXPECT_EQ(read_file(out("M.LOG")), "T4 A 1 one\r\nbody1\r\n");
}

// A log directory that cannot be made: the user is told, nothing is asked
// and nothing is written anywhere else (not into the current directory).
TEST_F(OrganizeTest, ALogDirectoryThatCannotBeMadeWritesNothing) {
    config("大\r\n004=M.LOG\r\n\r\n");
    write_file(dir_ + "/blocker", "a file, not a directory\r\n");
    InDirectory here(dir_);
    std::snprintf(settings.log_dir, sizeof settings.log_dir, "blocker/out");
    open_log("T4 A 1 one\r\nbody1\r\n");
    con.key(TermKey::enter);  // the message waits for a key
    EXPECT_EQ(organize_from_list(kClassMajor), 0);
    EXPECT_NE(message_row().find("ﾃﾞｨﾚｸﾄﾘに移れない"), std::string::npos) << message_row();
    EXPECT_FALSE(exists(start_dir_ + "/M.LOG"));
    EXPECT_FALSE(exists(dir_ + "/M.LOG"));
    EXPECT_EQ(dos_current_dir(), dos_full_path(dir_.c_str()));  // where it was
}

TEST_F(OrganizeTest, TheErrorFlagRefusesBothRuns) {
    config("大\r\n004=M.LOG\r\n\r\n");
    open_log("T4 A 1 one\r\n");
    screen_state.error_flag = true;
    EXPECT_EQ(organize_from_list(kClassMajor), 0);  // not even asked: no key is scripted
    EXPECT_EQ(message_row().find("ﾛｸﾞ整理"), std::string::npos);
    EXPECT_EQ(organize_log_batch(kClassMajor), 1);
    EXPECT_FALSE(exists(out("M.LOG")));
}

TEST_F(OrganizeTest, NameTemplates) {
    settings_reset();
    std::snprintf(settings.class_file_table[0].name, 9, "ABC01234");
    std::snprintf(settings.class_file_table[0].value, 9, "TARO");
    auto set = [](char* field, std::size_t cap, const char* text) { std::snprintf(field, cap, "%s", text); };
    OrganizeValues& v = organize_values;
    struct Row {
        const char* tmpl;
        const char* title_id;
        const char* room2;
        const char* expected;
    } rows[] = {
        {"$(3)$N.LOG", "XYZ01234", "", "XYZ.LOG"},
        {"$(2,3)$N", "XYZ01234", "", "YZ0"},
        {"$(3)$N$N", "XYZ01234", "", "XYZXYZ01234"},  // a window holds for one value
        {"$N", "AB.C@X", "", "AB_C"},
        {"$N.LOG", "ABC01234", "", "TARO.LOG"},      // the alias
        {"$b$b", "", "07", "77"},
        {"$b", "", "13", "D"},
        {"$b", "", "20", "K"},
        {"$b", "", "29", "T"},
        {"$M-$L", "", "05", "05-"},
        {"A B\tC", "", "", "ABC"},                     // blanks and controls dropped
        {"$(0)X", "", "", ")X"},                       // a bad window is dropped up to its misfit
        {"$(3,X)Y", "", "", ")Y"},
        {"##@@$Q$", "", "", "#@Q"},
        {"#1%2", "", "", "12"},                       // no script: the prefix goes
        {"$O$o$t.LOG", "", "", ".LOG"},
        // A lone lead byte of the template stays a single byte (it is read
        // alone, never with what follows it in memory); one that ends a
        // value cut inside a character is no character and goes, so that
        // it cannot take the template's separator as its second byte.
        {"X\x82", "", "", "X\x82"},
        {"$\x82", "", "", "\x82"},
        {"#\x82", "", "", "\x82"},
        {"%%\x82.", "", "", "%\x82."},
        {"$N\\A.LOG", "ABCDEFG\x82", "", "ABCDEFG\\A.LOG"},
        // Nor does a value's character cut by the window, or a lead byte
        // that would pair with what is left once a '/' is gone.
        {"$(2,3)$N", "\x83\\AB", "", "AB"},
        {"$N", "/\xed/\xed\\\\", "", "\xed\\"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.tmpl);
        v = OrganizeValues{};
        set(v.title_id, sizeof v.title_id, r.title_id);
        set(v.room2, sizeof v.room2, r.room2);
        char buf[kCategoryNameMax + 1];
        expand_category_name(r.tmpl, buf);
        EXPECT_EQ(std::string(buf), r.expected);
    }
    // An ID without a line of its own takes the "@@@@" default.
    std::snprintf(settings.class_file_default, 9, "OTHERS");
    v = OrganizeValues{};
    set(v.title_id, sizeof v.title_id, "PXB05678");
    char buf[kCategoryNameMax + 1];
    expand_category_name("$N.LOG", buf);
    EXPECT_STREQ(buf, "OTHERS.LOG");
}

TEST_F(OrganizeTest, NameTemplatesWithCaptureVariables) {
    auto work = std::make_unique<ScriptWork>();
    std::memset(work.get(), 0, sizeof *work);
    script_work = work.get();
    capture_map_reset();
    std::snprintf(work->captures[1], sizeof work->captures[1], "0042");
    std::snprintf(work->captures[2], sizeof work->captures[2], "  7");
    std::snprintf(work->captures[3], sizeof work->captures[3], "FMYSBAR");
    std::snprintf(work->captures[4], sizeof work->captures[4], "..");
    std::snprintf(work->script_aliases.names[0], kAliasCap + 1, "FMYS");
    std::snprintf(work->script_aliases.values[0], kAliasCap + 1, "YS");
    struct Row {
        const char* tmpl;
        const char* expected;
    } rows[] = {
        {"#1.LOG", "0042.LOG"},
        {"@1_%2", "42_007"},
        {"~3", "YS"},
        {"$(2)#3", "FM"},
        {"#Z##", "#Z#"},     // Z names no variable
        {"#4\\X", "__\\X"},  // a capture is log text too
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.tmpl);
        char buf[kCategoryNameMax + 1];
        expand_category_name(r.tmpl, buf);
        EXPECT_EQ(std::string(buf), r.expected);
    }
    script_work = nullptr;
}

TEST_F(OrganizeTest, ValuesFromTheLogNeverLeaveTheLogDirectory) {
    struct Row {
        const char* forum_id;
        const char* tmpl;
        const char* expected;
    } rows[] = {
        {"..", "$F\\X.LOG", "__\\X.LOG"},
        {".", "$F/X.LOG", "_/X.LOG"},
        {"a/../b", "$F.LOG", "a..b.LOG"},
        {"\\ETC", "$F.LOG", "ETC.LOG"},
        {"", "$F\\X.LOG", "X.LOG"},           // no forum: not the root directory
        {"", "\\ARC\\$F.LOG", "\\ARC\\.LOG"},  // the user's own path stands
        {"FM", "..\\ARC\\$F.LOG", "..\\ARC\\FM.LOG"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.tmpl);
        organize_values = OrganizeValues{};
        std::snprintf(organize_values.forum_id, sizeof organize_values.forum_id, "%s", r.forum_id);
        char buf[kCategoryNameMax + 1];
        expand_category_name(r.tmpl, buf);
        EXPECT_EQ(std::string(buf), r.expected);
    }

    // The whole way: a forum named ".." and an ID with separators.
    config("大\r\n004=$F\\$N.LOG\r\n\r\n");
    open_log("H130 .. 0 forum\r\nT4 /ETC/PAS 1 one\r\nbody\r\n");
    EXPECT_EQ(organize(kClassMajor), 1);
    EXPECT_EQ(read_file(out("__/ETCPAS.LOG")), "T4 /ETC/PAS 1 one\r\nbody\r\n");
    EXPECT_EQ(files_in(dir_), (std::vector<std::string>{"ROVA.CFG", "TEST.LOG", "out/"}));
}

TEST_F(OrganizeTest, UnreadMemoryLinesOfCategoryFiles) {
    struct Row {
        const char* name;
        int mode;
        const char* titles;    // R read, U unread
        const char* before;    // file content before, nullptr: no file
        const char* line;      // its unread line before: "@5 T" has the file's time
        const char* expected;  // its line after, "" none
    } rows[] = {
        {"read up to an unread one", 1, "RRU", nullptr, nullptr, "2"},
        {"all read", 1, "RRR", nullptr, nullptr, "@3"},
        {"mode 2 reads up to the last read", 2, "URU", nullptr, nullptr, "2"},
        {"mode 1 leaves it", 1, "URU", nullptr, nullptr, ""},
        {"all read before, unchanged since", 1, "R", "T4 X 1 x\r\n", "@5 T", "@6"},
        {"all read before, changed since", 1, "R", "T4 X 1 x\r\n", "@5 1", "5"},
        {"read in part before", 1, "R", "T4 X 1 x\r\n", "4", "4"},
        {"written by organizing, without time", 1, "R", "T4 X 1 x\r\n", "@2", "@3"},
        {"an old file never opened", 1, "R", "T4 X 1 x\r\n", nullptr, ""},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        config("大\r\n004=M.LOG\r\n\r\n");
        settings.read_tracking_mode = static_cast<uint8_t>(r.mode);
        unread_memory_reset();
        organize_state_reset();
        dos_make_dir(out().c_str());
        std::remove(out("M.LOG").c_str());
        if (r.before) write_file(out("M.LOG"), r.before);
        const std::string key = dos_full_path(out("M.LOG").c_str());
        if (r.line) {
            std::string value = r.line;
            if (value.size() > 2 && value.substr(value.size() - 2) == " T") {
                FileStatus st;
                ASSERT_TRUE(dos_stat(out("M.LOG").c_str(), &st));
                value = value.substr(0, value.size() - 1) + std::to_string(st.mtime);
            }
            ASSERT_EQ(put_unread_line(key.c_str(), value.c_str()), 0);
        }
        std::string log;
        for (char c : std::string(r.titles)) log += c == 'R' ? "T4! A 1 read\r\n" : "T4 A 1 unread\r\n";
        reload(log);
        EXPECT_EQ(organize(kClassMajor), 1);
        const int slot = find_unread_line(out("M.LOG").c_str(), false);
        const std::string line = slot < 0 ? "" : unread_memory.unread_lines[static_cast<std::size_t>(slot)];
        EXPECT_EQ(line, *r.expected ? key + " " + r.expected : "");
    }
}

TEST_F(OrganizeTest, TheTitleCacheOfACategoryFileIsTouchedWhenItGrows) {
    config("大\r\n004=M.LOG\r\n\r\n");
    settings.read_tracking_mode = 3;
    std::snprintf(settings.unread_file, sizeof settings.unread_file, "%s/cache/", dir_.c_str());
    const std::string cache = title_cache_name(out("M.LOG").c_str());
    ASSERT_EQ(cache, dir_ + "/cache/M.NIF");
    dos_make_dir((dir_ + "/cache").c_str());
    write_file(cache, "C:\\X\r\n");
    struct utimbuf old = {1000000, 1000000};
    ASSERT_EQ(::utime(cache.c_str(), &old), 0);
    open_log("T4 A 1 one\r\n");
    const std::time_t before = std::time(nullptr);
    EXPECT_EQ(organize(kClassMajor), 1);
    FileStatus st;
    ASSERT_TRUE(dos_stat(cache.c_str(), &st));
    EXPECT_GE(st.mtime, before);
    EXPECT_EQ(read_file(cache), "C:\\X\r\n");  // only its time changed
}

TEST_F(OrganizeTest, AFileThatCannotBeOpenedIsReplacedByOneTheUserNames) {
    config("大\r\n004=BLOCK\\$N.LOG\r\n\r\n");
    dos_make_dir(out().c_str());
    write_file(out("BLOCK"), "a file where the template wants a directory");
    open_log("T4 PXA01234 1 one\r\nbody1\r\nT4 PXA01234 2 two\r\nbody2\r\nT4 PXB05678 3 three\r\nbody3\r\n");
    g_answers = {"ALT.LOG", "\x1b"};
    con.text("y");
    con.idle(1);
    con.text(" ");  // the open failure waits for a key
    con.idle(1);
    con.text(" ");
    EXPECT_EQ(organize_from_list(kClassMajor), 1);
    ASSERT_EQ(g_prompts.size(), 2u);
    EXPECT_EQ(g_prompts[0].prompt, "出力失敗.切り換え先ﾌｧｲﾙ名 = ");
    EXPECT_EQ(g_prompts[0].offered, "BLOCK\\PXA01234.LOG");
    EXPECT_EQ(g_prompts[1].offered, "BLOCK\\PXB05678.LOG");
    // The second title makes the failed name again and follows the first
    // without a question; ESC at the third stopped the run.
    EXPECT_EQ(read_file(out("ALT.LOG")), "T4 PXA01234 1 one\r\nbody1\r\nT4 PXA01234 2 two\r\nbody2\r\n");
    EXPECT_TRUE(con.script_done());
}

TEST_F(OrganizeTest, BatchRunsSkipAFailingFileAndSaySo) {
    config("大\r\n000=OK.LOG\r\n004=BLOCK\\$N.LOG\r\n\r\n");
    dos_make_dir(out().c_str());
    write_file(out("BLOCK"), "not a directory");
    open_log("H130 FMYS 0 forum\r\nT4 PXA01234 1 one\r\nT4 PXA01234 2 two\r\nT22 PXA01234 3 lib\r\n");
    // A batch run has no screen: messages go to standard output.
    con_restore(0);
    screen_state.message_shown = 2;
    ui_hooks.message = con_message;
    ui_hooks.message_wait = con_message_wait;
    ASSERT_EQ(enter_dir_creating(2, out().c_str()), 0);
    EXPECT_EQ(organize_log_batch(kClassMajor), 1);  // not everything written: the log must stay
    leave_dir(2, start_dir_.c_str());
    EXPECT_TRUE(g_prompts.empty());
    EXPECT_EQ(read_file(out("OK.LOG")), "H130 FMYS 0 forum\r\nT22 PXA01234 3 lib\r\n");
    const std::string said = con.stdout_text();
    EXPECT_NE(said.find("TEST.LOGﾌｧｲﾙの大分類ﾛｸﾞ整理中です(ESCｷｰで中断)。<C:" + out() + ">\n"), std::string::npos)
        << said;
    // Each title tries its own file again, and says so.
    const std::string failed = "BLOCK\\PXA01234.LOGﾌｧｲﾙのｵｰﾌﾟﾝに失敗";
    const std::size_t first = said.find(failed);
    ASSERT_NE(first, std::string::npos) << said;
    EXPECT_NE(said.find(failed, first + 1), std::string::npos);
    ASSERT_EQ(con_setup(2), 1);
}

TEST_F(OrganizeTest, ABatchRunThatCannotReadTheLogIsNoSuccess) {
    config("大\r\n004=M.LOG\r\n\r\n");
    open_log("T4 A 1 one\r\nbody\r\n");
    std::remove((dir_ + "/TEST.LOG").c_str());
    log_close();  // the content cannot be read again
    ASSERT_EQ(enter_dir_creating(2, out().c_str()), 0);
    EXPECT_EQ(organize_log_batch(kClassMajor), 1);
    leave_dir(2, start_dir_.c_str());
}

TEST_F(OrganizeTest, ABatchRunOfALogCutAtTheTitleLimitKeepsTheLog) {
    config("大\r\n004=M.LOG\r\n\r\n");
    std::string log;
    for (int i = 1; i <= kTitleLimit + 5; ++i) log += "T4 A " + std::to_string(i) + " t\r\n";
    open_log(log);
    ASSERT_EQ(title_store.title_count, kTitleLimit);
    con_restore(0);
    ASSERT_EQ(enter_dir_creating(2, out().c_str()), 0);
    EXPECT_EQ(organize_log_batch(kClassMajor), 1);
    leave_dir(2, start_dir_.c_str());
    EXPECT_NE(con.stdout_text().find("TEST.LOGﾌｧｲﾙはﾀｲﾄﾙが多すぎて途中までしか整理できません。ﾛｸﾞﾌｧｲﾙは残します。"),
              std::string::npos);
    ASSERT_EQ(con_setup(2), 1);
    // What was loaded was organized all the same.
    const std::string m = read_file(out("M.LOG"));
    EXPECT_EQ(static_cast<int>(std::count(m.begin(), m.end(), '\n')), kTitleLimit - 1);
}

TEST_F(OrganizeTest, ReplacingNamesAreWrittenWholeAndOnlyOncePerRun) {
    config("大\r\n004=>$N.LOG\r\n\r\n");
    dos_make_dir(out().c_str());
    write_file(out("A.LOG"), "old text\r\n");
    // A's file is replaced, then B's opened, then A's again: appended to
    // what this run wrote, not replaced a second time.
    open_log("T4 A 1 one\r\nT4 B 2 two\r\nT4 A 3 three\r\n");
    EXPECT_EQ(organize(kClassMajor), 1);
    EXPECT_EQ(read_file(out("A.LOG")), "T4 A 1 one\r\nT4 A 3 three\r\n");
    EXPECT_EQ(read_file(out("B.LOG")), "T4 B 2 two\r\n");
    EXPECT_EQ(files_in(out()), (std::vector<std::string>{"A.LOG", "B.LOG"}));  // no temporary file left
}

TEST_F(OrganizeTest, TheTitleListKeysOrganizeInTheLogDirectory) {
    config("大\r\n004=M.LOG\r\n\r\n詳\r\n004=D.LOG\r\n\r\n");
    open_log("T4 A 1 one\r\nbody\r\n");
    con.key(TermKey::f6, kModCtrl);  // ﾛｸﾞ大
    con.text("y");
    con.idle(1);  // typed after the first run, not during it
    con.key(TermKey::f7, kModCtrl);  // ﾛｸﾞ詳
    con.text("y");
    con.idle(1);
    quit_keys();
    EXPECT_EQ(title_list_run(0), kListQuit);
    EXPECT_EQ(read_file(out("M.LOG")), "T4 A 1 one\r\nbody\r\n");
    EXPECT_EQ(read_file(out("D.LOG")), "T4 A 1 one\r\nbody\r\n");
    EXPECT_EQ(dos_current_dir(), start_dir_);
}

// ------------------------------------------------------------ batch runs of the program

// The program itself with -o / -p on a small capture of a forum visit.
class OrganizeBatchRun : public ::testing::Test {
protected:
    void SetUp() override { dir_ = tmp_.path(); }
    void write(const std::string& name, const std::string& utf8) {
        std::string text;
        for (char c : utf8) {
            if (c == '\n') text += '\r';
            text += c;
        }
        std::ofstream(dir_ + "/" + name, std::ios::binary) << utf8_to_sjis(text);
    }
    std::string read(const std::string& name) const {
        std::ifstream in(dir_ + "/" + name, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return sjis_to_utf8(ss.str());
    }
    bool exists(const std::string& name) const {
        struct stat st;
        return ::stat((dir_ + "/" + name).c_str(), &st) == 0;
    }
    // Runs the program in dir_ (its ROVA.CFG is found there); standard output.
    std::string run(const std::string& args) { return run_program_in(dir_, "", args); }
    TempDir tmp_;
    std::string dir_;
};

const char kVisit[] =
    "＞GO FMYS\n"
    "＜ＦＭ初心者フォーラム＞ FMYS\n"
    "FORUM>MES 3\n"
    "- MES(03):雑談の部屋\n"
    "001/003   PXA01234  山田太郎        　はじめまして\n"
    "(03)  95/01/02 12:34\n"
    "はじめまして。\n"
    "\n"
    "002/003   PXB05678  鈴木花子        　Re:はじめまして\n"
    "(03)  95/01/02 13:00   00001                      1\n"
    "よろしく。\n"
    "FORUM>OFF\n"
    "        LOG IN  95/01/02 12:00  LOG OUT 95/01/02 13:10\n";

const char kClassConfig[] =
    ";1.80\n"
    "大\n000=ETC.LOG\n004=$F$B.LOG\n\n"
    "詳\n004=$F\\$N.LOG\n\n"
    "ﾊﾞｯﾁ=1\n";

TEST_F(OrganizeBatchRun, MajorAndDetailedRunsOrganizeAndDisposeOfTheLog) {
    write("ROVA.CFG", kClassConfig);
    write("V1.LOG", kVisit);
    write("V2.LOG", kVisit);
    const std::string said = run("-o -D CAT V1.LOG");
    EXPECT_NE(said.find("V1.LOGﾌｧｲﾙの大分類ﾛｸﾞ整理中です(ESCｷｰで中断)。<C:CAT>"), std::string::npos) << said;
    EXPECT_EQ(read("CAT/FMYS_3.LOG"),
              "001/003   PXA01234  山田太郎        　はじめまして\r\n(03)  95/01/02 12:34\r\n"
              "はじめまして。\r\n\r\n"
              "002/003   PXB05678  鈴木花子        　Re:はじめまして\r\n"
              "(03)  95/01/02 13:00   00001                      1\r\nよろしく。\r\n");
    EXPECT_TRUE(exists("CAT/ETC.LOG"));
    EXPECT_FALSE(exists("V1.LOG"));  // "ﾊﾞｯﾁ=1": organized, then deleted

    run("-p -D CAT V2.LOG");
    EXPECT_EQ(read("CAT/FMYS/PXA01234.LOG"),
              "001/003   PXA01234  山田太郎        　はじめまして\r\n(03)  95/01/02 12:34\r\n"
              "はじめまして。\r\n\r\n");
    EXPECT_TRUE(exists("CAT/FMYS/PXB05678.LOG"));
    EXPECT_FALSE(exists("V2.LOG"));
}

TEST_F(OrganizeBatchRun, ALogWhoseTitlesCouldNotAllBeWrittenIsKept) {
    write("ROVA.CFG", kClassConfig);
    write("V.LOG", kVisit);
    ASSERT_EQ(::mkdir((dir_ + "/CAT").c_str(), 0777), 0);
    ASSERT_EQ(::mkdir((dir_ + "/CAT/FMYS_3.LOG").c_str(), 0777), 0);  // a directory: cannot be opened
    const std::string said = run("-o -D CAT V.LOG");
    EXPECT_NE(said.find("FMYS_3.LOGﾌｧｲﾙのｵｰﾌﾟﾝに失敗"), std::string::npos) << said;
    EXPECT_TRUE(exists("CAT/ETC.LOG"));
    EXPECT_TRUE(exists("V.LOG"));
}

// A category name that is the log itself (by its name, or another name of
// the same file) is refused with a message: nothing is appended to the log,
// and since not every title was written, "ﾊﾞｯﾁ=1" keeps it.
TEST_F(OrganizeBatchRun, TheLogIsNeverItsOwnCategoryFile) {
    struct Case {
        const char* tmpl;
        const char* link;  // a second name of the log, "" none
        const char* name;  // in the message
    } cases[] = {{"$x.LOG", "", "V.LOG"}, {"SAME.LOG", "SAME.LOG", "SAME.LOG"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tmpl);
        write("ROVA.CFG", std::string(";1.80\n大\n000=") + c.tmpl + "\n\nﾊﾞｯﾁ=1\n");
        write("V.LOG", kVisit);
        const std::string before = read("V.LOG");
        if (c.link[0]) {
            ASSERT_EQ(::link((dir_ + "/V.LOG").c_str(), (dir_ + "/" + c.link).c_str()), 0);
        }
        const std::string said = run("-o V.LOG");
        EXPECT_NE(said.find(std::string(c.name) + "はﾛｸﾞﾌｧｲﾙなので出力できません。"), std::string::npos) << said;
        EXPECT_EQ(read("V.LOG"), before);
        if (c.link[0]) ::unlink((dir_ + "/" + c.link).c_str());
    }
}

// Another log of the run is no category file either, when the run names
// its logs relative to a directory it leaves for the log directory.
TEST_F(OrganizeBatchRun, AnotherLogOfTheRunNamedRelativelyIsNoCategoryFile) {
    ASSERT_EQ(::mkdir((dir_ + "/in").c_str(), 0755), 0);
    write("ROVA.CFG", ";1.80\n大\n000=W.LOG\n\nﾊﾞｯﾁ=0\n");
    write("in/V.LOG", kVisit);
    write("in/W.LOG", kVisit);
    const std::string before = read("in/W.LOG");
    const std::string said = run("-o -D in in/V.LOG in/W.LOG");
    EXPECT_NE(said.find("W.LOGはﾛｸﾞﾌｧｲﾙなので出力できません。"), std::string::npos) << said;
    EXPECT_EQ(read("in/W.LOG"), before);
}

}  // namespace
}  // namespace rova
