// The title cache file through real files: what a leave writes, how the next
// run rebuilds the titles from it (or parses and puts the marks back), the
// shared cache file of several logs, and damaged cache files.
#include <gtest/gtest.h>

#include <random>

#include "persist_fixture.h"
#include "reader/reader_texts.h"

namespace rova {
namespace {

class TitleCacheTest : public PersistTest {};

const std::string kLog =
    "H forum\r\nT a\r\nbody a\r\nM7 b\r\nbody b\r\nM8 c\r\nbody c\r\nS12 d\r\nbody d\r\n";
const std::string kAdded = "M13 e\r\nbody e\r\nM14 f\r\nbody f\r\n";

TEST_F(TitleCacheTest, FileFormat) {
    const std::string log = "H forum\r\nT a\r\nbody a\r\nM7 b\r\nbody b\r\n";
    load_log(log);
    mark(2, title_flag::read);
    mark(3, title_flag::tagged);
    EXPECT_EQ(finish_log_file(0), 0);
    const std::string end_text = kTextEndOfData;
    EXPECT_EQ(read_file(cache_path()), dos_full_path(log_path().c_str()) +
                                           "\r\n"
                                           "*16,M7 b\r\n"
                                           "82,0,1,0,9,1,0,-1,ID,0,0,0,forum\r\n"
                                           "4,10,2,9,16,1,0,-2,ID,0,0,0,a\r\n"
                                           "4,20,3,16,24,1,0,-4,ID,7,0,0,b\r\n"
                                           "ff,0,4,24,24,4,0,-6,ID,0,0,0," +
                                           end_text + "\r\n");

    // Short records: the flags only, "ffff" for the end; all read gives '@'.
    next_run();
    remove(cache_path().c_str());
    settings.short_cache_records = 1;
    load(log_path());
    mark(2, title_flag::read);
    mark(3, title_flag::read | title_flag::tagged);
    finish_log_file(0);
    const auto lines = lines_of(read_file(cache_path()));
    EXPECT_EQ(lines, (std::vector<std::string>{dos_full_path(log_path().c_str()), "@16,M7 b", "0", "10", "30", "ffff"}));
}

TEST_F(TitleCacheTest, NextRunRebuildsWithoutParsing) {
    for (uint8_t mode : {3, 4, 5}) {
        SCOPED_TRACE(mode);
        settings.read_tracking_mode = mode;
        write_file(log_path(), kLog);
        const auto expect = fresh_parse(log_path());
        load(log_path());
        mark(2, title_flag::read);
        mark(4, title_flag::read | title_flag::tagged);
        EXPECT_EQ(finish_log_file(0), 0);

        next_run();
        load(log_path());
        EXPECT_EQ(g_item_calls, 0);  // nothing after the last title: no line parsed
        EXPECT_EQ(reader.cache_mode, 0);
        EXPECT_EQ(dump(), expect);  // the separator before "d" comes back too
        EXPECT_EQ(flags_of(2), title_flag::read);
        EXPECT_EQ(flags_of(4), title_flag::read | title_flag::tagged);
        EXPECT_EQ(flags_of(3), 0);
        EXPECT_EQ(title_store.tagged_count, 1);

        // Nothing changed in this run: the cache file is left alone.
        const std::string before = read_file(cache_path());
        finish_log_file(0);
        EXPECT_EQ(read_file(cache_path()), before);
        next_run();
        remove(cache_path().c_str());
    }
}

TEST_F(TitleCacheTest, AppendedLogParsesOnlyTheNewPart) {
    load_log(kLog);
    mark(3, title_flag::read);
    finish_log_file(0);
    next_run();
    write_file(log_path(), kLog + kAdded);
    const auto expect = fresh_parse(log_path());

    load(log_path());
    EXPECT_EQ(reader.cache_mode, 0);
    // The last cached title's two lines are passed over; only the four
    // added lines are parsed.
    EXPECT_EQ(g_item_calls, 4);
    EXPECT_EQ(dump(), expect);
    EXPECT_EQ(flags_of(3), title_flag::read);

    // The next leave stores the whole log again.
    mark(8, title_flag::read);
    finish_log_file(0);
    next_run();
    load(log_path());
    EXPECT_EQ(g_item_calls, 0);
    EXPECT_EQ(dump(), expect);
    EXPECT_EQ(flags_of(8), title_flag::read);
}

TEST_F(TitleCacheTest, LogChangedInsideIsParsedAndMarksComeBackByText) {
    struct Case {
        const char* name;
        uint8_t short_records;
        int cache_mode;
        std::string changed;
        std::vector<std::pair<int, uint16_t>> marks;  // after the load
    };
    const Case cases[] = {
        // A title put in front moves every position: matched by kind and text.
        {"full records", 0, 2, "T new\r\nbody\r\n" + kLog, {{1, 0}, {3, title_flag::read}, {5, title_flag::tagged}}},
        // Short records only know the order of the titles.
        {"short records", 1, 1, "H forum\r\nT a\r\nbody a changed\r\n" + kLog.substr(22),
         {{2, title_flag::read}, {4, title_flag::tagged}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        settings.short_cache_records = c.short_records;
        load_log(kLog);
        mark(2, title_flag::read);
        mark(4, title_flag::tagged);
        finish_log_file(0);
        next_run();
        write_file(log_path(), c.changed);
        const auto expect = fresh_parse(log_path());
        load(log_path());
        EXPECT_EQ(reader.cache_mode, c.cache_mode);
        EXPECT_EQ(dump(), expect);
        for (auto [n, f] : c.marks) EXPECT_EQ(flags_of(n), f) << n;
        next_run();
        remove(cache_path().c_str());
    }
}

TEST_F(TitleCacheTest, SwitchesMAndCapitalM) {
    load_log(kLog);
    mark(2, title_flag::read);
    finish_log_file(0);
    const std::string saved = read_file(cache_path());

    // -m: the section is not used for loading; the marks are not restored.
    next_run();
    run_options.option_flags = 1;
    load(log_path());
    EXPECT_GT(g_item_calls, 0);
    EXPECT_EQ(flags_of(2), 0);

    // -M (or ｷｬﾝ終): nothing is saved.
    next_run();
    run_options.option_flags = 2;
    load(log_path());
    mark(3, title_flag::read);
    finish_log_file(0);
    EXPECT_EQ(read_file(cache_path()), saved);
}

TEST_F(TitleCacheTest, LogsOfOneNameShareTheCacheFile) {
    const std::string a = dir_ + "/a/TEST.LOG", b = dir_ + "/b/TEST.LOG";
    ASSERT_TRUE(dos_make_dir((dir_ + "/a").c_str()) && dos_make_dir((dir_ + "/b").c_str()));
    const std::string log_b = "H other\r\nT x\r\nbody x\r\nT y\r\nbody y\r\n";
    load(a, &kLog);
    mark(2, title_flag::read);
    finish_log_file(0);
    next_run();
    load(b, &log_b);
    mark(3, title_flag::read | title_flag::tagged);
    finish_log_file(0);

    auto section_of = [&](const std::string& path) {
        const auto lines = lines_of(read_file(cache_path()));
        const std::string key = dos_full_path(path.c_str());
        std::vector<std::string> s;
        bool in = false;
        for (const auto& l : lines) {
            if (l.size() > 1 && l[1] == ':') in = l == key;
            if (in) s.push_back(l);
        }
        return s;
    };
    const auto b_section = section_of(b);
    ASSERT_EQ(b_section.size(), 6u);  // key, check line, 3 titles, end

    // Rewriting a's section leaves b's as it was.
    next_run();
    load(a);
    EXPECT_EQ(g_item_calls, 0);
    mark(3, title_flag::read);
    finish_log_file(0);
    EXPECT_EQ(section_of(b), b_section);

    next_run();
    load(a);
    EXPECT_EQ(flags_of(2) | flags_of(3), title_flag::read);
    EXPECT_EQ(flags_of(4), 0);
    next_run();
    load(b);
    EXPECT_EQ(g_item_calls, 0);
    EXPECT_EQ(flags_of(3), title_flag::read | title_flag::tagged);
    EXPECT_EQ(flags_of(2), 0);
}

TEST_F(TitleCacheTest, CacheFileNames) {
    struct Case {
        const char* unread_file;
        const char* suffix;
        const char* log;
        const char* name;  // "" none
    };
    const Case cases[] = {
        {"C:\\CACHE\\", "NIF", "C:\\LOGS\\MAY.LOG", "C:\\CACHE\\MAY.NIF"},
        {"", "NIF", "C:\\LOGS\\MAY.LOG", "C:\\LOGS\\MAY.NIF"},
        // The name as the log has it: "may.log" beside "MAY.LOG" has its own.
        {"", "NIF", "C:\\logs\\may.log", "C:\\logs\\may.NIF"},
        {"C:\\CACHE\\", "NIF", "C:\\LOGS\\may.log", "C:\\CACHE\\may.NIF"},
        {"C:\\CACHE\\", "NIF", "C:\\LOGS\\MAY", "C:\\CACHE\\MAY.NIF"},
        // A dot in a directory is not the extension of the name.
        {"", "NIF", "C:\\LOGS.OLD\\MAY", "C:\\LOGS.OLD\\MAY.NIF"},
        {"C:\\CACHE\\", ".", "C:\\LOGS\\MAY.LOG", "C:\\CACHE\\MAY.LOG"},
        // The cache would be the log itself: no cache.
        {"", ".", "C:\\LOGS\\MAY.LOG", ""},
        {"", "LOG", "C:\\LOGS\\MAY.LOG", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.log);
        std::snprintf(settings.unread_file, sizeof settings.unread_file, "%s", c.unread_file);
        std::snprintf(settings.cache_suffix, sizeof settings.cache_suffix, "%s", c.suffix);
        EXPECT_EQ(title_cache_name(c.log), c.name);
    }
    // No cache is written then, and the log stays as it is.
    settings.unread_file[0] = 0;
    std::snprintf(settings.cache_suffix, sizeof settings.cache_suffix, "LOG");
    load_log(kLog);
    mark(2, title_flag::read);
    finish_log_file(0);
    EXPECT_EQ(read_file(log_path()), kLog);
}

// Whatever a cache file holds, loading never crashes and ends with the
// titles a parse gives (the positions of a damaged section are not used).
TEST_F(TitleCacheTest, DamagedCacheFilesFallBackToParsing) {
    write_file(log_path(), kLog);
    const auto expect = fresh_parse(log_path());
    load(log_path());
    finish_log_file(0);
    const std::string good = read_file(cache_path());
    const std::string key = dos_full_path(log_path().c_str()) + "\r\n";
    const auto good_lines = lines_of(good);
    std::mt19937 rng(7);
    std::string random_bytes;
    for (int i = 0; i < 5000; ++i) random_bytes += static_cast<char>(rng() & 0xFF);
    const std::string long_line(10240, 'x');

    struct Case {
        const char* name;
        std::string content;
    };
    const Case cases[] = {
        {"random bytes", random_bytes},
        {"key, then random bytes", key + random_bytes},
        {"key, check line, random bytes", key + good_lines[1] + "\r\n" + random_bytes},
        {"truncated inside a record", good.substr(0, good.size() - 60)},
        {"truncated after the check line", key + good_lines[1] + "\r\n"},
        {"10 KB lines", long_line + "\r\n" + key + long_line + "\r\n" + good_lines[1] + "\r\n" + long_line + "\r\n"},
        {"a 10 KB record", key + good_lines[1] + "\r\n" + good_lines[2] + long_line + "\r\n"},
        {"numbers too large", key + good_lines[1] + "\r\n" + "4,10,2,123456789,fffffffff,1,0,-2,ID,0,0,0,a\r\n"},
        {"empty fields", key + good_lines[1] + "\r\n" + ",,,,,,,,,,,,\r\n"},
        {"no line end at all", key.substr(0, key.size() - 2)},
        // Records that parse but make no sense: the log must not look empty
        // or lose titles.
        {"the end record first", key + good_lines[1] + "\r\n" + "ff,0,1,0,0,1,0,-1,ID,0,0,0,end\r\n" + good_lines[2] +
                                     "\r\n"},
        {"places out of order", key + good_lines[1] + "\r\n" + good_lines[3] + "\r\n" + good_lines[2] + "\r\n" +
                                    good_lines.back() + "\r\n"},
        {"an end before its start", key + good_lines[1] + "\r\n" + "4,10,2,40,9,1,0,-2,ID,0,0,0,a\r\n" +
                                        good_lines.back() + "\r\n"},
        {"a short record in a full section", key + good_lines[1] + "\r\n" + good_lines[2] + "\r\n10\r\n" +
                                                 good_lines.back() + "\r\n"},
        {"every title hidden", key + good_lines[1] + "\r\n" + "82,800,1,0,9,1,0,-1,ID,0,0,0,forum\r\n" +
                                   good_lines.back() + "\r\n"},
        {"a hidden end record", key + good_lines[1] + "\r\n" + good_lines[2] + "\r\n" + "ff,800,2,9,9,1,0,-2,ID,0,0,0,end\r\n"},
        // A NUL byte cuts a line short: its rest must not join the next line
        // into one record that parses.
        {"a NUL byte inside a record", key + good_lines[1] + "\r\n" + good_lines[2].substr(0, 12) +
                                           std::string(1, '\0') + "x\r\n" + good_lines[3].substr(12) + "\r\n" +
                                           good_lines.back() + "\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        next_run();
        write_file(cache_path(), c.content);
        load(log_path());
        auto d = dump();
        auto e = expect;
        if (std::string(c.name) == "truncated inside a record") {
            // Without its end record the section's last title ends the data,
            // and the reader counts the end record's line from that title's
            // first line: only the titles are compared.
            d.pop_back();
            e.pop_back();
        }
        EXPECT_EQ(d, e);
        EXPECT_EQ(reader.reader_state, kReaderFinished);
    }
}

}  // namespace
}  // namespace rova
