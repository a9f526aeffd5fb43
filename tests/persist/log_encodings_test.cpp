// The title cache of a log in UTF-8 or EUC-JP: its positions are those of
// the file, its check line verifies, and the next run rebuilds the same
// titles without parsing, then parses only what was appended.
#include <gtest/gtest.h>

#include <cstdio>

#include "persist_fixture.h"
#include "platform/text_codec.h"

namespace rova {
namespace {

class LogEncodingsTest : public PersistTest {};

TEST_F(LogEncodingsTest, TitleCacheOfAConvertedLogRebuildsTheSameTitles) {
    const std::string log = utf8_to_sjis(
        "H フォーラム\r\nT 最初の発言です\r\n本文、ひらがなとカタカナ\r\nM7 二番目の発言\r\n本文です\r\n");
    const std::string added = utf8_to_sjis("M8 追記された発言\r\n追記の本文\r\n");
    for (TextEncoding enc : {TextEncoding::utf8, TextEncoding::euc_jp}) {
        SCOPED_TRACE(text_encoding_name(enc));
        next_run();
        std::remove(cache_path().c_str());
        write_file(log_path(), sjis_to_text(enc, log));
        const auto expect = fresh_parse(log_path());
        load(log_path());
        ASSERT_EQ(log_encoding(), enc);
        // Positions are the file's: the third title starts after the
        // converted bytes of the lines before it.
        ASSERT_NE(record(3), nullptr);
        EXPECT_EQ(title_info(record(3))->start_pos, sjis_to_text(enc, log.substr(0, log.find("M7"))).size());
        mark(2, title_flag::read);
        mark(3, title_flag::tagged);
        EXPECT_EQ(finish_log_file(0), 0);

        next_run();
        load(log_path());
        EXPECT_EQ(g_item_calls, 0);  // nothing parsed: the check line held
        EXPECT_EQ(reader.cache_mode, 0);
        EXPECT_EQ(dump(), expect);
        EXPECT_EQ(flags_of(2), title_flag::read);
        EXPECT_EQ(flags_of(3), title_flag::tagged);

        next_run();
        write_file(log_path(), sjis_to_text(enc, log + added));
        const auto longer = fresh_parse(log_path());
        load(log_path());
        EXPECT_EQ(reader.cache_mode, 0);
        EXPECT_EQ(g_item_calls, 2);  // the two appended lines
        EXPECT_EQ(dump(), longer);
        EXPECT_EQ(flags_of(3), title_flag::tagged);
    }
}

// The rewrite copies the log's own bytes: a UTF-8 log without the
// designated titles is the UTF-8 log without their bytes, characters that
// CP932 lacks included, and its title cache verifies on the next run.
TEST_F(LogEncodingsTest, RewriteOfAConvertedLogKeepsItsBytes) {
    const std::string head = "H フォーラム\r\n";
    const std::string one = "T 残す発言\r\n絵文字 \xF0\x9F\x98\x80 も残る\r\n";
    const std::string two = "T 消す発言\r\n本文\r\n";
    const std::string three = "T 最後の発言\r\n本文です\r\n";
    for (TextEncoding enc : {TextEncoding::utf8, TextEncoding::euc_jp}) {
        SCOPED_TRACE(text_encoding_name(enc));
        next_run();
        std::remove(cache_path().c_str());
        // EUC-JP gets no emoji: it has no form for one.
        auto in = [&](const std::string& utf8) {
            return enc == TextEncoding::utf8 ? utf8 : sjis_to_text(enc, utf8_to_sjis(utf8));
        };
        load_log(in(head) + in(one) + in(two) + in(three));
        ASSERT_EQ(log_encoding(), enc);
        title_set_mark(record(3), title_flag::delete_mark, true);
        mark(2, title_flag::read);
        EXPECT_EQ(finish_log_file(0), 1);
        EXPECT_EQ(read_file(log_path()), in(head) + in(one) + in(three));

        next_run();
        const auto fresh = fresh_parse(log_path());
        load(log_path());
        EXPECT_EQ(g_item_calls, 0);  // the cache the rewrite wrote holds
        EXPECT_EQ(reader.cache_mode, 0);
        EXPECT_EQ(dump(), fresh);
        EXPECT_EQ(flags_of(2), title_flag::read);
    }
}

}  // namespace
}  // namespace rova
