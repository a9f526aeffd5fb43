// Bad input: random bytes, very long lines and blocks without an end must
// load without a crash and give every block of memory back.
#include <random>

#include "config_test_util.h"

namespace rova::testing {
namespace {

using Robustness = ConfigTest;

// Random lines that start with keywords and block data often enough to
// reach every block reader.
std::string random_config(std::mt19937& rng) {
    static const char* const starts[] = {
        "キ", "色", "大", "詳", "ヘッダ文", "新発言ﾒ", "コ", "利", "カ", "ﾌｫｰﾗﾑ", "ﾌｧｲﾙ", "HPﾊﾟｽ",
        "ESC", "ｻﾌ", "INET-To", "ツ", "ログ", "PAD", "エ", "1=", "0=", "@@@@=", "END", ";", "",
    };
    // The version line is fixed and only what follows it is random.
    std::string out = sj("V1.80\n");
    // Both ends of uniform_int_distribution are included, hence the size minus 1 for an index into
    // starts.
    std::uniform_int_distribution<int> pick(0, std::size(starts) - 1), len(0, 300), byte(0, 255);
    for (int line = 0; line < 200; ++line) {
        out += sj(starts[pick(rng)]);
        // A draw of 290 to 300, about 11 in 301, makes a long line: a second draw times 40, so up
        // to 12000 bytes. Other lines stay below 40, so the block data is mostly short enough to
        // look plausible.
        const int n = len(rng) < 290 ? len(rng) % 40 : len(rng) * 40;
        for (int i = 0; i < n; ++i) {
            int b = byte(rng);
            // Values below 200 pick one of 24 characters that mean something in a configuration,
            // e.g. 199 % 24 = 7 gives '7'; 200 to 255 go in as raw bytes. No line end or NUL can
            // come from here.
            out += static_cast<char>(b < 200 ? "0123456789=,:/^%'abcEND@"[b % 24] : b);
        }
        out += '\n';
    }
    return out;
}

TEST_F(Robustness, RandomConfigurations) {
    // The seed is fixed, so a failing round comes back on the next run with the same standard
    // library.
    std::mt19937 rng(1234);
    for (int round = 0; round < 60; ++round) {
        write_file(dir_ / "r.cfg", random_config(rng));
        std::strcpy(path_, "r.cfg");
        EXPECT_EQ(load_config(path_, sizeof path_), kConfigRead);
        EXPECT_LE(settings.ka_line_count, kKaLineMax);
        EXPECT_LE(settings.forum_line_count, kForumLineMax);
        EXPECT_LE(std::strlen(settings.console_start_string), 9u);
        EXPECT_LE(std::strlen(settings.log_dir), 256u);
        settings_reset();
    }
}

TEST_F(Robustness, RawBytesLongLinesAndOpenBlocks) {
    std::mt19937 rng(99);
    std::uniform_int_distribution<int> byte(0, 255);
    std::string noise;
    // Unlike random_config, this noise can hold NUL, CR, LF and 1Ah anywhere.
    for (int i = 0; i < 20000; ++i) noise += static_cast<char>(byte(rng));
    const std::string cases[] = {
        sj("V1.80\n") + noise,
        sj("V1.80\nエ=") + std::string(10240, 'x') + "\n" + sj("確認=0\n"),
        sj("V1.80\nカ\n") + std::string(10240, '1') + "\n",
        sj("V1.80\nﾌｧｲﾙ\nAB=CD\n"),  // no END
        sj("V1.80\nINET-To\n1From:"),  // no END, no line end
        sj("V1.80\nキ\n1=") + std::string(10240, ',') + ":" + std::string(500, '/') + "\n",
        sj("V1.80\nESC\n1=") + std::string(200, '^') + "\n",
    };
    for (const std::string& c : cases) {
        write_file(dir_ / "r.cfg", c);
        std::strcpy(path_, "r.cfg");
        EXPECT_EQ(load_config(path_, sizeof path_), kConfigRead);
        settings_reset();
    }
}

TEST_F(Robustness, RandomScripts) {
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> byte(0, 255), kind(0, 9), len(0, 60);
    run_options.script_level = 1;
    std::snprintf(run_options.script_path, sizeof run_options.script_path, "%s", (dir_ / "r.scr").c_str());
    for (int round = 0; round < 60; ++round) {
        std::string text;
        for (int line = 0; line < 300; ++line) {
            // kind gives 0 to 9, so % 9 picks 'T' for both 0 and 9: twice as often as the other
            // starts.
            text += "TCSFPAX\n\r"[kind(rng) % 9];
            // Rounds 0, 10, 20 and so on have 10240 bytes in each of their 300 lines, about 3 MB
            // of text.
            const int n = round % 10 == 0 ? 10240 : len(rng);
            for (int i = 0; i < n; ++i) {
                int b = byte(rng);
                text += static_cast<char>(b < 128 ? "0123456789,= \r\x1a"[b % 15] : b);
            }
            // One line in ten gets no end here, so the next start letter lands in the middle of a
            // line.
            if (kind(rng)) text += '\n';
        }
        write_file(dir_ / "r.scr", text);
        const int r = load_script(0);
        EXPECT_TRUE(r == 0 || r == 1);
        if (r == 0) {
            EXPECT_LE(script_record_count, kScriptRecordMax);
            // The entry after the last record must be the end mark, even with a full table.
            EXPECT_EQ(script_records[script_record_count].t1, 0);
        }
    }
}

}  // namespace
}  // namespace rova::testing
