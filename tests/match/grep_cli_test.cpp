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
        dir_ = fs::temp_directory_path() / ("rova-grep-test-" + std::to_string(std::random_device{}()));
        fs::create_directories(dir_);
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
    void TearDown() override { fs::remove_all(dir_); }

    void write(const char* name, const std::string& bytes) {
        std::ofstream(dir_ / name, std::ios::binary) << bytes;
    }

    // Runs rova --grep in the directory; stderr is dropped.
    GrepRun grep(const std::string& args) {
        std::string cmd = "cd '" + dir_.string() + "' && '" ROVA_BINARY "' --grep " + args + " 2>/dev/null";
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

}  // namespace
}  // namespace rova
