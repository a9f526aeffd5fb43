// rova --grep over logs in UTF-8 and EUC-JP: each log's encoding is found as
// the loader finds it, the pattern is matched on the line in Shift-JIS, and
// the line goes out in UTF-8 (a UTF-8 log's own bytes).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "driver/grep.h"
#include "platform/encoding.h"
#include "platform/env.h"
#include "platform/text_codec.h"
#include "reader/log_file.h"
#include "temp_dir.h"

namespace rova {
namespace {

namespace fs = std::filesystem;

class GrepEncodingTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = tmp_.path();
        const char* old = env_get("ROVA_LOG_ENCODING");
        saved_ = old ? old : "";
        had_ = old != nullptr;
        env_set("ROVA_LOG_ENCODING", nullptr);
        // 😀 has no Shift-JIS form: only the log's own bytes keep it.
        write("u.log", "top\n🚃 ソフトの話 😀\nother\n");
        write("e.log", sjis_to_text(TextEncoding::euc_jp, utf8_to_sjis("前の行\r\nソフトの話\r\n")));
        write("s.log", utf8_to_sjis("ソフトの話\r\n"));
    }
    void TearDown() override { env_set("ROVA_LOG_ENCODING", had_ ? saved_.c_str() : nullptr); }

    void write(const char* name, const std::string& bytes) { std::ofstream(dir_ / name, std::ios::binary) << bytes; }

    int grep(std::vector<std::string> args, std::string* out) {
        args.insert(args.begin(), "--grep");
        for (std::string& a : args)
            if (a.ends_with(".log")) a = (dir_ / a).string();
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        ::testing::internal::CaptureStdout();
        const int rc = grep_main(static_cast<int>(args.size()), argv.data());
        *out = ::testing::internal::GetCapturedStdout();
        return rc;
    }
    std::string p(const char* name) const { return (dir_ / name).string(); }

    TempDir tmp_;
    fs::path dir_;
    std::string saved_;
    bool had_ = false;
};

TEST_F(GrepEncodingTest, EachLogInItsOwnEncoding) {
    const std::string want = p("u.log") + ":2:🚃 ソフトの話 😀\n" + p("e.log") + ":2:ソフトの話\n" + p("s.log") + ":1:ソフトの話\n";
    for (const char* jobs : {"--jobs=1", "--jobs=3"}) {
        SCOPED_TRACE(jobs);
        std::string out;
        // Folded as the search folds: half-width and hiragana find it.
        EXPECT_EQ(grep({jobs, "ｿﾌﾄの", "u.log", "e.log", "s.log"}, &out), 0);
        EXPECT_EQ(out, want);
        EXPECT_EQ(grep({jobs, "そふと", "u.log", "e.log", "s.log"}, &out), 0);
        EXPECT_EQ(out, want);
    }
}

TEST_F(GrepEncodingTest, ForcedEncoding) {
    std::string out;
    // Read as Shift-JIS, the UTF-8 bytes hold no ソフト.
    EXPECT_EQ(grep({"--log-encoding=sjis", "ソフト", "u.log"}, &out), 1);
    EXPECT_EQ(out, "");
    env_set("ROVA_LOG_ENCODING", "sjis");
    EXPECT_EQ(grep({"ソフト", "u.log"}, &out), 1);
    // The switch wins over the environment; auto detects whatever it says.
    EXPECT_EQ(grep({"--log-encoding=utf-8", "--jobs=1", "ソフト", "u.log"}, &out), 0);
    EXPECT_EQ(out, p("u.log") + ":2:🚃 ソフトの話 😀\n");
    EXPECT_EQ(grep({"--log-encoding=auto", "ソフト", "e.log"}, &out), 0);
    EXPECT_EQ(out, p("e.log") + ":2:ソフトの話\n");
    EXPECT_EQ(grep({"--log-encoding=latin1", "ソフト", "e.log"}, &out), 2);
    EXPECT_EQ(log_forced_encoding(), std::nullopt) << "nothing stays forced after the search";
}

}  // namespace
}  // namespace rova
