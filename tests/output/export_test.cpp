// Copy, cut-out, print and title output on a small log.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "output_fixture.h"

namespace rova {
namespace {

class ExportTest : public OutputScreen {};

// Files written while it lives stop at `bytes` (a full disk, as writes
// see it); the limit before comes back after.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &old_);
        rlimit small = old_;
        small.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &small);
    }
    ~FileSizeLimit() { setrlimit(RLIMIT_FSIZE, &old_); }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit old_{};
};

// Two groups: 1 "A" (header), 2 a1, 3 a2, 4 "B" (header), 5 b1.
constexpr char kTwoGroups[] = "H A\r\nT a1\r\nx1\r\nT a2\r\nx2\r\nH B\r\nT b1\r\ny1\r\n";

TEST_F(ExportTest, CopyWritesHeaderContentAndFooterOnce) {
    open_log(titles(3));
    select(1);
    select(3);
    set_text(settings.copy_header, sizeof settings.copy_header, "== $t ==");
    set_text(settings.copy_footer, sizeof settings.copy_footer, "-- $c titles --");
    set_text(settings.cut_default_file, sizeof settings.cut_default_file, "OLD.TXT");
    answer(path("out.txt"));
    EXPECT_EQ(list_actions.export_titles(record(2), kExportCopy), 1);
    EXPECT_EQ(read(path("out.txt")), "== title 1 ==\r\nT title 1\r\nbody 1\r\nT title 3\r\nbody 3\r\n-- 0 titles --\r\n");
    EXPECT_EQ(prompt_, sj("2件のｺﾋﾟｰ先ﾌｧｲﾙ名 = "));
    EXPECT_EQ(default_, "OLD.TXT");
    EXPECT_EQ(title_store.selected_count, 0);
    EXPECT_EQ(title_store.deleted_count, 0);  // copy designates nothing
    EXPECT_EQ(std::string(settings.cut_default_file), path("out.txt"));
    EXPECT_EQ(content_line_count(), 0);
}

TEST_F(ExportTest, HeaderAndFooterStyles) {
    const struct {
        const char* header;
        const char* footer;
        const char* expected;
    } rows[] = {
        {"[$t]", "", "[a1]\r\nT a1\r\nx1\r\nT a2\r\nx2\r\nT b1\r\ny1\r\n"},
        {"$U[$t]", "", "[a1]\r\nT a1\r\nx1\r\n[a2]\r\nT a2\r\nx2\r\n[b1]\r\nT b1\r\ny1\r\n"},
        {"<$O>", "", "<A>\r\nT a1\r\nx1\r\nT a2\r\nx2\r\n<B>\r\nT b1\r\ny1\r\n"},
        {"$o** $t", "", "** a1\r\nT a1\r\nx1\r\n** a2\r\nT a2\r\nx2\r\n** b1\r\nT b1\r\ny1\r\n"},
        {"", "$U--$t", "T a1\r\nx1\r\n--a1\r\nT a2\r\nx2\r\n--a2\r\nT b1\r\ny1\r\n--b1\r\n"},
        {"", "end $t", "T a1\r\nx1\r\nT a2\r\nx2\r\nT b1\r\ny1\r\nend b1\r\n"},
    };
    open_log(kTwoGroups);
    int n = 0;
    for (const auto& r : rows) {
        for (int k : {2, 3, 5}) select(k);
        set_text(settings.copy_header, sizeof settings.copy_header, r.header);
        set_text(settings.copy_footer, sizeof settings.copy_footer, r.footer);
        const std::string out = path("style" + std::to_string(++n) + ".txt");
        answer(out);
        EXPECT_EQ(list_actions.export_titles(record(1), kExportCopy), 1);
        EXPECT_EQ(read(out), r.expected) << "header " << r.header << " footer " << r.footer;
    }
}

TEST_F(ExportTest, CutOutDesignatesWrittenTitlesButKeepsAHeaderWhoseTitleStays) {
    open_log(kTwoGroups);
    settings.read_tracking_mode = 1;
    select(1);  // header A, while a1 under it stays
    select(3);
    select(4);  // header B, whose b1 goes with it
    select(5);
    answer(path("cut.txt"));
    EXPECT_EQ(list_actions.export_titles(record(1), kExportCut), 1);
    EXPECT_EQ(read(path("cut.txt")), "H A\r\nT a2\r\nx2\r\nH B\r\nT b1\r\ny1\r\n");
    EXPECT_FALSE(flag(1, title_flag::delete_mark));
    EXPECT_FALSE(flag(2, title_flag::delete_mark));
    EXPECT_TRUE(flag(3, title_flag::delete_mark));
    EXPECT_TRUE(flag(4, title_flag::delete_mark));
    EXPECT_TRUE(flag(5, title_flag::delete_mark));
    EXPECT_EQ(title_store.deleted_count, 3);
    EXPECT_EQ(title_store.selected_count, 0);
}

TEST_F(ExportTest, AppendsOverTheEndOfFileByteAndReplacesWithGreaterThan) {
    open_log(titles(2));
    write(path("a.txt"), "old\r\n\x1a");
    answer(path("a.txt"));
    EXPECT_EQ(list_actions.export_titles(record(1), kExportCopy), 1);
    EXPECT_EQ(read(path("a.txt")), "old\r\nT title 1\r\nbody 1\r\n");
    write(path("b.txt"), std::string(500, 'z'));
    answer(">" + path("b.txt"));
    EXPECT_EQ(list_actions.export_titles(record(2), kExportCopy), 1);
    EXPECT_EQ(read(path("b.txt")), "T title 2\r\nbody 2\r\n");
    // Missing directories on the way are made.
    answer(path("new/dir/c.txt"));
    EXPECT_EQ(list_actions.export_titles(record(2), kExportCopy), 1);
    EXPECT_EQ(read(path("new/dir/c.txt")), "T title 2\r\nbody 2\r\n");
}

// A ">" replacement that fails half way (a file size limit here) leaves the
// old file as it was and no temporary file; the name offered next time has
// no ">", so a second Return appends instead of replacing again.
TEST_F(ExportTest, AFailedReplacementKeepsTheOldFileAndTheNextDefaultAppends) {
    open_log(titles(3));
    write(path("keep.txt"), "earlier output\r\n");
    for (int k : {1, 2, 3}) select(k);
    InDirectory here(dir_);
    answer(">keep.txt");
    std::string shown;
    con.action([&] { shown = message_row(); });
    con.key(TermKey::enter);
    {
        FileSizeLimit small(8);  // the new file stops within its first title
        list_actions.export_titles(record(1), kExportCopy);
    }
    EXPECT_NE(shown.find("keep.txtﾌｧｲﾙの書き出し失敗"), std::string::npos) << shown;
    EXPECT_EQ(read(path("keep.txt")), "earlier output\r\n");
    std::vector<DirEntry> names;
    ASSERT_TRUE(dos_list_dir(dir_.c_str(), &names));
    for (const DirEntry& e : names) EXPECT_EQ(e.name.rfind(".rova", 0), std::string::npos) << e.name;

    title_store.selected_count = 0;
    for (TitleRecord* r = title_store.first_title; r; r = r->next) r->flags &= ~title_flag::selected;
    answer(">" + path("keep.txt"));
    EXPECT_EQ(list_actions.export_titles(record(1), kExportCopy), 1);
    EXPECT_EQ(read(path("keep.txt")), "T title 1\r\nbody 1\r\n");
    answer("");
    list_actions.export_titles(record(2), kExportCopy);
    EXPECT_EQ(default_, path("keep.txt"));
}

// Two runs appending to one file at once (two open files stand for them):
// each flush appends its piece whole at the end as it is then, over an
// end-of-file byte; neither overwrites the other.
TEST_F(ExportTest, AppendsOfTwoRunsNeverOverwriteEachOther) {
    write(path("cat.log"), "old\r\n\x1a");
    OutputFile a, b;
    ASSERT_TRUE(open_output_file(path("cat.log").c_str(), false, &a));
    ASSERT_TRUE(open_output_file(path("cat.log").c_str(), false, &b));
    ASSERT_TRUE(a.write("a1\n"));
    ASSERT_TRUE(b.write("b1\nb2\n"));
    ASSERT_TRUE(b.flush());
    ASSERT_TRUE(a.write("a2\n"));
    ASSERT_TRUE(a.flush());
    ASSERT_TRUE(b.write("b3\n"));
    EXPECT_TRUE(b.close());
    EXPECT_TRUE(a.close());
    EXPECT_EQ(read(path("cat.log")), "old\r\nb1\r\nb2\r\na1\r\na2\r\nb3\r\n");
}

TEST_F(ExportTest, NothingSelectedOnATitleWithoutContentAsksNothing) {
    open_log("T one\r\nx\r\nS two\r\ny\r\n");
    TitleRecord* sep = nullptr;
    TitleRecord* end = nullptr;
    for (TitleRecord* r = title_store.first_title; r; r = r->next) {
        if (r->kind == title_kind::separator) sep = r;
        if (r->kind == title_kind::end_of_data) end = r;
    }
    ASSERT_TRUE(sep && end);
    answer(path("x.txt"));
    for (int kind : {kExportCopy, kExportCut, kExportPrint}) {
        EXPECT_EQ(list_actions.export_titles(sep, kind), 0);
        EXPECT_EQ(list_actions.export_titles(end, kind), 0);
    }
    EXPECT_EQ(asked_, 0);
    EXPECT_FALSE(exists(path("x.txt")));
    EXPECT_EQ(title_store.selected_count, 0);
}

TEST_F(ExportTest, CancelOrOpenFailureUndoesTheAutomaticSelection) {
    open_log(titles(2));
    answer("");
    EXPECT_EQ(list_actions.export_titles(record(1), kExportCut), 0);
    EXPECT_EQ(title_store.selected_count, 0);
    write(path("plain"), "x");
    InDirectory here(dir_);
    answer("plain/sub.txt");  // a directory on the way is a file
    std::string shown;
    con.action([&] { shown = message_row(); });
    con.key(TermKey::enter);
    EXPECT_EQ(list_actions.export_titles(record(1), kExportCut), 0);
    EXPECT_EQ(title_store.selected_count, 0);
    EXPECT_EQ(title_store.deleted_count, 0);
    EXPECT_NE(shown.find("plain/sub.txtﾌｧｲﾙのｵｰﾌﾟﾝに失敗"), std::string::npos) << shown;
}

// Cut-out designates a title only once its text is in the file: a full
// disk (here: a file size limit) leaves everything in the log.
TEST_F(ExportTest, WriteFailureDesignatesNothingUnwritten) {
    open_log(titles(3));
    select(1);
    select(2);
    InDirectory here(dir_);
    answer("full.txt");
    std::string shown;
    con.action([&] { shown = message_row(); });
    con.key(TermKey::enter);
    int r;
    {
        FileSizeLimit small(4);
        r = list_actions.export_titles(record(1), kExportCut);
    }
    EXPECT_EQ(r, 1);
    EXPECT_EQ(title_store.deleted_count, 0);
    EXPECT_TRUE(flag(1, title_flag::selected));
    EXPECT_TRUE(flag(2, title_flag::selected));
    EXPECT_NE(shown.find("full.txtﾌｧｲﾙの書き出し失敗"), std::string::npos) << shown;
}

// A FIFO or a device is no output file: it is refused with a message before
// anything is read or written (counting the lines of /dev/full for "$l"
// would never end, a FIFO would wait for a reader).
TEST_F(ExportTest, SpecialFilesAreNoOutputFiles) {
    open_log(titles(2));
    ASSERT_EQ(mkfifo(path("fifo").c_str(), 0600), 0);
    set_text(settings.after_copy_command, sizeof settings.after_copy_command, "true $f $l");
    alarm(10);
    InDirectory here(dir_);
    for (const std::string& target : {std::string("fifo"), std::string("/dev/full")}) {
        SCOPED_TRACE(target);
        answer(target);
        std::string shown;
        con.action([&] { shown = message_row(); });
        con.key(TermKey::enter);
        EXPECT_EQ(list_actions.export_titles(record(1), kExportCut), 0);
        EXPECT_NE(shown.find(target + "は通常のﾌｧｲﾙではありません"), std::string::npos) << shown;
        EXPECT_EQ(title_store.selected_count, 0);
        EXPECT_EQ(title_store.deleted_count, 0);
    }
    alarm(0);
}

TEST_F(ExportTest, FileNameTypedAtThePrompt) {
    open_log(titles(1));
    list_actions_reset();
    output_install();
    con.text(path("typed.txt"));
    con.key(TermKey::enter);
    EXPECT_EQ(export_titles(record(1), kExportCopy), 1);
    EXPECT_EQ(read(path("typed.txt")), "T title 1\r\nbody 1\r\n");
}

// The keys of the title list and the content view reach the commands; the
// name entered becomes the next default.
TEST_F(ExportTest, CutOutFromTheListAndCopyFromTheContentView) {
    open_log(titles(3));
    list_actions_reset();
    output_install();
    con.key(TermKey::down);
    con.key(TermKey::f5);  // 切出 on title 2
    con.text(path("cut.txt"));
    con.key(TermKey::enter);
    con.idle(1);  // nothing typed while it writes (a key then would be dropped)
    con.key(TermKey::down);
    con.key(TermKey::enter);  // the content view of title 3
    con.key(TermKey::f7);     // ｺﾋﾟｰ, to the name offered
    con.key(TermKey::enter);
    con.idle(1);
    snap();
    con.key(TermKey::esc);
    quit_keys();
    title_list_run(0);
    EXPECT_EQ(read(path("cut.txt")), "T title 2\r\nbody 2\r\nT title 3\r\nbody 3\r\n");
    EXPECT_TRUE(flag(2, title_flag::delete_mark));
    EXPECT_FALSE(flag(3, title_flag::delete_mark));
    ASSERT_EQ(snaps_.size(), 1u);
    EXPECT_EQ(snaps_[0][3], "T title 3￬");  // the view shows its title again
}

TEST_F(ExportTest, AfterCopyCommandGetsFileNameAndLineNumber) {
    open_log(titles(2));
    const std::string rec = path("rec");
    set_text(settings.after_copy_command, sizeof settings.after_copy_command,
             "printf '%s %s $$\\n' $f $l >> " + rec);
    answer(path("o.txt"));
    EXPECT_EQ(list_actions.export_titles(record(1), kExportCopy), 1);
    answer(path("o.txt"));
    EXPECT_EQ(list_actions.export_titles(record(2), kExportCopy), 1);
    EXPECT_EQ(read(rec), path("o.txt") + " 1 $\n" + path("o.txt") + " 3 $\n");
    // A name with shell syntax reaches the command as one word.
    const std::string odd = path("a b;touch PWNED");
    answer(odd);
    EXPECT_EQ(list_actions.export_titles(record(1), kExportCopy), 1);
    EXPECT_FALSE(exists(path("PWNED")));
    EXPECT_TRUE(exists(odd));
    EXPECT_EQ(read(rec).substr(read(rec).rfind(odd)), odd + " 1 $\n");
}

TEST_F(ExportTest, AfterCopyCommandMacros) {
    const struct {
        const char* command;
        const char* expected;
    } rows[] = {
        {"cp $f /x", "cp /d/out.txt /x"}, {"$(3)$f", "/d/"},     {"$(2,4)$f", "d/o"},
        {"x$$y$z$", "x$yz"},             {"wc -l $l", "wc -l 7"}, {"$(0)$f", "/d/out.txt"},
    };
    std::strcpy(after_copy_line_number, "7");
    for (const auto& r : rows) {
        set_text(settings.after_copy_command, sizeof settings.after_copy_command, r.command);
        EXPECT_EQ(build_after_copy_command("/d/out.txt"), r.expected) << r.command;
    }
    set_text(settings.after_copy_command, sizeof settings.after_copy_command, "cat $f");
    EXPECT_EQ(build_after_copy_command("/d/it's $x"), "cat '/d/it'\\''s $x'");
}

TEST_F(ExportTest, PrintThroughTheConfiguredCommand) {
    open_log(titles(2));
    const std::string script = path("print.sh");
    write(script, "#!/bin/sh\nprintf '%s\\n' \"$@\" > " + path("args") + "\ncat \"$1\" > " + path("printed") + "\n");
    ASSERT_EQ(std::system(("chmod +x " + script).c_str()), 0);
    set_text(settings.print_command, sizeof settings.print_command, script);
    set_text(settings.copy_header, sizeof settings.copy_header, "HEADER");  // not printed
    set_text(settings.cut_default_file, sizeof settings.cut_default_file, "KEEP");
    select(1);
    select(2);
    con.text("y");
    EXPECT_EQ(list_actions.export_titles(record(1), kExportPrint), 1);
    const std::string args = read(path("args"));
    ASSERT_EQ(args.rfind(dir_ + "/$PR", 0), 0u) << args;
    EXPECT_EQ(args.size(), dir_.size() + 4 + 6 + 1);  // one argument: the print file
    // The separator "^J" leaves an empty line after each title.
    EXPECT_EQ(read(path("printed")), "T title 1\r\nbody 1\r\n\r\nT title 2\r\nbody 2\r\n\r\n");
    EXPECT_NE(con.stdout_text().find("印刷中です。"), std::string::npos);
    EXPECT_STREQ(settings.cut_default_file, "KEEP");
    const std::string printed_file = args.substr(0, args.size() - 1);
    EXPECT_TRUE(exists(printed_file));  // the spooler may still read it
    remove_print_files();
    EXPECT_FALSE(exists(printed_file));
}

TEST_F(ExportTest, PrtAnswerPrintsACopy) {
    open_log(titles(1));
    const std::string script = path("print.sh");
    write(script, "#!/bin/sh\ncat \"$1\" > " + path("printed") + "\n");
    ASSERT_EQ(std::system(("chmod +x " + script).c_str()), 0);
    set_text(settings.print_command, sizeof settings.print_command, script);
    set_text(settings.copy_header, sizeof settings.copy_header, "H");
    answer("PRT");
    EXPECT_EQ(list_actions.export_titles(record(1), kExportCopy), 1);
    EXPECT_EQ(read(path("printed")), "H\r\nT title 1\r\nbody 1\r\n");
    EXPECT_FALSE(exists(path("PRT")));
}

TEST_F(ExportTest, TitleListWithAndWithoutSelection) {
    open_log(titles(4));
    set_text(settings.title_list_header, sizeof settings.title_list_header, "LIST $X");
    answer(path("all.txt"));
    EXPECT_EQ(list_actions.export_title_list(), 1);
    EXPECT_EQ(read(path("all.txt")), "LIST TEST.LOG\r\ntitle 1\r\ntitle 2\r\ntitle 3\r\ntitle 4\r\n");
    EXPECT_EQ(prompt_, sj("ﾀｲﾄﾙ出力先ﾌｧｲﾙ名 = "));
    EXPECT_EQ(std::string(settings.title_list_default_file), path("all.txt"));
    select(4);
    select(2);
    settings.title_list_header[0] = 0;
    answer(path("sel.txt"));
    EXPECT_EQ(list_actions.export_title_list(), 1);
    EXPECT_EQ(read(path("sel.txt")), "title 2\r\ntitle 4\r\n");
    EXPECT_EQ(title_store.selected_count, 0);
    answer("");
    EXPECT_EQ(list_actions.export_title_list(), 0);
}

TEST_F(ExportTest, TitleListSkipsTitlesOutsideTheView) {
    open_log(titles(3));
    record(2)->number = 0;  // as a narrowed view leaves it
    answer(path("view.txt"));
    EXPECT_EQ(list_actions.export_title_list(), 1);
    EXPECT_EQ(read(path("view.txt")), "title 1\r\ntitle 3\r\n");
}

TEST_F(ExportTest, EscapeStopsAfterTheTitleBeingWritten) {
    open_log(titles(3));
    for (int k : {1, 2, 3}) select(k);
    set_text(settings.copy_footer, sizeof settings.copy_footer, "END");
    answer(path("esc.txt"));
    con.key(TermKey::esc);  // waiting when the first title is written
    EXPECT_EQ(list_actions.export_titles(record(1), kExportCut), 1);
    EXPECT_EQ(read(path("esc.txt")), "T title 1\r\nbody 1\r\nEND\r\n");
    EXPECT_EQ(title_store.selected_count, 3);  // the title being written stays selected
    EXPECT_EQ(title_store.deleted_count, 0);
}

// Copy and title output in the encoding and line ends 出力文字コード asks
// for: by default those of the log, whatever the log is in.
TEST_F(ExportTest, OutputEncodingOfCopyAndTitleOutput) {
    const std::string log_text = "T 第一の題\nそのままの本文\n";
    const std::string copy_text = "== 第一の題 ==\nT 第一の題\nそのままの本文\n";
    const std::string list_text = "一覧\n第一の題\n";
    auto crlf = [](std::string s) {
        for (std::size_t i = 0; (i = s.find('\n', i)) != std::string::npos; i += 2) s.insert(i, "\r");
        return s;
    };
    auto in = [](TextEncoding e, const std::string& utf8) { return sjis_to_text(e, sj(utf8)); };
    using E = TextEncoding;
    const struct {
        const char* name;
        std::string log;      // the log's bytes
        const char* setting;  // 出力文字コード
        E out;
        bool out_crlf;
    } cases[] = {
        {"Shift-JIS log, default", crlf(in(E::sjis, log_text)), "", E::sjis, true},
        {"Shift-JIS log, log", crlf(in(E::sjis, log_text)), "log", E::sjis, true},
        {"Shift-JIS log, utf-8", crlf(in(E::sjis, log_text)), "utf-8", E::utf8, false},
        {"Shift-JIS log, euc-jp", crlf(in(E::sjis, log_text)), "EUC-JP", E::euc_jp, false},
        {"UTF-8 log with LF, default", in(E::utf8, log_text), "log", E::utf8, false},
        {"UTF-8 log with CR LF, default", crlf(in(E::utf8, log_text)), "", E::utf8, true},
        {"UTF-8 log, sjis", in(E::utf8, log_text), "sjis", E::sjis, true},
        {"EUC-JP log, default", in(E::euc_jp, log_text), "", E::euc_jp, false},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        open_bytes(c.log);
        set_text(settings.output_encoding, sizeof settings.output_encoding, c.setting);
        set_text(settings.copy_header, sizeof settings.copy_header, sj("== $t =="));
        set_text(settings.title_list_header, sizeof settings.title_list_header, sj("一覧"));
        const std::string copy = path("copy" + std::to_string(++n) + ".txt");
        answer(copy);
        ASSERT_EQ(list_actions.export_titles(record(1), kExportCopy), 1);
        const std::string want_copy = in(c.out, copy_text);
        EXPECT_EQ(read(copy), c.out_crlf ? crlf(want_copy) : want_copy);
        const std::string list = path("list" + std::to_string(n) + ".txt");
        answer(list);
        ASSERT_EQ(list_actions.export_title_list(), 1);
        const std::string want_list = in(c.out, list_text);
        EXPECT_EQ(read(list), c.out_crlf ? crlf(want_list) : want_list);
        log_close();
        title_free_all();
        release_titles();
        reader_reset();
        ASSERT_EQ(title_memory_setup(), 0);
    }
}

}  // namespace
}  // namespace rova
