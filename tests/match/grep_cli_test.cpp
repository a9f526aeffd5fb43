// rova --grep end to end: the real program on logs written to a temporary
// directory; output, exit codes and the line handling of the log reader.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "platform/encoding.h"
#include "temp_dir.h"

namespace rova {
namespace {

namespace fs = std::filesystem;

struct GrepRun {
    int code;
    std::string out;
};

class GrepCliTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = tmp_.path();
        // A capture: CR LF line ends, a NUL, a line far longer than the
        // reader's 80-byte pieces, an FM-R form, a final Ctrl-Z.
        std::string log = utf8_to_sjis("ようこそ　ガイドの部屋へ\r\n") + "next>\r\n" +
                          std::string(150, 'x') + utf8_to_sjis("ソフトの話\r\n") + "ab" + std::string(1, '\0') +
                          "c \x85\xE4\r\n" + utf8_to_sjis("ﾃｽﾄ end\r\n") + "the end\x1a";
        write("a.log", log);
        write("b.log", utf8_to_sjis("そふと\r\n"));
        // Longer than the pieces the log is read in.
        write("c.log", "one\n" + std::string(70000, 'y') + utf8_to_sjis("ソフト\n") + "three\n");
    }

    void write(const char* name, const std::string& bytes) {
        std::ofstream(dir_ / name, std::ios::binary) << bytes;
    }

    // Runs rova --grep in the directory; stderr is dropped, or with
    // `merged` joined to the output.
    GrepRun grep(const std::string& args, bool merged = false, const std::string& env = "") {
        std::string cmd = "cd '" + dir_.string() + "' && " + env + " '" ROVA_BINARY "' --grep " + args +
                          (merged ? " 2>&1" : " 2>/dev/null");
        FILE* p = popen(cmd.c_str(), "r");
        GrepRun r{-1, ""};
        if (!p) return r;
        char buf[4096];
        std::size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
        int status = pclose(p);
        r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return r;
    }

    TempDir tmp_;
    fs::path dir_;
};

TEST_F(GrepCliTest, FoundLinesAsFileLineTextInUtf8) {
    GrepRun r = grep("'かいど' a.log");
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out, "a.log:1:ようこそ　ガイドの部屋へ\n");

    // The long line is one line, matched whole, and numbered once.
    r = grep("'ｿﾌﾄ' a.log b.log");
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out, "a.log:3:" + std::string(150, 'x') + "ソフトの話\nb.log:1:そふと\n");

    r = grep("'y+ソフト$' c.log");
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out, "c.log:2:" + std::string(70000, 'y') + "ソフト\n");
    EXPECT_EQ(grep("'^three' c.log").out, "c.log:3:three\n");

    // NUL and CR are not part of a line; the FM-R form is shown as the
    // half-width characters it stands for.
    r = grep("'abc ガ$' a.log");
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out, "a.log:4:abc ｶﾞ\n");

    // The last line has no LF and its Ctrl-Z is not text.
    r = grep("'END$' a.log");
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out, "a.log:5:ﾃｽﾄ end\na.log:6:the end\n");
}

TEST_F(GrepCliTest, ExitCodes) {
    struct Case {
        const char* args;
        int code;
        const char* out;
    } cases[] = {
        {"'nothing' a.log b.log", 1, ""},
        {"'そふと' missing.log b.log", 2, "b.log:1:そふと\n"},  // an error wins over a find
        {"'x' .", 2, ""},                                        // a directory is not a log
        {"'x'", 2, ""},                                          // no log
        {"", 2, ""},                                             // no pattern
        {"'😀' a.log", 2, ""},                                  // no Shift-JIS form
        {"'^next>$' a.log", 0, "a.log:2:next>\n"},
    };
    for (const Case& c : cases) {
        GrepRun r = grep(c.args);
        EXPECT_EQ(r.code, c.code) << c.args;
        EXPECT_EQ(r.out, c.out) << c.args;
    }
}

// Many logs searched by several workers give exactly the output of one
// worker, byte for byte, messages in place: lines longer than a read
// block, CR LF and LF ends, NUL, CR and 1Ah inside lines, a final Ctrl-Z,
// logs with so many found lines that workers ahead must wait for the
// writer, a missing log and a directory among them.
TEST_F(GrepCliTest, SeveralWorkersWriteWhatOneWorkerWrites) {
    std::mt19937 rng(31);
    // 83 63 is ツ: its trail byte is a 'c'.
    const std::string words[] = {utf8_to_sjis("ソフト"), utf8_to_sjis("そふと"), "soft", "SOFT", "modem",
                                 utf8_to_sjis("ﾓﾃﾞﾑ"), utf8_to_sjis("通信"), " ", std::string(1, '\0'), "\r",
                                 "\x1a", "\x85\xE4", "abc", "\x83", "\x83\x63", utf8_to_sjis("ﾞ")};
    std::string names;
    for (int f = 0; f < 12; ++f) {
        std::string log;
        const int lines = f % 4 == 0 ? 60000 : 100 + static_cast<int>(rng() % 1500);
        for (int l = 0; l < lines; ++l) {
            const int n = static_cast<int>(rng() % 12);
            for (int k = 0; k < n; ++k) log += words[rng() % std::size(words)];
            if (rng() % 4000 == 0) log += std::string(270000 + rng() % 1000, 'y');  // over a read block
            log += rng() % 2 ? "\r\n" : "\n";
        }
        if (f % 3 == 0) log += "tail soft\x1a";
        const std::string name = "arch" + std::to_string(f) + ".log";
        write(name.c_str(), log);
        names += " " + name;
        if (f == 4) names += " missing.log";
        if (f == 9) names += " .";
    }
    for (const std::string pattern : {"ソフト", "^$", "y+|(s|S)o?f*t|通信$", "soft", "ﾓﾃﾞﾑ", "ガ", "c"}) {
        SCOPED_TRACE(pattern);
        const GrepRun one = grep("--jobs=1 '" + pattern + "'" + names, true);
        // A pattern that begins with a character is looked for a block at a
        // time, and only the lines where its first character may be are
        // searched; "[]|" in front (a branch that never matches) searches
        // every line: the same lines come out.
        if (pattern[0] != '^' && pattern[0] != 'y') {
            EXPECT_TRUE(grep("--jobs=1 '[]|" + pattern + "'" + names, true).out == one.out);
        }
        EXPECT_EQ(one.code, 2);  // the missing log and the directory
        EXPECT_NE(one.out.find("rova: missing.logﾌｧｲﾙがｵｰﾌﾟﾝできません。 (not found)\n"), std::string::npos);
        EXPECT_NE(one.out.find("arch11.log:"), std::string::npos);
        for (const std::string jobs : {"--jobs=3 "}) {
            const GrepRun many = grep(jobs + "'" + pattern + "'" + names, true);
            EXPECT_EQ(many.code, one.code) << jobs;
            EXPECT_TRUE(many.out == one.out) << jobs << many.out.size() << " bytes against " << one.out.size();
        }
        const GrepRun by_env = grep("'" + pattern + "'" + names, true, "ROVA_GREP_JOBS=16");
        EXPECT_TRUE(by_env.out == one.out);
    }
    EXPECT_EQ(grep("--jobs=0 x a.log").code, 2);
    EXPECT_EQ(grep("x a.log", false, "ROVA_GREP_JOBS=many").code, 2);
}

// Logs with more found lines than the workers may hold ahead of the
// writer (8 MB in all): the workers ahead wait for their turn, and the
// output is still that of one worker.
TEST_F(GrepCliTest, WorkersAheadWaitForTheWriter) {
    std::string names;
    for (int f = 0; f < 4; ++f) {
        std::string log;
        const std::string line = std::string(70, static_cast<char>('a' + f)) + "x\r\n";
        for (int l = 0; l < 60000; ++l) log += line;
        const std::string name = "big" + std::to_string(f) + ".log";
        write(name.c_str(), log);
        names += " " + name;
    }
    const GrepRun one = grep("--jobs=1 x" + names);
    EXPECT_EQ(one.code, 0);
    EXPECT_GT(one.out.size(), std::size_t(16) << 20);
    const GrepRun many = grep("--jobs=4 x" + names);
    EXPECT_EQ(many.code, 0);
    EXPECT_TRUE(many.out == one.out) << many.out.size() << " bytes against " << one.out.size();
}

}  // namespace
}  // namespace rova
