// ROVA.CFG, its key block and script files saved in UTF-8 read as their
// Shift-JIS twins, and the warnings for lines that are valid in neither.
#include <algorithm>
#include <cstddef>

#include "config/file_encoding.h"
#include "config/key_assign.h"
#include "config_test_util.h"

namespace rova::testing {
namespace {

std::string read_fixture(const char* name) {
    std::ifstream in(std::string(ROVA_FIXTURES) + "/config/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string crlf(const std::string& text) {
    std::string out;
    for (char c : text) out += c == '\n' ? std::string("\r\n") : std::string(1, c);
    return out;
}

class Encoding : public ConfigTest {
protected:
    // Loads `bytes` as ROVA.CFG and returns every field of the result.
    std::vector<SettingsField> load_bytes(const std::string& bytes, int expected = kConfigRead) {
        settings_reset();
        write_file(dir_ / "rova.cfg", bytes);
        std::snprintf(path_, sizeof path_, "%s", (dir_ / "rova.cfg").c_str());
        EXPECT_EQ(load_config(path_, sizeof path_), expected);
        return settings_fields(settings);
    }
    int load_script_bytes(const std::string& bytes) {
        write_file(dir_ / "test.scr", bytes);
        run_options.script_level = 1;
        std::snprintf(run_options.script_path, sizeof run_options.script_path, "%s",
                      (dir_ / "test.scr").c_str());
        return load_script(0);
    }
};

// The comparison below is only as good as its list of fields: every byte of
// Settings must belong to a listed field or be padding before the next one.
TEST_F(Encoding, FieldListCoversSettings) {
    struct Span {
        std::size_t at, size, align;
    };
    std::vector<Span> spans;
#define ROVA_SPAN(f) spans.push_back({offsetof(Settings, f), sizeof(Settings::f), alignof(decltype(Settings::f))});
    ROVA_SETTINGS_PLAIN_FIELDS(ROVA_SPAN)
    ROVA_SETTINGS_POINTER_FIELDS(ROVA_SPAN)
#undef ROVA_SPAN
    std::sort(spans.begin(), spans.end(), [](const Span& a, const Span& b) { return a.at < b.at; });
    std::size_t end = 0;
    for (const Span& s : spans) {
        EXPECT_LT(s.at - end, s.align) << "unlisted bytes before offset " << s.at;
        end = s.at + s.size;
    }
    EXPECT_LT(sizeof(Settings) - end, alignof(Settings)) << "unlisted bytes at the end";
}

TEST_F(Encoding, Utf8ConfigGivesTheSettingsOfItsShiftJisTwin) {
    const std::string utf8 = read_fixture("twin.cfg");
    ASSERT_FALSE(utf8.empty());
    const std::vector<SettingsField> twin = load_bytes(sj(utf8));
    const std::vector<SettingsField> defaults = (settings_reset(), settings_fields(settings));
    // The Shift-JIS twin itself took effect all over (keywords, blocks).
    const std::vector<std::string> unchanged_expected = {"log_drive"};  // C:, as without a drive
    std::vector<std::string> unchanged;
    for (std::size_t i = 0; i < twin.size(); ++i)
        if (twin[i].bytes == defaults[i].bytes) unchanged.push_back(twin[i].name);
    EXPECT_EQ(unchanged, unchanged_expected);

    const struct {
        const char* name;
        std::string bytes;
    } forms[] = {
        {"UTF-8", utf8},
        {"UTF-8 with a byte order mark", "\xEF\xBB\xBF" + utf8},
        {"UTF-8 with CR LF", crlf(utf8)},
        {"Shift-JIS with CR LF", crlf(sj(utf8))},
    };
    for (const auto& f : forms) {
        messages().clear();
        EXPECT_EQ(settings_differences(twin, load_bytes(f.bytes)), std::vector<std::string>{}) << f.name;
        EXPECT_EQ(messages(), std::vector<std::string>{}) << f.name;
    }

    // A few values, read back in UTF-8, to show what the Japanese lines did.
    load_bytes(utf8);
    EXPECT_EQ(settings.read_tracking_mode, 3);
    EXPECT_EQ(settings.confirm_quit, 0);
    EXPECT_EQ(u8(settings.major_class_names[2].text), "技術・開発");
    EXPECT_EQ(u8(settings.post_templates[0].entries[0].header).substr(0, 21), "長い見出しの行");
    EXPECT_EQ(u8(settings.tree_chars[0]) + u8(settings.tree_chars[3]), "├─");
    EXPECT_EQ(u8(settings.class_file_table[0].value), "会議室");
    EXPECT_EQ(u8(settings.backup_suffix) + "/" + u8(settings.cache_suffix), "古/キ");
    EXPECT_EQ(u8(settings.inet_to[1]), "差出人:");
    // The key block: positions counted past the comment, labels in Japanese.
    EXPECT_EQ(lookup_command('q'), 0x81);
    EXPECT_EQ(lookup_command(0xB6), 0x83);
    EXPECT_EQ(lookup_command(0x0D), 0x84);  // the fourth counted line: position 3
    EXPECT_EQ(lookup_command(0x1B), 0x85);
    EXPECT_EQ(u8(settings.key_labels[0].primary), "終了 ");
    EXPECT_EQ(u8(settings.key_labels[1].alternate), "ﾄｯﾌﾟ ");
}

TEST_F(Encoding, Utf8ScriptGivesTheRecordsOfItsShiftJisTwin) {
    write_file(dir_ / "twin.cfg", "V1.80\n");  // named by the script's F line
    const std::string utf8 = read_fixture("twin.scr");
    struct Loaded {
        std::vector<std::string> records, aliases;
        std::string prefix, config;
    };
    const auto load = [&](const std::string& bytes) {
        Loaded l;
        config_path[0] = 0;
        EXPECT_EQ(load_script_bytes(bytes), 0);
        for (int i = 0; i < script_record_count; ++i) {
            const ScriptRecord& r = script_records[i];
            const auto upto_eol = [](const char* t) {
                return t ? std::string(t, std::strcspn(t, "\r\n")) : std::string("(none)");
            };
            l.records.push_back(std::to_string(r.t1) + "," + std::to_string(r.t2) + "," +
                                std::to_string(r.t3) + " " + upto_eol(r.cond) + " " + upto_eol(r.pattern));
        }
        for (int i = 0; i < script_alias_count; ++i)
            l.aliases.push_back(std::string(script_work->script_aliases.names[i]) + "=" +
                                script_work->script_aliases.values[i]);
        l.prefix = script_skip_prefix;
        l.config = config_path;
        return l;
    };
    const Loaded twin = load(sj(utf8));
    ASSERT_EQ(twin.records.size(), 2u);
    EXPECT_EQ(u8(twin.records[0].c_str()), "130,2,300 ^《{*}》 題名：{1*}");
    EXPECT_EQ(u8(twin.aliases[1].c_str()), "ﾒｰﾙ=電子メール");
    EXPECT_EQ(u8(twin.prefix.c_str()), "＞＞");
    EXPECT_EQ(twin.config, "twin.cfg");
    // This file, and the example script of the user guide.
    for (const std::string& text : {utf8, read_fixture("../scripts/board.scr")}) {
        const Loaded sjis = load(sj(text));
        EXPECT_FALSE(sjis.records.empty());
        for (const std::string& bytes : {text, "\xEF\xBB\xBF" + text, crlf(text)}) {
            const Loaded l = load(bytes);
            EXPECT_EQ(l.records, sjis.records);
            EXPECT_EQ(l.aliases, sjis.aliases);
            EXPECT_EQ(l.prefix, sjis.prefix);
            EXPECT_EQ(l.config, sjis.config);
        }
    }
    EXPECT_EQ(messages(), std::vector<std::string>{});
    // The version line is found behind a byte order mark.
    EXPECT_EQ(load_script_bytes("\xEF\xBB\xBFV1.29 古い版\n"), 1);
}

// Lines that are not valid in the file's encoding: what is read, and the
// warning with the line number.
TEST_F(Encoding, LinesValidInNeitherEncodingAreReportedByLineNumber) {
    const std::string sjis_line = sj("ハンドル=様\n");
    const std::string utf8_lines = "V1.80 設定\n; 注釈\n確認=0\n";
    struct Case {
        const char* name;
        std::string bytes;
        const char* handle;  // what the ハンドル line gave (UTF-8)
        std::string warning; // after the path
    } cases[] = {
        {"Shift-JIS line in a UTF-8 file", utf8_lines + sjis_line, "様",
         " 4行目: UTF-8ではないのでShift-JISとして読みました。"},
        {"UTF-8 line in a Shift-JIS file", sj(utf8_lines) + sj("未=1\n") + "ハンドル=殿\n", "殿",
         " 5行目: Shift-JISではないのでUTF-8として読みました。"},
        {"bad bytes in a UTF-8 file", utf8_lines + "ハンドル=さ\xFFん\x80\n", "さん",
         " 4行目: UTF-8でもShift-JISでもないバイトを除いて読みました。"},
        {"bad bytes in a Shift-JIS file", sj(utf8_lines) + sj("ハンドル=") + "\xFD" + sj("様\n"), " 様",
         " 4行目: Shift-JISでもUTF-8でもない文字があります(そのまま読みました)。"},
        {"a character Shift-JIS lacks", utf8_lines + "ハンドル=さん😀é\n", "さん・・",
         " 4行目: Shift-JISにない文字を「・」にしました。"},
        {"byte order mark, CR LF", "\xEF\xBB\xBF" + crlf(utf8_lines + "\n") + sjis_line, "様",
         " 5行目: UTF-8ではないのでShift-JISとして読みました。"},
    };
    for (const Case& c : cases) {
        messages().clear();
        load_bytes(c.bytes);
        EXPECT_EQ(u8(settings.handle_name), c.handle) << c.name;
        EXPECT_EQ(settings.confirm_quit, 0) << c.name;
        EXPECT_EQ(messages(), std::vector<std::string>{path_ + c.warning}) << c.name;
    }
}

TEST_F(Encoding, ABadLineInABlockKeepsItsPosition) {
    // Line 3 of the key block is Shift-JIS in a UTF-8 file: it still binds
    // position 2, and the lines after it keep theirs.
    load_bytes("V1.80\nキ\n00=81:終了\n01=82:先頭\n" + sj("02=83:最後\n") + "03=84:ヘルプ\n\n");
    EXPECT_EQ(lookup_command(0x83), 0x83);
    EXPECT_EQ(lookup_command(0x84), 0x84);
    EXPECT_EQ(u8(settings.key_labels[2].primary), "最後 ");
    EXPECT_EQ(messages().size(), 1u);
}

TEST_F(Encoding, ManyBadLinesMakeOneWarning) {
    std::string text = "V1.80\n";
    for (int i = 0; i < 8; ++i) text += sj("ハンドル=") + "\xFF\n";
    load_bytes(text);
    ASSERT_EQ(messages().size(), 1u);
    const std::string& m = messages()[0];
    EXPECT_NE(m.find(path_ + std::string(" 2行目")), std::string::npos) << m;
    EXPECT_NE(m.find(path_ + std::string(" 6行目")), std::string::npos) << m;
    EXPECT_EQ(m.find(" 7行目"), std::string::npos) << m;
    EXPECT_NE(m.find("ほかに 3 行あります。"), std::string::npos) << m;
    // A file of the wrong version says only that.
    messages().clear();
    load_bytes("V1.79\nハンドル=\xFF\n", kConfigBadVersion);
    EXPECT_EQ(messages(), std::vector<std::string>{});
}

TEST_F(Encoding, Detection) {
    struct Case {
        const char* name;
        std::string raw;
        bool utf8;
        int faults;
    } cases[] = {
        {"ASCII only", "V1.80\nEMS=1\n", false, 0},
        {"Shift-JIS with half-width kana", sj("V1.80\nﾛｸﾞ=1\nﾒﾓﾘ=1\nﾌｫｰﾗﾑ\nﾀｲﾄﾙ表=1\n"), false, 0},
        {"UTF-8", "V1.80\nﾛｸﾞ=1\n確認=1\n", true, 0},
        {"byte order mark and ASCII", "\xEF\xBB\xBFV1.80\n", true, 0},
        // More UTF-8 lines than others: UTF-8, and the other line noted.
        {"mostly UTF-8", "確認\n未\n" + sj("確認\n"), true, 1},
        {"mostly Shift-JIS", sj("確認\n未\n") + "確認\n", false, 1},
        // Half-width kana that pass as an overlong form, and a surrogate.
        {"overlong and surrogate forms are not UTF-8", "\xC0\xAF\n\xED\xA0\x80\n", false, 1},
        // "ﾃｽ" in Shift-JIS is "ý" in UTF-8: no sign of UTF-8, left as it is.
        {"half-width kana valid as UTF-8", sj("V1.80\n001=ﾃｽ\n"), false, 0},
        // A UTF-8 line in a Shift-JIS file is read as UTF-8 even when its
        // bytes happen to pair up as Shift-JIS.
        {"UTF-8 line in a Shift-JIS file", sj("確認\n未\n") + "ハンドル=殿\n", false, 1},
    };
    for (const Case& c : cases) {
        const DecodedFile d = decode_file_text(c.raw);
        EXPECT_EQ(d.utf8, c.utf8) << c.name;
        EXPECT_EQ(d.faults.count, c.faults) << c.name;
        if (!c.utf8 && c.faults == 0) {
            EXPECT_EQ(d.sjis, c.raw) << c.name;  // untouched
        }
    }
}

}  // namespace
}  // namespace rova::testing
