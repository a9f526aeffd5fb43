// Logs in UTF-8 and EUC-JP read through the converting layer: the reader's
// fixture corpus gives, in either encoding, the titles and contents it gives
// in Shift-JIS, with every position a position in the file as it is; a
// position always means the next byte to deliver, whatever the block size;
// the encoding is detected, or forced by the program or the environment.
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "platform/heap.h"
#include "platform/sjis.h"
#include "platform/text_codec.h"
#include "reader/content.h"
#include "reader_test_util.h"
#include "fixture_file.h"

namespace rova::test {
namespace {

using E = TextEncoding;

// A Shift-JIS log written in `enc` (character by character, not through the
// layer's own code), and for every offset of the Shift-JIS log, and its
// end, the offset of the same byte in the converted file: the first byte of
// a character at the start of its form there, the second one byte after.
struct Converted {
    std::string bytes;
    std::vector<uint32_t> at;
};

Converted convert(const std::string& sjis, E enc) {
    Converted c;
    c.at.resize(sjis.size() + 1);
    for (std::size_t i = 0; i < sjis.size();) {
        const auto b = static_cast<uint8_t>(sjis[i]);
        const bool pair = sjis_is_lead(b) && i + 1 < sjis.size() && sjis_is_trail(static_cast<uint8_t>(sjis[i + 1]));
        const std::size_t len = pair ? 2 : 1;
        std::string form;
        if (b < 0x80 || enc == E::sjis) {
            form = sjis.substr(i, len);
        } else if (enc == E::utf8) {
            form = sjis_to_utf8(sjis.substr(i, len));
        } else if (pair) {
            const uint16_t j = sjis_to_jis(b, static_cast<uint8_t>(sjis[i + 1]));
            form = {static_cast<char>((j >> 8) | 0x80), static_cast<char>((j & 0xFF) | 0x80)};
        } else {
            EXPECT_TRUE(b >= 0xA1 && b <= 0xDF) << "no EUC-JP form at " << i;
            form = {'\x8E', static_cast<char>(b)};
        }
        c.at[i] = static_cast<uint32_t>(c.bytes.size());
        if (pair) c.at[i + 1] = static_cast<uint32_t>(c.bytes.size() + 1);
        c.bytes += form;
        i += len;
    }
    c.at[sjis.size()] = static_cast<uint32_t>(c.bytes.size());
    return c;
}

// Every fixture log of the reader's tests as Shift-JIS, CR LF where the
// tests give it (the pages), then again with LF only, control bytes in
// some lines and long lines of Japanese, so that pieces of 80 bytes end
// inside double-byte characters.
std::string corpus() {
    std::string all;
    for (const char* name : {"forum_visit.txt", "all_headings.txt", "top_moves.txt", "home_party.txt",
                             "forum_paging.txt", "title_lists.txt"})
        all += sjis(read_fixture(std::string("sessions/") + name));
    for (const char* name : {"mail.txt", "posts.txt", "billing.txt", "lists.txt", "info.txt", "flash.txt"}) {
        std::string crlf;
        for (char c : read_fixture(std::string("pages/") + name)) {
            if (c == '\n') crlf += '\r';
            crlf += c;
        }
        all += sjis(crlf);
    }
    std::string varied;
    int n = 0;
    for (char c : all) {
        if (c == '\r') continue;
        if (c == '\n') {
            ++n;
            if (n % 7 == 0) varied += std::string("\t\0\x1a", 3);
            if (n % 11 == 0) varied += "x" + sjis(std::string(60, 'w') + "長い行の続きはここから始まります。長い行の続きです。");
            if (n % 5 != 0) varied += '\r';
        }
        varied += c;
    }
    return all + varied;
}

struct Record {
    unsigned kind, number, flags, group, line;
    uint32_t start, end;
    std::string id;
    uint32_t msg, ref;
    unsigned room;
    std::string text;
    std::vector<std::string> content;

    bool operator==(const Record&) const = default;
};

std::ostream& operator<<(std::ostream& o, const Record& r) {
    return o << r.kind << " #" << r.number << " f" << r.flags << " g" << r.group << " L" << r.line << " " << r.start
             << "-" << r.end << " " << r.id << " " << r.msg << "/" << r.ref << "/" << r.room << " "
             << sjis_to_utf8(r.text) << " (" << r.content.size() << " content lines)";
}

class EncodingsTest : public ReaderTest {
protected:
    void SetUp() override {
        ReaderTest::SetUp();
        forced_ = log_forced_encoding();
        if (const char* v = std::getenv("ROVA_LOG_ENCODING")) env_ = v;
        ::unsetenv("ROVA_LOG_ENCODING");
    }
    void TearDown() override {
        log_set_forced_encoding(forced_);
        if (env_) ::setenv("ROVA_LOG_ENCODING", env_->c_str(), 1);
        else ::unsetenv("ROVA_LOG_ENCODING");
        ReaderTest::TearDown();
    }

    // A fresh reader, as for a new run.
    void restart() {
        TearDown();
        SetUp();
        settings.title_split = 1;
        for (const char* line : {"1　ＦＭ", "2/ようこそ.*フォーラム"})
            settings.forum_lines[settings.forum_line_count++] = far_strdup(sjis(line).c_str());
    }

    // All records of the log, with the content of each when asked for.
    std::vector<Record> load(const std::string& bytes, uint32_t block_size, bool contents) {
        restart();
        log_set_block_size(block_size);
        open_log(bytes);
        read_titles(kTitleLimit, kReadSilent);
        std::vector<Record> v;
        for (TitleRecord* r : records()) {
            TitleInfo* i = title_info(r);
            Record rec{r->kind,    r->number, r->flags,          r->group ? r->group->number : 0u,
                       i->line_no, i->start_pos, i->end_pos, std::string(i->id, strnlen(i->id, 8)),
                       i->msg_no,  i->ref_no, i->room,           i->text,
                       {}};
            if (contents) {
                free_content_lines();
                const int n = load_content(r, 0);
                for (int k = 0; k + 1 < n && content_lines[k]; ++k) rec.content.emplace_back(content_lines[k]);
                free_content_lines();
            }
            v.push_back(rec);
        }
        return v;
    }

    std::optional<TextEncoding> forced_;
    std::optional<std::string> env_;
};

// The corpus in UTF-8 and EUC-JP gives the Shift-JIS load's records, field
// for field, with each position moved to the same byte of the converted
// file, and the same content for every title; small blocks make characters
// and lines cross block boundaries everywhere.
TEST_F(EncodingsTest, CorpusGivesTheSameTitlesInEveryEncoding) {
    const std::string log = corpus();
    const std::vector<Record> want = load(log, kLogBlockSize, true);
    EXPECT_EQ(log_encoding(), E::sjis);
    ASSERT_GT(want.size(), 250u);
    for (E enc : {E::utf8, E::euc_jp}) {
        const Converted c = convert(log, enc);
        std::vector<Record> mapped = want;
        for (Record& r : mapped) {
            r.start = c.at[r.start];
            r.end = c.at[r.end];
        }
        for (uint32_t block : {kLogBlockSize, 1u, 61u}) {
            SCOPED_TRACE(std::string(text_encoding_name(enc)) + ", blocks of " + std::to_string(block));
            const bool contents = block == kLogBlockSize;
            const std::vector<Record> got = load(c.bytes, block, contents);
            EXPECT_EQ(log_encoding(), enc);
            ASSERT_EQ(got.size(), mapped.size());
            for (std::size_t k = 0; k < got.size(); ++k) {
                Record w = mapped[k];
                if (!contents) w.content.clear();
                ASSERT_EQ(got[k], w) << "record " << k + 1;
            }
        }
    }
}

// A log with long lines, control bytes and characters of every length,
// read byte by byte and piece by piece: seeking to the file offset of any
// Shift-JIS byte delivers that byte, and reading on moves the position to
// the offset of the next one.
TEST_F(EncodingsTest, EveryPositionIsTheFileOffsetOfTheNextByte) {
    const std::string text = sjis(
        "ASCII line\r\n"
        "ひらがな、カタカナ、漢字と半角ｶﾀｶﾅ。①Ⅰ\r\n"
        "0123456789012345678901234567890123456789012345678901234567890123456789012345678"
        "日本語がここで八十バイト目をまたぎ、次の断片に続きます。\n"
        "a\0b\x1a" "c\tＴＡＢ\r\r\n"
        "最後の行には改行がない");
    for (E enc : {E::utf8, E::euc_jp}) {
        const Converted c = convert(text, enc);
        for (uint32_t block : {1u, 2u, 3u, 5u, kLogBlockSize}) {
            SCOPED_TRACE(std::string(text_encoding_name(enc)) + ", blocks of " + std::to_string(block));
            restart();
            log_set_block_size(block);
            open_log(c.bytes);
            ASSERT_EQ(log_encoding(), enc);
            EXPECT_EQ(log_access.log_size, c.bytes.size());
            std::string seen;
            for (std::size_t k = 0; k < text.size(); ++k) {
                ASSERT_EQ(log_tell(), c.at[k]) << "byte " << k;
                const int b = log_getc();
                if (b < 0) break;
                seen += static_cast<char>(b);
            }
            EXPECT_EQ(seen, text);
            EXPECT_EQ(log_getc(), -1);
            EXPECT_EQ(log_tell(), c.at[text.size()]);
            for (std::size_t k = text.size(); k-- > 0;) {
                ASSERT_EQ(log_seek(c.at[k]), 0);
                ASSERT_EQ(log_getc(), static_cast<uint8_t>(text[k])) << "byte " << k;
            }
            // Pieces of every size end where the next one begins.
            std::string dropped;
            for (char ch : text)
                if (ch != '\0' && ch != '\r' && ch != '\x1a') dropped += ch;
            for (int n : {2, 3, 7, 81}) {
                log_seek(0);
                std::string all;
                char buf[100];
                while (log_gets(buf, n)) {
                    all += buf;
                    const uint32_t here = log_tell();
                    const std::string rest = dropped.substr(all.size(), 20);
                    std::string again;
                    while (again.size() < rest.size() && log_gets(buf, 21)) again += buf;
                    EXPECT_EQ(again.substr(0, rest.size()), rest) << "after " << all.size() << " bytes in pieces of " << n;
                    if (here < log_access.log_size) ASSERT_EQ(log_seek(here), 0);
                    else log_seek_end();
                }
                EXPECT_EQ(all, dropped) << "pieces of " << n;
            }
        }
    }
}

// Where two texts first differ (npos: nowhere), for short failure messages.
std::size_t first_difference(const std::string& a, const std::string& b) {
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t k = 0; k < n; ++k)
        if (a[k] != b[k]) return k;
    return a.size() == b.size() ? std::string::npos : n;
}

// A line far longer than a block is converted in parts, and positions inside
// it still resume what reading on delivers; nothing of it is lost, and the
// lines after it are exact.
TEST_F(EncodingsTest, VeryLongLinesKeepTheirPositions) {
    std::string longline;
    for (int k = 0; longline.size() < 40000; ++k) longline += sjis(k % 5 ? "長い行です。" : "長い行-");
    const std::string text = sjis("前の行\n") + longline + sjis("\n次の行は正しく読めます。\n");
    for (E enc : {E::utf8, E::euc_jp}) {
        SCOPED_TRACE(text_encoding_name(enc));
        const Converted c = convert(text, enc);
        restart();
        open_log(c.bytes);
        std::vector<std::pair<uint32_t, std::string>> pieces;
        char buf[81];
        for (uint32_t at = log_tell(); log_gets(buf, sizeof buf); at = log_tell()) pieces.emplace_back(at, buf);
        ASSERT_GT(pieces.size(), 500u);
        EXPECT_EQ(pieces.back().first, c.at[text.size() - sjis("次の行は正しく読めます。\n").size()]);
        EXPECT_EQ(pieces.back().second, sjis("次の行は正しく読めます。\n"));
        // Nothing is lost where the line is cut.
        std::string all;
        for (const auto& p : pieces) all += p.second;
        EXPECT_EQ(first_difference(all, text), std::string::npos) << all.size() << " bytes read of " << text.size();
        for (std::size_t k = 0; k < pieces.size(); k += 37) {
            ASSERT_EQ(log_seek(pieces[k].first), 0);
            ASSERT_NE(log_gets(buf, sizeof buf), nullptr);
            EXPECT_EQ(std::string(buf), pieces[k].second) << "piece " << k;
        }
    }
}

// Every fixture log, and the demo log, is taken for what it is.
TEST_F(EncodingsTest, FixturesAreDetectedInEachEncoding) {
    std::vector<std::string> logs;
    for (const char* name : {"sessions/forum_visit.txt", "sessions/all_headings.txt", "sessions/top_moves.txt",
                             "sessions/home_party.txt", "sessions/forum_paging.txt", "sessions/title_lists.txt",
                             "pages/mail.txt", "pages/posts.txt", "pages/billing.txt", "pages/lists.txt",
                             "pages/info.txt", "pages/flash.txt", "reader/pieces.txt"})
        logs.push_back(sjis(read_fixture(name)));
    logs.push_back(read_fixture("../../samples/DEMO.LOG"));
    for (const std::string& log : logs)
        for (E enc : {E::sjis, E::utf8, E::euc_jp}) {
            write_file(path("ONE.LOG"), convert(log, enc).bytes);
            TextEncoding got = E::sjis;
            bool crlf = false;
            ASSERT_TRUE(log_detect_file(path("ONE.LOG").c_str(), &got, &crlf));
            EXPECT_EQ(got, enc) << log.substr(0, 40);
        }
}

// The program (a setting, a switch) or ROVA_LOG_ENCODING chooses the
// encoding instead of the detection; ROVA's own text goes into a log in
// its encoding and line ends; the raw reading gives the file's bytes.
TEST_F(EncodingsTest, ForcedEncodingOwnTextAndRawBytes) {
    const std::string utf8 = "日本語\r\n";
    restart();
    open_log(utf8);
    char buf[81];
    EXPECT_EQ(log_encoding(), E::utf8);
    EXPECT_EQ(std::string(log_gets(buf, sizeof buf)), sjis("日本語\n"));
    log_seek(0);
    EXPECT_EQ(std::string(log_gets_raw(buf, sizeof buf)), "日本語\n");
    EXPECT_EQ(log_text_from_sjis(sjis("見出し\n"), true), "見出し\r\n");
    EXPECT_EQ(log_text_from_sjis(sjis("見出し\r\n"), true), "見出し\r\n");
    EXPECT_EQ(log_text_from_sjis(sjis("見出し\n"), false), "見出し\n");
    // A file that receives log text keeps its own encoding when it shows one.
    write_file(path("SJIS.TXT"), sjis("分類\r\n"));
    write_file(path("ASCII.TXT"), "ascii\r\n");
    EXPECT_EQ(log_encoding_for(path("SJIS.TXT").c_str()), E::sjis);
    EXPECT_EQ(log_encoding_for(path("ASCII.TXT").c_str()), E::utf8);
    EXPECT_EQ(log_encoding_for(path("NEW.TXT").c_str()), E::utf8);

    ::setenv("ROVA_LOG_ENCODING", "sjis", 1);
    open_log(utf8);
    EXPECT_EQ(log_encoding(), E::sjis);
    EXPECT_EQ(std::string(log_gets(buf, sizeof buf)), "日本語\n");
    log_set_forced_encoding(E::utf8);
    open_log(utf8);
    EXPECT_EQ(log_encoding(), E::utf8);  // the program's choice wins
    log_set_forced_encoding(std::nullopt);
    ::unsetenv("ROVA_LOG_ENCODING");

    const std::string euc = sjis_to_text(E::euc_jp, sjis("ログです\n"));
    open_log(euc);
    EXPECT_EQ(log_encoding(), E::euc_jp);
    EXPECT_FALSE(log_access.crlf);
    EXPECT_EQ(log_text_from_sjis(sjis("見出し\n"), true), sjis_to_text(E::euc_jp, sjis("見出し\n")));
    open_log(sjis("ログです\r\n"));
    EXPECT_EQ(log_encoding(), E::sjis);
    EXPECT_EQ(log_text_from_sjis(sjis("見出し\n"), true), sjis("見出し\r\n"));
}

}  // namespace
}  // namespace rova::test
