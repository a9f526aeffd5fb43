// Category files named in Japanese in ROVA.CFG (Shift-JIS text), made by
// batch runs of the program: on a UTF-8 locale their names on disk are
// UTF-8, the next run finds them again, and a file an older run wrote under
// its Shift-JIS name is still the one appended to. Other locales keep the
// bytes of the text.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/encoding.h"
#include "platform/text_codec.h"
#include "program_run.h"
#include "temp_dir.h"

namespace rova {
namespace {

std::string crlf_sjis(const std::string& utf8) {
    std::string text;
    for (char c : utf8) {
        if (c == '\n') text += '\r';
        text += c;
    }
    return utf8_to_sjis(text);
}

const char kVisit[] =
    "＞GO FMYS\n"
    "＜ＦＭ初心者フォーラム＞ FMYS\n"
    "FORUM>MES 3\n"
    "- MES(03):雑談の部屋\n"
    "001/003   PXA01234  山田太郎        　はじめまして\n"
    "(03)  95/01/02 12:34\n"
    "はじめまして。\n"
    "\n"
    "FORUM>OFF\n";

const char kMessage[] =
    "001/003   PXA01234  山田太郎        　はじめまして\r\n(03)  95/01/02 12:34\r\nはじめまして。\r\n\r\n"
    "FORUM>OFF\r\n";

class CategoryNamesTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = tmp_.path();
        write("ROVA.CFG", ";1.80\n大\n000=見出し.LOG\n004=部屋$B.LOG\n\n詳\n004=$x分\\$N.LOG\n\n");
    }
    void write(const std::string& name, const std::string& utf8) {
        std::ofstream(dir_ + "/" + name, std::ios::binary) << crlf_sjis(utf8);
    }
    std::string read(const std::string& name) const {
        std::ifstream in(dir_ + "/" + name, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return sjis_to_utf8(ss.str());
    }
    // The names in a directory, as bytes.
    std::vector<std::string> names(const std::string& sub) const {
        std::vector<std::string> v;
        std::error_code ec;
        for (const auto& e : std::filesystem::directory_iterator(dir_ + "/" + sub, ec))
            v.push_back(e.path().filename().string());
        std::sort(v.begin(), v.end());
        return v;
    }
    // Organizes `log` in the locale `lc`; what the run said.
    std::string run(const char* lc, const std::string& args) {
        return run_program_in(dir_, std::string("LC_ALL=") + lc, args);
    }

    TempDir tmp_;
    std::string dir_;
};

TEST_F(CategoryNamesTest, Utf8NamesOnAUtf8LocaleFoundAgainOnTheNextRun) {
    write("五月.LOG", kVisit);
    const std::string said = run("C.UTF-8", "-o -D CAT 五月.LOG");
    // The log's name shows as it is called.
    EXPECT_NE(said.find("五月.LOGﾌｧｲﾙの大分類ﾛｸﾞ整理中です"), std::string::npos) << said;
    EXPECT_EQ(names("CAT"), (std::vector<std::string>{"見出し.LOG", "部屋_3.LOG"}));
    for (const std::string& n : names("CAT")) EXPECT_TRUE(valid_utf8(n)) << n;
    EXPECT_EQ(read("CAT/部屋_3.LOG"), kMessage);

    write("六月.LOG", kVisit);
    run("C.UTF-8", "-o -D CAT 六月.LOG");
    EXPECT_EQ(names("CAT"), (std::vector<std::string>{"見出し.LOG", "部屋_3.LOG"}));
    EXPECT_EQ(read("CAT/部屋_3.LOG"), std::string(kMessage) + kMessage);

    // The log's own name in a category name ($x), and a directory made.
    run("C.UTF-8", "-p -D CAT 五月.LOG");
    EXPECT_EQ(read("CAT/五月分/PXA01234.LOG"), kMessage);
}

TEST_F(CategoryNamesTest, AnOlderShiftJisNamedFileIsStillAppendedTo) {
    ASSERT_EQ(::mkdir((dir_ + "/CAT").c_str(), 0755), 0);
    const std::string old_name = utf8_to_sjis("部屋_3.LOG");
    write("CAT/" + old_name, "old\n");
    write("V.LOG", kVisit);
    run("C.UTF-8", "-o -D CAT V.LOG");
    EXPECT_EQ(names("CAT"), (std::vector<std::string>{old_name, "見出し.LOG"}));
    EXPECT_EQ(read("CAT/" + old_name), std::string("old\r\n") + kMessage);
}

TEST_F(CategoryNamesTest, OtherLocalesKeepTheBytesOfTheText) {
    write("V.LOG", kVisit);
    run("C", "-o -D CAT V.LOG");
    EXPECT_EQ(names("CAT"), (std::vector<std::string>{utf8_to_sjis("見出し.LOG"), utf8_to_sjis("部屋_3.LOG")}));
}

}  // namespace
}  // namespace rova
