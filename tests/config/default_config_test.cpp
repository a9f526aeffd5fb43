// The default configuration of a first run: what it holds, and writing it.
#include "config/default_config.h"
#include "config/file_encoding.h"
#include "config/keyword_table.h"
#include "config_test_util.h"

namespace rova::testing {
namespace {

class DefaultConfig : public ConfigTest {
protected:
    std::filesystem::path xdg_file() const { return dir_ / "xdg" / "rova" / "ROVA.CFG"; }
    static std::string read(const std::filesystem::path& p) {
        std::ifstream in(p, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
};

TEST_F(DefaultConfig, WrittenFileLoadsBackToTheBuiltInSettings) {
    save_env("VISUAL", "emacs");
    std::string written;
    ASSERT_EQ(write_default_config(nullptr, &written), WriteConfigResult::written);
    EXPECT_EQ(written, xdg_file().string());
    const std::string text = read(xdg_file());
    EXPECT_EQ(text, default_config_text());
    EXPECT_EQ(text.find('\r'), std::string::npos);
    const DecodedFile decoded = decode_file_text(text);  // UTF-8, every character in Shift-JIS
    EXPECT_TRUE(decoded.utf8);
    EXPECT_EQ(decoded.faults.count, 0);

    // Defaults found at start stay commented: a later editor is still used.
    env_set("VISUAL", "nano");
    settings_reset();
    const std::vector<SettingsField> defaults = settings_fields(settings);
    settings.confirm_quit = 7;  // load_config reads over what is there
    path_[0] = 0;  // found by the search, as on a first run
    ASSERT_EQ(load_config(path_, sizeof path_), kConfigRead);
    EXPECT_EQ(std::string(path_), xdg_file().string());
    EXPECT_EQ(settings_differences(defaults, settings_fields(settings)), std::vector<std::string>{});
    EXPECT_STREQ(settings.editor_command, "nano");
    EXPECT_EQ(messages(), std::vector<std::string>{});
}

// Each row is written once; a line that sets a value is taken by its own
// row (an earlier keyword that is a prefix of it would steal it).
TEST_F(DefaultConfig, EveryKeywordOnceAndMatchedByItsOwnRow) {
    const std::string sjis = utf8_to_sjis(default_config_text());
    std::vector<std::string> lines;
    for (std::size_t i = 0, nl; i < sjis.size(); i = nl + 1) {
        nl = sjis.find('\n', i);
        lines.push_back(sjis.substr(i, nl - i));
    }
    for (const KeywordRow& row : keyword_table()) {
        const std::string kw = row.keyword;
        int seen = 0;
        for (const std::string& l : lines) {
            const bool active = l.compare(0, kw.size(), kw) == 0 && (l.size() == kw.size() || l[kw.size()] == '=');
            const bool commented = l.compare(0, kw.size() + 1, ";" + kw) == 0 &&
                                   (l.size() == kw.size() + 1 || l[kw.size() + 1] == '=');
            if (active) {
                EXPECT_EQ(find_keyword(l.c_str()), &row) << u8(l.c_str());
            }
            seen += active || commented;
        }
        EXPECT_EQ(seen, 1) << u8(row.keyword);
    }
}

// The commented key block is the built-in map: written out, it binds every
// key as before, but for BS and TAB, which no position carries.
TEST_F(DefaultConfig, CommentedKeyBlockIsTheBuiltInMap) {
    std::string text = default_config_text();
    const std::size_t start = text.find("\n;キ\n");
    ASSERT_NE(start, std::string::npos);
    for (std::size_t i = start + 1; i < text.size() && text[i] == ';'; i = text.find('\n', i) + 1)
        text.erase(i, 1);
    write_file(dir_ / "keys.cfg", text);
    std::strcpy(path_, "keys.cfg");
    ASSERT_EQ(load_config(path_, sizeof path_), kConfigRead);
    std::array<uint8_t, 256> expected{};
    key_map_set_defaults(expected);
    expected[0x08] = expected[0x09] = 0;
    for (int k = 0; k < 256; ++k) EXPECT_EQ(settings.key_command_map[k], expected[k]) << "key " << k;
}

TEST_F(DefaultConfig, WritingNeverReplacesAFile) {
    std::filesystem::create_directories(xdg_file().parent_path());
    write_file(xdg_file(), "V1.80\nmine\n");
    std::string written;
    EXPECT_EQ(write_default_config(nullptr, &written), WriteConfigResult::exists);
    EXPECT_EQ(read(xdg_file()), "V1.80\nmine\n");
    // The search matches names in any case, and so does this test.
    write_file(dir_ / "rova.cfg", "mine");
    EXPECT_EQ(write_default_config((dir_ / "ROVA.CFG").c_str(), &written), WriteConfigResult::exists);
    EXPECT_EQ(read(dir_ / "rova.cfg"), "mine");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_ / "xdg" / "rova"), {}), 1);
}

TEST_F(DefaultConfig, PlacesAndDirectories) {
    struct Case {
        const char* name;
        std::string path;                // given; empty: none
        std::filesystem::path expected;  // where it goes
        WriteConfigResult result;
    } cases[] = {
        {"missing directories are made", (dir_ / "a" / "b" / "my.cfg").string(), dir_ / "a" / "b" / "my.cfg",
         WriteConfigResult::written},
        {"a directory gets ROVA.CFG", (dir_ / "a").string(), dir_ / "a" / "ROVA.CFG", WriteConfigResult::written},
        {"... with a slash too", (dir_ / "a" / "b").string() + "/", dir_ / "a" / "b" / "ROVA.CFG",
         WriteConfigResult::written},
        {"a relative path", "rel/ROVA.CFG", dir_ / "rel" / "ROVA.CFG", WriteConfigResult::written},
        {"a file in the way", (dir_ / "a" / "b" / "my.cfg" / "x" / "ROVA.CFG").string(),
         dir_ / "a" / "b" / "my.cfg" / "x" / "ROVA.CFG", WriteConfigResult::no_directory},
    };
    for (const Case& c : cases) {
        std::string written;
        EXPECT_EQ(write_default_config(c.path.c_str(), &written), c.result) << c.name;
        EXPECT_EQ(std::filesystem::weakly_canonical(written), std::filesystem::weakly_canonical(c.expected)) << c.name;
        if (c.result == WriteConfigResult::written) {
            EXPECT_EQ(read(c.expected), default_config_text()) << c.name;
        }
    }
    // Without XDG_CONFIG_HOME the place is under HOME.
    save_env("HOME", dir_.c_str());
    save_env("XDG_CONFIG_HOME", nullptr);
    EXPECT_EQ(default_config_path(), (dir_ / ".config" / "rova" / "ROVA.CFG").string());
}

}  // namespace
}  // namespace rova::testing
