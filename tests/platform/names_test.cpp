// File names at the edges: the bytes of the file system shown on the
// Shift-JIS screen, and names made from Shift-JIS texts in the locale's
// encoding (found again under an older Shift-JIS name where one exists).
#include <gtest/gtest.h>

#include <string>

#include "platform/encoding.h"
#include "platform/env.h"
#include "temp_dir.h"

namespace rova {
namespace {

std::string sj(const std::string& utf8) { return utf8_to_sjis(utf8); }

// LC_ALL for one test; the name encoding is looked at again on both ends.
class Locale {
public:
    explicit Locale(const char* value) {
        had_ = env_get("LC_ALL") != nullptr;
        if (had_) old_ = env_get("LC_ALL");
        env_set("LC_ALL", value);
        env_names_reset();
    }
    ~Locale() {
        env_set("LC_ALL", had_ ? old_.c_str() : nullptr);
        env_names_reset();
    }
    Locale(const Locale&) = delete;
    Locale& operator=(const Locale&) = delete;

private:
    bool had_ = false;
    std::string old_;
};

TEST(NamesTest, ScreenFormOfNames) {
    struct Row {
        const char* what;
        std::string name;
        std::string shown;
    } rows[] = {
        {"ascii keeps its case", "May.log", "May.log"},
        {"case twin", "MAY.LOG", "MAY.LOG"},
        {"blanks", " a b .log", " a b .log"},
        {"empty", "", ""},
        {"utf-8 Japanese", "五月のログ.txt", sj("五月のログ.txt")},
        {"utf-8 half-width kana", "ﾛｸﾞ.log", sj("ﾛｸﾞ.log")},
        {"shift-jis bytes as they are", sj("日誌.LOG"), sj("日誌.LOG")},
        {"shift-jis half-width kana (valid utf-8 in part)", sj("ﾃｩﾛｸﾞ.LOG"), sj("ﾃｩﾛｸﾞ.LOG")},
        {"a character shift-jis lacks", "😀.log", sj("・.log")},
        {"control bytes", "a\tb\x7f", "a?b?"},
        {"a lone lead byte", "x\x95", "x?"},
        {"utf-8 path", "/home/太郎/ログ/五月.log", sj("/home/太郎/ログ/五月.log")},
        // 表 ends in 5Ch: it must not be taken for a separator.
        {"shift-jis name in a utf-8 directory", "/home/ログ/" + sj("表示.LOG"), sj("/home/ログ/表示.LOG")},
        {"utf-8 name in a shift-jis directory", sj("C:\\表示\\") + "五月.log", sj("C:\\表示\\五月.log")},
    };
    for (const Row& r : rows) EXPECT_EQ(name_for_screen(r.name), r.shown) << r.what;
}

TEST(NamesTest, NamesFromShiftJisFollowTheLocale) {
    struct Row {
        const char* what;
        std::string sjis;
        std::string utf8_locale;  // the name on a UTF-8 locale
    } rows[] = {
        {"ascii stays, separators too", "C:\\LOG\\May.LOG", "C:\\LOG\\May.LOG"},
        {"Japanese path", sj("C:\\ログ\\雑談.LOG"), "C:/ログ/雑談.LOG"},
        {"a 5Ch trail byte is no separator", sj("表示\\予定.TXT"), "表示/予定.TXT"},
        {"half-width kana", sj("ﾒｰﾙ.LOG"), "ﾒｰﾙ.LOG"},
        {"relative, mixed separators", sj("分類/雑談\\A.LOG"), "分類/雑談/A.LOG"},
    };
    {
        Locale l("C.UTF-8");
        for (const Row& r : rows) {
            EXPECT_EQ(name_from_sjis(r.sjis), r.utf8_locale) << r.what;
            // What was made shows as the text it was made from.
            std::string back = r.sjis;
            for (char& c : back)
                if (c == '/') c = '\\';
            std::string shown = name_for_screen(name_from_sjis(r.sjis));
            for (char& c : shown)
                if (c == '/') c = '\\';
            EXPECT_EQ(shown, back) << r.what;
        }
    }
    {
        // A name of the file system that reached a text (a command-line
        // switch, an answer kept for the next prompt) is not made twice.
        Locale l("C.UTF-8");
        EXPECT_EQ(name_from_sjis("C:\\分類\\" + sj("雑談.LOG")), "C:/分類/雑談.LOG");
    }
    // Any other locale keeps the bytes; a locale that is not installed
    // counts by its name.
    for (const char* other : {"C", "POSIX", "ja_JP.eucJP", "ja_JP.SJIS"}) {
        Locale l(other);
        for (const Row& r : rows) EXPECT_EQ(name_from_sjis(r.sjis), r.sjis) << other << ": " << r.what;
    }
    {
        Locale l("xx_YY.utf8@euro");
        EXPECT_TRUE(env_names_utf8());
        EXPECT_EQ(name_from_sjis(sj("雑談.LOG")), "雑談.LOG");
    }
}

TEST(NamesTest, AnOlderShiftJisNameIsFoundAgain) {
    Locale l("C.UTF-8");
    TempDir tmp;
    const std::string dir = tmp.path() + "/";
    const std::string old_file = sj("雑談.LOG");
    const std::string old_dir = sj("分類");
    tmp.write(old_file, "old\r\n");
    tmp.write(old_dir + "/" + sj("古い.LOG"), "old\r\n");
    tmp.write("両方.LOG", "new\r\n");
    tmp.write(sj("両方.LOG"), "old\r\n");

    struct Row {
        const char* what;
        std::string sjis;
        std::string found;
    } rows[] = {
        {"only the shift-jis file", sj(dir + "雑談.LOG"), dir + old_file},
        {"both: the utf-8 one", sj(dir + "両方.LOG"), dir + "両方.LOG"},
        {"neither: utf-8", sj(dir + "新規.LOG"), dir + "新規.LOG"},
        {"old directory, old file", sj(dir + "分類\\古い.LOG"), dir + old_dir + "/" + sj("古い.LOG")},
        {"old directory, new file", sj(dir + "分類\\新規.LOG"), dir + old_dir + "/新規.LOG"},
    };
    for (const Row& r : rows) EXPECT_EQ(name_found_from_sjis(r.sjis), r.found) << r.what;

    Locale c("C");
    EXPECT_EQ(name_found_from_sjis(sj(dir + "新規.LOG")), sj(dir + "新規.LOG"));
}

}  // namespace
}  // namespace rova
