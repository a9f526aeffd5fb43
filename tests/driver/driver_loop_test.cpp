// Interactive runs on the headless console: the file loop with every result
// of the title list, files that cannot be used, the file prompt, and the
// unread memory file from start to end of a run.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "driver/driver_run.h"
#include "driver/long_options.h"
#include "driver_fixture.h"
#include "platform/console/headless_console.h"
#include "platform/console/termination.h"
#include "platform/encoding.h"
#include "platform/files.h"
#include "platform/hooks.h"
#include "reader/reader_state.h"
#include "reader/recognizers.h"
#include "reader/title_append.h"
#include "screen/con_hooks.h"
#include "screen/console.h"
#include "screen/screen_state.h"
#include "store/title_store.h"

namespace rova::testing {
namespace {

// "MSG text" lines are titles.
int test_items() {
    const char* line = reader.line_buf;
    if (std::strncmp(line, "MSG ", 4) != 0) return kItemNone;
    reader.cur_start = reader.line_start;
    reader.cur_line = reader.line_index;
    return title_append_item(title_kind::forum_message, line + 4) == 0 ? kItemAppended : kItemFailed;
}

// The title list as the file loop sees it: each call takes the next scripted
// answer (result code, read position to remember) and notes what it was
// given.
struct ListCall {
    std::string log;  // current_base
    int32_t start;
    int32_t titles;
    int index;
};
struct ListAnswer {
    ListAnswer(int r, int32_t p = 0, std::function<void()> b = nullptr) : result(r), position(p), before(std::move(b)) {}
    int result;
    int32_t position;
    std::function<void()> before;  // runs first, e.g. to remove a file
};
std::vector<ListCall> g_calls;
std::vector<ListAnswer> g_answers;

int scripted_title_list(int32_t start) {
    g_calls.push_back({log_files.current_base, start, title_store.title_count, log_files.current_index});
    if (g_calls.size() > g_answers.size()) return 0;
    const ListAnswer& a = g_answers[g_calls.size() - 1];
    if (a.before) a.before();
    unread_memory.unread_position = a.position;
    return a.result;
}

class DriverLoopTest : public DriverTest {
protected:
    void SetUp() override {
        DriverTest::SetUp();
        console_ = std::make_unique<HeadlessConsole>(26);
        con_use_device(console_.get());
        recognizers.item_line = test_items;
        g_calls.clear();
        g_answers.clear();
        dat_ = path("data/ROVA.DAT");
        write_config("");
    }
    void TearDown() override {
        con_use_device(nullptr);
        console_.reset();
        DriverTest::TearDown();
    }
    // ROVA.CFG beside the program: unread memory in dat_, mode 1, and more.
    void write_config(const std::string& more_utf8) {
        std::ofstream(path("rova.cfg"), std::ios::binary)
            << utf8_to_sjis(";1.80\r\n未=1\r\n記=" + dat_ + "\r\n" + more_utf8);
    }
    int run(std::vector<std::string> args) {
        args.insert(args.begin(), path("rova"));
        std::vector<char*> ptrs;
        for (auto& s : args) ptrs.push_back(s.data());
        ptrs.push_back(nullptr);
        return run_with_long_options(static_cast<int>(args.size()), ptrs.data(), {scripted_title_list, nullptr});
    }
    std::string log_with_titles(const std::string& name, int n) {
        std::string text = "opening\r\n";
        for (int i = 1; i <= n; ++i) text += "MSG title " + std::to_string(i) + "\r\n";
        return file(name, text);
    }
    static std::string key(const std::string& p) { return dos_full_path(p.c_str()); }
    // Notes what the screen shows at the moment the program waits for a key.
    void expect_notice(const std::string& utf8) {
        console_->action([this] { notices_.push_back(console_->row_text(5)); });
        console_->key(TermKey::enter);
        expected_notices_.push_back(utf8);
    }
    void check_notices() {
        ASSERT_EQ(notices_.size(), expected_notices_.size());
        for (std::size_t i = 0; i < notices_.size(); ++i)
            EXPECT_NE(notices_[i].find(expected_notices_[i]), std::string::npos) << notices_[i];
    }
    std::vector<std::string> bases() const {
        std::vector<std::string> out;
        for (auto& c : g_calls) out.push_back(c.log);
        return out;
    }

    std::unique_ptr<HeadlessConsole> console_;
    std::string dat_;
    std::vector<std::string> notices_, expected_notices_;
    std::string prompt_row_, second_prompt_;
};

TEST_F(DriverLoopTest, FileLoopFollowsTheTitleList) {
    const std::string a = log_with_titles("a.log", 2), b = log_with_titles("b.log", 2), c = log_with_titles("c.log", 2);
    g_answers = {{-3}, {-2}, {3}, {-4}, {-2}, {1}, {-5}};
    EXPECT_EQ(run({a, b, c}), 0);
    EXPECT_EQ(bases(), (std::vector<std::string>{"a.log", "b.log", "a.log", "c.log", "c.log", "b.log", "a.log"}));
    for (const ListCall& call : g_calls) EXPECT_EQ(call.titles, 2 + 1);  // and the end-of-data record

    // Next from the last file, previous from the first, a number out of the
    // list: each ends the run.
    for (int last : {-3, 4, 0}) {
        g_calls.clear();
        g_answers = {{3}, {last}};
        EXPECT_EQ(run({a, b, c}), 0);
        EXPECT_EQ(g_calls.size(), 2u) << last;
    }
    g_calls.clear();
    g_answers = {{-2}};
    EXPECT_EQ(run({a, b, c}), 0);
    EXPECT_EQ(g_calls.size(), 1u);
}

TEST_F(DriverLoopTest, FilesThatCannotBeUsedArePassedInTheirDirection) {
    const std::string a = log_with_titles("a.log", 1), b = log_with_titles("b.log", 1);
    const std::string c = file("c.log", "no titles\r\n"), d = log_with_titles("d.log", 1);
    // From a forward: b vanishes before it is loaded, c has no titles.
    g_answers = {{-3, 0, [&] { fs::remove(b); }}, {-2}, {-2}};
    expect_notice("b.logﾌｧｲﾙがｵｰﾌﾟﾝできません。");
    expect_notice("ﾛｸﾞﾃﾞｰﾀがありません。");
    // From d backward: c and b again, then a.
    expect_notice("ﾛｸﾞﾃﾞｰﾀがありません。");
    expect_notice("b.logﾌｧｲﾙがｵｰﾌﾟﾝできません。");
    EXPECT_EQ(run({a, b, c, d}), 0);
    EXPECT_EQ(bases(), (std::vector<std::string>{"a.log", "d.log", "a.log"}));
    check_notices();
}

// The terminal changes size while a file's message waits for a key: the
// header and the message are drawn again at the new size.
TEST_F(DriverLoopTest, AMessageBetweenFilesIsDrawnAgainAfterAResize) {
    const std::string a = log_with_titles("a.log", 1), b = log_with_titles("b.log", 1);
    g_answers = {{-3, 0, [&] { fs::remove(b); }}, {-2}};
    std::string header, row5, row6;
    console_->resize(20);
    console_->action([&] {
        header = console_->row_text(1);
        row5 = console_->row_text(5);
        row6 = console_->row_text(6);
    });
    console_->key(TermKey::enter);
    EXPECT_EQ(run({a, b}), 0);
    EXPECT_NE(header.find("ＲＯＶＡ"), std::string::npos) << header;
    EXPECT_NE(row5.find("b.logﾌｧｲﾙがｵｰﾌﾟﾝできません。"), std::string::npos) << row5;
    EXPECT_NE(row6.find("何かｷｰを押してください"), std::string::npos) << row6;
}

TEST_F(DriverLoopTest, EveryFileUnusableEndsWithoutAList) {
    const std::string a = file("a.log", "nothing\r\n"), b = file("b.log", "nothing\r\n");
    expect_notice("ﾛｸﾞﾃﾞｰﾀがありません。");
    expect_notice("ﾛｸﾞﾃﾞｰﾀがありません。");
    EXPECT_EQ(run({a, b}), 0);
    EXPECT_TRUE(g_calls.empty());
    check_notices();
}

TEST_F(DriverLoopTest, FilePromptWhenNothingUsableWasNamed) {
    const std::string a = log_with_titles("a.log", 1);
    // Started without a name: the prompt; the list asks for the same file
    // again (-4), which brings the prompt back filled with the name; ESC ends.
    console_->text(a);
    console_->key(TermKey::enter);
    console_->action([this] { prompt_row_ = console_->row_text(24); });
    console_->key(TermKey::esc);
    g_answers = {{-4}};
    EXPECT_EQ(run({}), 0);
    EXPECT_EQ(bases(), (std::vector<std::string>{"a.log"}));
    EXPECT_NE(prompt_row_.find("ﾛｸﾞﾌｧｲﾙ名 = " + a), std::string::npos) << prompt_row_;

    // A single name that is no file: the prompt shows it; accepting it as it
    // is fails to open and says why, and the prompt comes back empty. A run
    // that ends so, without a log shown, says it again on standard error
    // and ends with 1.
    g_calls.clear();
    console_->action([this] { prompt_row_ = console_->row_text(24); });
    console_->key(TermKey::enter);
    expect_notice("none.logﾌｧｲﾙがｵｰﾌﾟﾝできません。(見つかりません)");
    console_->action([this] { second_prompt_ = console_->row_text(24); });
    console_->key(TermKey::esc);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(run({path("none.log")}), 1);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "rova: " + path("none.log") + "ﾌｧｲﾙがｵｰﾌﾟﾝできません。 (not found)\n");
    EXPECT_TRUE(g_calls.empty());
    EXPECT_NE(prompt_row_.find(path("none.log")), std::string::npos) << prompt_row_;
    EXPECT_EQ(second_prompt_.find("none"), std::string::npos) << second_prompt_;
    check_notices();
}

// A FIFO named as the log (or typed at the prompt) is refused at once with a
// message; the program does not wait for a writer.
TEST_F(DriverLoopTest, AFifoIsNoLog) {
    ASSERT_EQ(::mkfifo(path("fifo.log").c_str(), 0600), 0);
    ::alarm(20);
    console_->key(TermKey::enter);  // the prompt shows the name: accepted
    expect_notice("は通常のﾌｧｲﾙではありません。");
    console_->key(TermKey::esc);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(run({path("fifo.log")}), 1);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "rova: " + path("fifo.log") + "は通常のﾌｧｲﾙではありません。 (not a regular file)\n");
    ::alarm(0);
    EXPECT_TRUE(g_calls.empty());
    check_notices();
}

TEST_F(DriverLoopTest, UnreadMemoryFromStartToEnd) {
    const std::string a = log_with_titles("a.log", 3), b = log_with_titles("b.log", 3);
    const std::string c = log_with_titles("c.log", 3);
    fs::create_directories(dir_ / "data");
    std::ofstream(dat_, std::ios::binary) << key(a) + " 2\r\n" + key(b) + " @3 1\r\n" + "C:\\OLD.LOG 0\r\n" +
                                                 "C:\\OTHER.LOG 7\r\n";
    // a: read up to 1 now; b: all read (3); c: new, 2 read.
    g_answers = {{-3, 1}, {-3, -3}, {0, 2}};
    EXPECT_EQ(run({a, b, c}), 0);
    ASSERT_EQ(g_calls.size(), 3u);
    EXPECT_EQ(g_calls[0].start, 2);
    EXPECT_EQ(g_calls[1].start, 3);  // one '@' passed over
    EXPECT_EQ(g_calls[2].start, 0);
    FileStatus st;
    ASSERT_TRUE(dos_stat(b.c_str(), &st));
    EXPECT_EQ(read_file(dat_), key(a) + " 1\r\n" + key(b) + " @3 " + std::to_string(st.mtime) + "\r\n" +
                                   "C:\\OTHER.LOG 7\r\n" + key(c) + " 2\r\n");

    // Un-reading everything drops the line; -M changes no line, but the
    // file is still written (lines with 0 dropped).
    std::ofstream(dat_, std::ios::binary) << key(a) + " 2\r\nC:\\ZERO.LOG 0\r\n" + key(b) + " 1\r\n";
    g_calls.clear();
    g_answers = {{-3, 0}, {0, 3}};
    EXPECT_EQ(run({"-M", a, b}), 0);
    EXPECT_EQ(read_file(dat_), key(a) + " 2\r\n" + key(b) + " 1\r\n");
    g_calls.clear();
    g_answers = {{0, 0}};
    EXPECT_EQ(run({a}), 0);
    EXPECT_EQ(read_file(dat_), key(b) + " 1\r\n");
}

TEST_F(DriverLoopTest, RunsThatEndEarlyLeaveTheUnreadMemoryFile) {
    fs::create_directories(dir_ / "data");
    const std::string before = "C:\\X.LOG 0\r\nC:\\Y.LOG 3\r\n";
    std::ofstream(dat_, std::ios::binary) << before;
    expect_notice("指定ﾌｧｲﾙﾘｽﾄがｵｰﾌﾟﾝできません。");
    EXPECT_EQ(run({"-a", path("missing.lst")}), 0);
    EXPECT_EQ(read_file(dat_), before);
    check_notices();
}

TEST_F(DriverLoopTest, StartPositionAndHowMuchIsReadFirst) {
    const std::string a = log_with_titles("a.log", 60);
    // No unread line, start mode 0: one screenful now, the rest in the background.
    g_answers = {{0, 0}};
    EXPECT_EQ(run({a}), 0);
    ASSERT_EQ(g_calls.size(), 1u);
    EXPECT_EQ(g_calls[0].titles, screen_state.screen_lines);
    EXPECT_EQ(g_calls[0].start, 0);
    // With an unread line everything is read, to reach the position.
    fs::create_directories(dir_ / "data");
    std::ofstream(dat_, std::ios::binary) << key(a) + " 40\r\n";
    g_calls.clear();
    g_answers = {{0, 40}};
    EXPECT_EQ(run({a}), 0);
    EXPECT_EQ(g_calls[0].titles, 60 + 1);  // with the end-of-data record
    EXPECT_EQ(g_calls[0].start, 40);
    // Title cache modes start by their own rule.
    for (auto [mode, start] : {std::pair{3, -1}, {4, -2}, {5, 0}}) {
        write_config("未=" + std::to_string(mode) + "\r\n");
        g_calls.clear();
        g_answers = {{0}};
        EXPECT_EQ(run({"-m", a}), 0);
        ASSERT_EQ(g_calls.size(), 1u);
        EXPECT_EQ(g_calls[0].start, start) << mode;
        EXPECT_EQ(g_calls[0].titles, 60 + 1);
    }
}

TEST_F(DriverLoopTest, JoinedFilesAreOneList) {
    const std::string a = log_with_titles("a.log", 2), b = log_with_titles("b.log", 3);
    g_answers = {{0}};
    EXPECT_EQ(run({"-X", a, b}), 0);
    ASSERT_EQ(g_calls.size(), 1u);
    EXPECT_EQ(g_calls[0].titles, 5 + 1);
    EXPECT_EQ(g_calls[0].index, 1);
    EXPECT_FALSE(fs::exists(dat_));  // -X keeps no read state
}

// A run that is ending (SIGTERM, SIGHUP, the terminal gone) shows no further
// log, and the read state of that log stays as it was.
TEST_F(DriverLoopTest, ARunThatIsEndingShowsNoLogAndKeepsItsReadState) {
    const std::string a = log_with_titles("a.log", 2);
    fs::create_directories(dir_ / "data");
    std::ofstream(dat_, std::ios::binary) << key(a) + " 2\r\n";
    termination_request(SIGTERM);
    g_answers = {{0, 1}};
    run({a});
    termination_reset();
    EXPECT_TRUE(g_calls.empty());
    EXPECT_EQ(read_file(dat_), key(a) + " 2\r\n");
}

}  // namespace
}  // namespace rova::testing
