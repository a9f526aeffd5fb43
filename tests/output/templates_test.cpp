// The template expander: rows of template, a small context, expected text.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <functional>
#include <string>

#include "config/script_file.h"
#include "config/settings.h"
#include "output/templates.h"
#include "platform/encoding.h"
#include "reset_state.h"
#include "reader/log_files.h"
#include "reader/content.h"
#include "store/title_store.h"

namespace rova {
namespace {

// Checks the template expander, first on values written by hand into the global title_values, then
// on values that set_title_values works out from linked title records and their content lines.
// Table texts are written in UTF-8 and converted to Shift-JIS, the encoding the expander handles,
// so lengths and windows count Shift-JIS bytes. Since values, settings and content lines are
// global, the fixtures reset the layer around each test, and the large macro table does so again
// before each row.
std::string sj(const std::string& utf8) { return utf8_to_sjis(utf8); }

// Cuts at cap - 1 bytes, even inside a double-byte character, and ends with a NUL; cap must be at
// least 1.
void set(char* dst, std::size_t cap, const std::string& v) {
    const std::size_t n = v.size() < cap - 1 ? v.size() : cap - 1;
    std::memcpy(dst, v.data(), n);
    dst[n] = 0;
}
// The size comes from sizeof, so the field must be a real array; a pointer would give the size of
// the pointer.
#define SET(field, value) set(title_values.field, sizeof title_values.field, value)

class TemplateTest : public ::testing::Test {
protected:
    void SetUp() override { reset_state<Layer::output>(); }
    void TearDown() override { reset_state<Layer::output>(); }
    static std::string expand(const std::string& t, TemplateUse use = TemplateUse::text) {
        // One byte more than the longest result, for the closing NUL.
        char out[kTemplateMax + 1];
        const int n = expand_template(t.c_str(), out, use);
        EXPECT_EQ(n, static_cast<int>(std::strlen(out)));
        return std::string(out, n);
    }
};

struct Row {
    const char* name;
    std::string tmpl;          // UTF-8
    // Runs after the reset of its own row, not while the table is built, so a row sees only what
    // it set itself.
    std::function<void()> context;
    std::string expected;      // UTF-8
};

TEST_F(TemplateTest, MacrosEscapesAndWindows) {
    // A caret with J gives LF and a doubled caret one caret, while ^a stays as written. A window
    // $(n) keeps bytes 1 to n of the next macro's value and $(a,b) bytes a to b, so 12345 through
    // $(2,4) is 234. With three bytes of あいう the second character would be halved, and only あ
    // comes out.
    const Row rows[] = {
        {"plain text", "abc", [] {}, "abc"},
        {"dollar doubled", "$$5", [] {}, "$5"},
        {"dollar at the end", "x$", [] {}, "x"},
        {"unknown macro is its letter", "$Q$q$o", [] {}, "Qqo"},
        {"caret controls", "a^Jb^^c^ad", [] {}, "a\nb^c^ad"},
        {"backslash n", "a\\nb\\x", [] {}, "a\nb\\x"},
        {"percent a and u vanish", "%a%ux", [] {}, "x"},
        {"dollar e drops the next character", "a$eXb$eあc", [] {}, "abc"},
        {"markers are empty", "[$U$Z$z]", [] {}, "[]"},
        {"title, number, padded number, reference", "$t/$c/$C/$p",
         [] {
             // $c and $C read two separate fields: the zeros are already in the value and are not
             // added by the expander.
             SET(title_text, "Hello");
             SET(number_text, "42");
             SET(padded_number, "042");
             SET(reference_text, "7");
         },
         "Hello/42/042/7"},
        {"group text wins for $O while copying", "$O|$t",
         [] {
             SET(title_text, "Item");
             std::strcpy(current_group_text, "Group");
         },
         "Group|Item"},
        {"first three bytes of the ID's address form", "$(3)$i", [] { SET(id, "ABC01234"); }, "ABC"},
        {"bytes 2 to 4 of the number text", "$(2,4)$c", [] { SET(number_text, "12345"); }, "234"},
        {"window applies once", "$(2)$c-$c", [] { SET(number_text, "12345"); }, "12-12345"},
        {"invalid window sets nothing", "$(0)$c$(5,2)$c", [] { SET(number_text, "123"); }, "123123"},
        {"window keeps double-byte characters whole", "$(3)$s", [] { SET(subject, sj("あいう")); }, "あ"},
        // An ID cut inside a double-byte character: its lead byte would
        // pair with the template's next character ("A" is a trail byte).
        {"a lone lead byte ending a value goes", "$IA", [] { SET(second_id, "ABCDEFG\x82"); }, "ABCDEFGA"},
        {"a window ending on a lone lead byte drops it", "$(3)$cA", [] { SET(number_text, "12\x82" "5"); }, "12A"},
        {"a lone lead byte of the template stays", "$\x82", [] {}, "\x82"},
        {"reply level of two lower-case marks", "$K", [] { SET(subject, "re: re: hello"); }, "3"},
        {"reply mark ^", "$R", [] { SET(subject, "re: re: hello"); }, "^3:hello"},
        {"subject without marks", "$m", [] { SET(subject, "re: re: hello"); }, "hello"},
        {"subject after a reply macro", "RE$R / $s", [] { SET(subject, "hello"); }, "RE:hello / hello"},
        {"numbered mark", "$r", [] { SET(subject, "RE^2: x"); }, "*3:x"},
        {"subject stays whole without reply macro", "$s", [] { SET(subject, "Re: x"); }, "Re: x"},
        {"address form of a plain ID", "$i", [] { SET(id, "ABC01234"); }, "ABC01234"},
        {"address form with @", "$i", [] { SET(id, "a@example.com"); }, "INET:a@example.com"},
        {"address form with @, inet bit 0", "$i",
         [] {
             // The same ID gets the prefix "INET:" in the row above, where this bit is clear.
             settings.inet_mode = 1;
             SET(id, "a@example.com");
         },
         "a@example.com"},
        {"address form with a dot", "$i", [] { SET(id, "taro.x"); },
         std::string("INET:taro.x") + kServiceMailDomain},
        {"honorific added", "$h",
         [] {
             set(settings.handle_name, sizeof settings.handle_name, sj("さん:様,殿"));
             // The part before the colon is what gets added. The endings after it, 様 and 殿, are
             // ones that a name may already have, and they stop the addition.
             SET(poster, sj("田中"));
         },
         "田中さん"},
        {"honorific already there", "$h",
         [] {
             set(settings.handle_name, sizeof settings.handle_name, sj("さん:様,殿"));
             SET(poster, sj("田中様"));
         },
         "田中様"},
        {"alias of the area word, default", "$b/$E",
         [] {
             std::strcpy(settings.class_file_table[0].name, "FORUMX");
             std::strcpy(settings.class_file_table[0].value, "FX");
             std::strcpy(settings.class_file_default, "OTHER");
             // Found in the table, so $b gives FX. The second ID is not in it and $E gives it
             // unchanged: class_file_default does not replace it.
             SET(area_word, "FORUMX");
             SET(second_id, "NOALIAS");
         },
         "FX/NOALIAS"},
        {"HP path of the second ID", "&i|&f",
         [] {
             std::strcpy(settings.hp_path_table[0].name, "ABC01234");
             std::strcpy(settings.hp_path_table[0].value, "HPROOM");
             SET(second_id, "ABC01234");
         },
         "HPROOM|"},
        {"prefix without a script", "#1%2&&", [] {}, "12&"},
        // The log's own name, as given: the display name is cut to 12 bytes.
        {"log name and stem", "$X|$x|$f", [] { log_files_set_current("/logs/2024-Archive.May.log"); },
         "2024-Archive.May.log|2024-Archive|/logs/2024-Archive.May.log"},
        {"counters and number list", "$l/$L/$k",
         [] {
             std::strcpy(post_values.counter, "3");
             std::strcpy(post_values.counter3, "003");
             std::strcpy(post_values.message_numbers, "12-15,20");
         },
         "3/003/12-15,20"},
    };
    for (const Row& r : rows) {
        // Must come before context(), or it would wipe what the row has just set.
        reset_state<Layer::output>();
        r.context();
        EXPECT_EQ(expand(sj(r.tmpl)), sj(r.expected)) << r.name;
    }
}

TEST_F(TemplateTest, AddressFromContentLine) {
    // Writable arrays, because content_lines holds plain char pointers.
    char from[] = "From: taro@example.com\n";
    char other[] = "Subject: hi\n";
    content_lines[0] = other;
    content_lines[1] = from;
    SET(id, "ABC01234");
    EXPECT_EQ(expand("$g1"), "INET:taro@example.com");  // line 1 not set: "From:"
    content_lines[1] = nullptr;
    EXPECT_EQ(expand("$g"), "ABC01234");                // no such line: the ID
    // The arrays die with this function while content_lines is global, so no pointer to them may
    // remain.
    content_lines[0] = nullptr;
}

TEST_F(TemplateTest, ResultStopsAt512Bytes) {
    EXPECT_EQ(expand(std::string(600, 'x')).size(), 512u);
    // A double-byte character that would pass the limit is dropped whole.
    const std::string t = std::string(511, 'x') + sj("あ") + "yz";
    const std::string r = expand(t);
    // One byte is still free after the 511, but expansion ends at the character that does not fit:
    // "y" does not slip in behind it.
    EXPECT_EQ(r, std::string(511, 'x'));
    // A long value is cut the same way.
    SET(subject, std::string(80, 'a'));
    // Of the 80 bytes of the value only 12 fit behind the 500 dashes.
    EXPECT_EQ(expand(std::string(500, '-') + "$s").size(), 512u);
}

TEST_F(TemplateTest, DateValuesFollowTheClock) {
    auto now_text = [] {
        char buf[32];
        const std::time_t t = std::time(nullptr);
        std::tm tm{};
        localtime_r(&t, &tm);
        // Same order as the template below: $y is the year in four digits and $Y in two, $T the
        // month, $D the day, $w and $v the short names of weekday and month.
        std::strftime(buf, sizeof buf, "%Y-%m-%d %y %a %b", &tm);
        return std::string(buf);
    };
    // The clock is read on both sides of the expansion, so a date change in between does not fail
    // the test.
    const std::string before = now_text();
    const std::string got = expand("$y-$T-$D $Y $w $v");
    const std::string after = now_text();
    EXPECT_TRUE(got == before || got == after) << got;
    const std::string jp = expand("$V");
    const std::string days = sj("日月火水木金土");
    // One double-byte character.
    EXPECT_EQ(jp.size(), 2u);
    EXPECT_NE(days.find(jp), std::string::npos);
    const std::string h12 = expand("$J$P");
    // The hour runs from 00 to 11, so noon and midnight never show as 12.
    EXPECT_LT(std::stoi(h12.substr(0, 2)), 12);
    EXPECT_TRUE(h12.substr(2) == "AM" || h12.substr(2) == "PM");
}

TEST_F(TemplateTest, ParsedOnceRenderedPerTitle) {
    // Built before any title text is set: parsing keeps the macro, and the value is looked up at
    // each render().
    const Template t("[$t]");
    SET(title_text, "one");
    EXPECT_EQ(t.render(), "[one]");
    SET(title_text, "two");
    EXPECT_EQ(t.render(), "[two]");
}

// Log text in a command line never brings its own shell syntax.
TEST_F(TemplateTest, CommandUseBlanksShellSyntaxInValues) {
    SET(title_text, "a;rm -rf /`x`$(y)'q\"|&<>\\*");
    // Each shell character of the value becomes one blank, so the seven after q leave seven. The
    // quotes and the '|' of the template stay.
    EXPECT_EQ(expand("echo '$t' | cat", TemplateUse::command), "echo 'a rm -rf / x   y  q       ' | cat");
    // The shell reads bytes: a double-byte character whose second byte is
    // '|', '`' or '\' goes whole; others stay.
    SET(title_text, sj("ポチソあ"));
    // Three characters of two bytes each make six blanks; blanking the second byte alone would
    // leave a lead byte to swallow whatever follows.
    EXPECT_EQ(expand("$t", TemplateUse::command), std::string(6, ' ') + sj("あ"));
    // The template's own text is the user's.
    EXPECT_EQ(expand("a;b", TemplateUse::command), "a;b");
}

TEST_F(TemplateTest, FileNameUseKeepsValuesInTheirDirectory) {
    // Slashes and backslashes are taken out of values, which turns ../../etc/passwd into
    // ....etcpasswd. A value that would make a path part "." or ".." gets '_' for its dots. In
    // "..$t" only the value's own dot is replaced, giving ".._".
    const struct {
        const char* title;
        const char* subject;
        const char* tmpl;
        const char* expected;
    } rows[] = {
        {"../../etc/passwd", "", "out/$t.txt", "out/....etcpasswd.txt"},
        {"..", "", "out/$t/x", "out/__/x"},
        {".", ".", "$t$s/y", "__/y"},
        {"a\\b", "", "$t", "ab"},
        {"x", "", "../$t", "../x"},  // the template's own ".." is the user's
        {".", "", "..$t", ".._"},   // a value alone never stands for "." or ".."
        // Bytes 5Ch ('\') that are second bytes of characters never come
        // out alone: not from a window that starts inside the character,
        // nor once the bytes around a lone lead byte are taken out.
        {"\x83\\A", "", "$(2,3)$t", "A"},
        {"/\xed/\xed\\\\", "", "[$t]", "[\xed\\]"},
    };
    // In the last row the slashes go, the first EDh goes because it has no second byte, and EDh
    // 5Ch stays as one character. The 5Ch after it is a real backslash and goes too.
    for (const auto& r : rows) {
        SET(title_text, r.title);
        SET(subject, r.subject);
        EXPECT_EQ(expand(r.tmpl, TemplateUse::file_name), r.expected) << r.tmpl << " with " << r.title;
    }
    // A double-byte character whose second byte is 5Ch is not a separator.
    SET(title_text, sj("ソ"));
    EXPECT_EQ(expand("$t", TemplateUse::file_name), sj("ソ"));
}

TEST_F(TemplateTest, CaptureVariablesWithAScript) {
    ScriptWork* work = new ScriptWork{};
    // With this pointer set, #, &, @, % and ~ look variables up. Without a script the prefix is
    // dropped and the digit stays, as the "#1%2&&" row of the macro table shows.
    script_work = work;
    // Variable n starts out as capture n.
    for (int i = 0; i < kCaptureCount; ++i) work->capture_map[i] = static_cast<int16_t>(i);
    std::strcpy(work->captures[0], "the line");
    std::strcpy(work->captures[1], "007");
    // Used by &1, which pads 007 with blanks to five bytes. @1 takes the leading zeros off, while
    // #1 and %1 give the text as it is.
    work->capture_widths[1] = 5;
    std::strcpy(work->captures[2], "Re: subject");
    std::strcpy(work->captures[3], "FORUMABC");
    std::strcpy(work->script_text_vars['n' - 'a'], "text n");
    // The alias name matches the start of FORUMABC, and ~3 then gives the alias value alone,
    // without the rest "ABC".
    std::strcpy(work->script_aliases.names[0], "FORUM");
    std::strcpy(work->script_aliases.values[0], "F");
    const struct {
        const char* tmpl;
        const char* expected;
    } rows[] = {
        {"#1|&1|@1|%1", "007|007  |7|007"}, {"##&&@@%%~~", "#&@%~"}, {"#r2 #R2", "*2:subject ^2:subject"},
        {"~3", "F"},  {"#n", "text n"},        {"#0", "the line"},     {"#!", "#!"},
        {"$(2)#3", "FO"},
    };
    for (const auto& r : rows) EXPECT_EQ(expand(r.tmpl), r.expected) << r.tmpl;
    // The "X" list of a record renames the variables: 1 may name capture 3.
    work->capture_map[1] = 3;
    EXPECT_EQ(expand("#1"), "FORUMABC");
    // Cleared before the delete, so that the reset in TearDown does not meet a pointer to freed
    // memory.
    script_work = nullptr;
    delete work;
}

TEST(AreaCodes, ShortIdAndRoomCode) {
    // The first four bytes and the last two: FORU and YZ. An ID of six bytes comes out unchanged
    // by the same rule.
    EXPECT_EQ(group_short_id("FORUMXYZ"), "FORUYZ");
    EXPECT_EQ(group_short_id("ABCDEFG\0"), "ABCDFG");
    EXPECT_EQ(group_short_id("ABCDEF\0\0"), "ABCDEF");
    // In the library rows the sign gives the group of ten, '#' for 3 and 10 and '$' for 13 and 20.
    // The second character is the place within it, with A for the tenth. Room 0 and a plain forum
    // header have no code.
    const struct {
        unsigned kind;
        int room;
        const char* code;
    } rows[] = {
        {title_kind::library_header, 13, "$3"}, {title_kind::library_header, 10, "#A"},
        {title_kind::library_header, 20, "$A"}, {title_kind::library_header, 3, "#3"},
        {title_kind::room_header, 25, "~B"},    {title_kind::forum_board_header, 1, "~B"},
        {title_kind::forum_header, 3, ""},      {title_kind::room_header, 0, ""},
    };
    for (const auto& r : rows) EXPECT_EQ(room_code(r.kind, r.room), r.code) << r.kind << " " << r.room;
}

}  // namespace
}  // namespace rova

namespace rova {
namespace {

// The per-title values from a record and its first content lines.
class TitleValuesTest : public ::testing::Test {
protected:
    void SetUp() override {
        reset_state<Layer::output>();
        settings.use_ems = 0;
        // A fatal failure here keeps the test body from running, so make() is not reached without
        // title memory.
        ASSERT_EQ(title_memory_setup(), 0);
    }
    void TearDown() override {
        // Eight entries cover the longest list used here, five lines and the closing null. A test
        // with more than seven lines needs a higher bound.
        for (int i = 0; i < 8; ++i) content_lines[i] = nullptr;  // the test's own, not the heap's
        reset_state<Layer::output>();
    }
    // A record of `kind` linked after `prev`, with its texts.
    TitleRecord* make(uint16_t kind, TitleRecord* group, const std::string& text, const char* id = "",
                      uint32_t msg = 0, uint16_t room = 0) {
        TitleRecord* r = title_alloc(0);
        r->kind = kind;
        // A header is passed without a group and becomes its own.
        r->group = group ? group : r;
        TitleInfo* i = title_info(r);
        std::snprintf(i->text, sizeof i->text, "%s", text.c_str());
        // Takes at most eight bytes and copies no NUL, so a full ID is not a terminated string.
        std::memcpy(i->id, id, std::min<std::size_t>(std::strlen(id), 8));
        i->msg_no = msg;
        i->room = room;
        if (last_) {
            // Linked both ways in order of creation, so the order of make() calls decides which
            // records are neighbours.
            last_->next = r;
            r->prev = last_;
        }
        last_ = r;
        return r;
    }
    // Content lines from texts (each gets its LF).
    void content(std::initializer_list<std::string> lines) {
        lines_.assign(lines.begin(), lines.end());
        int k = 0;
        for (std::string& l : lines_) {
            // The LF goes on before data() is taken, because appending may move the text. The
            // pointers then hold until the next content() call replaces lines_.
            l += "\n";
            content_lines[k++] = l.data();
        }
        content_lines[k] = nullptr;
    }
    // Text placed at byte positions of an otherwise blank line.
    static std::string at(std::initializer_list<std::pair<int, std::string>> parts) {
        std::string s;
        for (const auto& [pos, text] : parts) {
            // Positions are bytes, not characters. After "00123/00456" (11 bytes) a part at 20
            // first brings nine blanks, and then its text extends the line.
            if (s.size() < static_cast<std::size_t>(pos)) s.resize(pos, ' ');
            s.replace(pos, text.size(), text);
        }
        return s;
    }
    static std::string render(const char* t) { return Template(t).render(); }

    TitleRecord* last_ = nullptr;
    std::vector<std::string> lines_;
};

TEST_F(TitleValuesTest, ForumMessage) {
    TitleRecord* g = make(title_kind::forum_header, nullptr, "  FORUMX Forum of X", "FORUMXYZ");
    TitleRecord* m = make(title_kind::forum_message, g, "a title", "ABC01234", 123);
    // The values are read from fixed columns: name at 20 and subject at 38 of the first line; date
    // at 7, time at 16 and room at 22 of the second. The blanks behind the name go, the full-width
    // one included, and the one inside it stays. Room "( 3)" gives 3 for $n and 03 for $N.
    content({at({{0, "00123/00456"}, {20, sj("山田 太郎　 ")}, {38, "Re: hello"}}), at({{7, "93/01/15"}, {16, "21:30"}, {22, "( 3)"}})});
    set_title_values(m);
    EXPECT_EQ(render("$s|$h|$d|$j|$N|$n|$F|$C|$A|$c"), sj("Re: hello|山田 太郎|93/01/15|21:30|03|3|FORUMX|123|FORUYZ|123"));
    // With this flag the name starts at byte 22 instead of 20, and $C has five digits, where the
    // same message gave 123 before.
    m->flags |= title_flag::long_header;
    content({at({{0, "00123/00456"}, {22, sj("花子")}}), "x"});
    set_title_values(m);
    EXPECT_EQ(render("$h|$C"), sj("花子|00123"));
}

TEST_F(TitleValuesTest, MailPlainAndGateway) {
    TitleRecord* g = make(title_kind::mail_header, nullptr, "MAIL");
    TitleRecord* m = make(title_kind::mail, g, "mail");
    // The label 題名： takes six bytes, from 4 to 9, so the subject proper starts at 10.
    content({at({{4, "Taro Sender"}, {40, "93/02/03"}, {49, "09:05"}}), at({{4, sj("題名：")}, {10, "Meeting"}})});
    set_title_values(m);
    EXPECT_EQ(render("$h|$s|$d|$j"), "Taro Sender|Meeting|93/02/03|09:05");
    // "INET GATE" in the sender's place sends the search to the fifth line, where name and address
    // stand together. The subject then comes from byte 12 of the second line.
    content({at({{4, "INET GATE "}}), at({{4, "x"}, {12, "Subj"}}), "", "", at({{6, "Hanako <hanako@example.com>"}})});
    set_title_values(m);
    EXPECT_EQ(render("$h|$i|$s"), "Hanako|INET:hanako@example.com|Subj");
    // The other common way to write a sender: address first, name in parentheses.
    content({at({{4, "INET GATE "}}), "", "", "", at({{6, "hanako@example.com (Hanako)"}})});
    set_title_values(m);
    EXPECT_EQ(render("$h|$i"), "Hanako|INET:hanako@example.com");
}

TEST_F(TitleValuesTest, HomePartyBoardAndOtherKinds) {
    TitleRecord* hp = make(title_kind::hp_header, nullptr, "HP ROOM  ABC01234 title");
    TitleRecord* m = make(title_kind::hp_message, hp, "hp");
    content({at({{6, "93/03/04"}, {15, "12:00"}, {37, "HP subject"}})});
    set_title_values(m);
    EXPECT_EQ(render("$I|$s|$d|$j"), "ABC01234|HP subject|93/03/04|12:00");
    TitleRecord* b = make(title_kind::board_entry, hp, "board");
    content({at({{30, "Board subject"}})});
    set_title_values(b);
    EXPECT_EQ(render("$s"), "Board subject");
    // Room and ID are given to the header only; the entry below has neither, so $n, $B and $F must
    // come from its group.
    TitleRecord* lib = make(title_kind::library_header, nullptr, "LIB", "FORUMABC", 0, 13);
    TitleRecord* e = make(title_kind::library_entry, lib, "entry");
    content({"x"});
    set_title_values(e);
    EXPECT_EQ(render("$F|$n|$N|$B"), "FORUMABC|13|13|$3");
}

// A gap separator between messages 10 and 14 names the missing range.
TEST_F(TitleValuesTest, GapSeparator) {
    TitleRecord* g = make(title_kind::forum_header, nullptr, "  FORUMX", "FORUMX", 0, 2);
    make(title_kind::forum_message, g, "ten", "", 10);
    TitleRecord* sep = make(title_kind::separator, g, "-----");
    make(title_kind::forum_message, g, "fourteen", "", 14);
    // No content lines at all: the values can only come from the records around the separator.
    content({});
    set_title_values(sep);
    EXPECT_EQ(render("$c|$C|$I|$F|$n"), "11|011|013|FORUMX|2");
}

}  // namespace
}  // namespace rova
