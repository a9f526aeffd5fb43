// A load as the exports see it, read by the program's own recognizers: the
// thread links against the comment tree the viewer builds, Message-IDs that
// stay when a message moves in the log, the dates and where they come from,
// areas, and the content given whole.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>

#include "archive/archive_load.h"
#include "config/settings.h"
#include "views/comment_tree.h"
#include "views/views_fixture.h"

namespace rova {
namespace {

namespace fs = std::filesystem;

// A mail list row (short layout) and its subject line.
Lines mail_row(int no, const std::string& name18, const std::string& id, const std::string& md_hm,
               const std::string& subject) {
    char num[8];
    std::snprintf(num, sizeof num, "%2d", no);
    return {std::string(num) + "  " + name18 + id + "  " + md_hm, "          題名：" + subject};
}

const Lines kLogOff = {"＞OFF", "        LOG IN  95/01/02 12:00  LOG OUT 95/01/02 13:10"};

class ArchiveLoadTest : public ViewsScreen {
protected:
    // Items of every title, by record, in load order.
    std::map<TitleRecord*, ArchiveItem> items_of_load() {
        std::map<TitleRecord*, ArchiveItem> m;
        ArchiveLoad load(1);
        for (std::size_t i = 0; i < load.size(); ++i) m.emplace(load.record(i), load.item(i));
        return m;
    }
    std::vector<ArchiveItem> items() {
        std::vector<ArchiveItem> v;
        ArchiveLoad load(1);
        for (std::size_t i = 0; i < load.size(); ++i) v.push_back(load.item(i));
        return v;
    }
    std::map<uint32_t, std::string> ids_by_number(uint16_t kind = title_kind::forum_message) {
        std::map<uint32_t, std::string> m;
        for (const ArchiveItem& it : items())
            if (it.kind == kind) m.emplace(it.msg_no, it.message_id);
        return m;
    }
};

// Home-party messages with "Re" references on the header and the line after it.
const Lines kHpMessages = {"001  [95/01/02 12:00]  PXA01234  ﾊｼﾞﾒﾏｼﾃ", "本文です",
                           "002  [95/01/02 12:10]  PXB05678  ｺﾒﾝﾄ",    "Re:00001 のコメント",
                           "003  [95/01/02 12:20]  PXC09999  ﾀｲﾄﾙ",    "RE＾00002 です", "HP>TOP"};

// Room 03 read out of order and visited again after room 05, a comment on
// a message that is not in the log, a home party.
const Lines kThreads = forum_start("03") + msg(10, "PXA01234", "s10") + msg(11, "PXB05678", "s11", 10) +
                       msg(13, "PXA01234", "s13", 11) + msg(12, "PXC00001", "s12", 10) +
                       msg(15, "PXD00002", "s15", 5) + msg(14, "PXB05678", "s14", 13) +
                       Lines{"FORUM>MES 5", "- MES(05):別室"} + msg(1, "PXA01234", "r1", 0, "", "05") +
                       msg(2, "PXB05678", "r2", 1, "", "05") + Lines{"FORUM>MES 3", "- MES(03):雑談"} +
                       msg(16, "PXC00001", "s16", 14) +
                       Lines{"FORUM>TOP", "NIFTY-Serve     TOP", "＞MOV HPBBB002", "★ＢＢＢのＨＰ★", "HP>", "HP>READ"} +
                       kHpMessages;

TEST_F(ArchiveLoadTest, ThreadLinksAreTheCommentTreeOfTheViewer) {
    settings.auto_delete_flags = 1 | 4;  // the tree in message-number order, as mail readers thread
    open_log(kThreads);
    auto items = items_of_load();

    ASSERT_NE(tree_build(nullptr, true), nullptr);
    std::set<std::string> ids_in_group;
    std::vector<TitleRecord*> path;  // the tree's ancestors of the current record, by depth
    int checked = 0, roots_with_missing_parent = 0;
    for (TitleRecord* r = title_store.first_title; r && r->kind != title_kind::end_of_data; r = r->next) {
        if (title_kind_is_header(r->kind)) {
            ids_in_group.clear();
            path.clear();
            continue;
        }
        if (r->kind != title_kind::forum_message && r->kind != title_kind::hp_message) continue;
        const ArchiveItem& it = items.at(r);
        if (it.flags & title_flag::delete_mark) continue;  // a repeat the tree set aside
        const std::size_t depth = title_info(r)->depth;
        path.resize(depth);
        if (depth > 0) {
            ASSERT_EQ(path.size(), depth);
            const ArchiveItem& parent = items.at(path.back());
            EXPECT_EQ(it.parent_id, parent.message_id) << it.msg_no;
            EXPECT_EQ(it.references.back(), parent.message_id);
            // The chain starts at the thread's root.
            EXPECT_EQ(it.references.front(), items.at(path.front()).message_id) << it.msg_no;
            EXPECT_EQ(it.references.size(), depth) << it.msg_no;
            ++checked;
        } else if (it.ref_no != 0) {
            // A root with a number to comment on: the parent is named but is
            // not in the log.
            EXPECT_FALSE(it.parent_id.empty());
            EXPECT_EQ(ids_in_group.count(it.parent_id), 0u);
            ++roots_with_missing_parent;
        } else {
            EXPECT_TRUE(it.parent_id.empty());
        }
        ids_in_group.insert(it.message_id);
        path.push_back(r);
    }
    EXPECT_EQ(checked, 8);  // 11 12 13 14 16, 2 in room 05, the home party's 2 and 3
    EXPECT_EQ(roots_with_missing_parent, 1);  // 15 on 5
}

TEST_F(ArchiveLoadTest, HomePartyMessagesAfterItsTitleListStayInTheHomeParty) {
    open_log(Lines{"NIFTY-Serve     TOP", "＞MOV HPBBB002", "★ＢＢＢのＨＰ★", "HP>", "HP>TITLE",
                   "001  [95/01/02 12:00]  PXA01234  ﾀｲﾄﾙ", "HP>READ"} +
             kHpMessages);
    int seen = 0;
    for (const ArchiveItem& it : items()) {
        if (it.kind != title_kind::hp_message) continue;
        ++seen;
        EXPECT_EQ(it.area.folder, (std::vector<std::string>{"HP", "HPBBB002"})) << it.msg_no;
        EXPECT_EQ(it.parent_id, it.ref_no ? "<" + std::to_string(it.ref_no) + ".HPBBB002@hp.rova.invalid>" : "");
    }
    EXPECT_EQ(seen, 3);
}

TEST_F(ArchiveLoadTest, MessageIdsStayWhenTheMessageMovesInTheLog) {
    const Lines mails = Lines{"MAIL>"} + mail_row(1, "山田　花子        ", "PXB05678", "03/12 21:05", "例会の件");
    const Lines room = forum_start("03") + msg(10, "PXA01234", "s10") + msg(11, "PXB05678", "s11", 10);
    open_log(mails + room);
    const auto forum_a = ids_by_number();
    const auto mail_a = ids_by_number(title_kind::mail);
    prepare();
    // Another connection before it; the same mail is number 3 of its list now.
    open_log(Lines{"NIFTY-Serve     TOP", "MAIL>"} + mail_row(1, "佐藤　一郎        ", "PXC00123", "03/11 10:00", "別件") +
             mail_row(2, "鈴木　誠          ", "PXD04567", "03/11 11:00", "別件2") + Lines{"MAIL>OFF"} + kLogOff +
             mails + Lines{"MAIL>"} + mail_row(3, "山田　花子        ", "PXB05678", "03/12 21:05", "例会の件") + room);
    const auto forum_b = ids_by_number();
    const auto mail_b = ids_by_number(title_kind::mail);
    ASSERT_EQ(forum_a.size(), 2u);
    EXPECT_EQ(forum_a, forum_b);
    EXPECT_EQ(forum_a.at(10).substr(0, 7), "<10.03.");
    EXPECT_EQ(forum_a.at(10).substr(forum_a.at(10).find('@')), "@forum.rova.invalid>");
    ASSERT_EQ(mail_a.size(), 1u);
    EXPECT_EQ(mail_b.at(3), mail_a.at(1)) << "the list number is no part of a mail's ID";
    EXPECT_NE(mail_b.at(1), mail_a.at(1));
}

TEST_F(ArchiveLoadTest, DatesFromTheHeaderTheLogInOrTheFile) {
    const Lines board = {"BBS>", "  1 * PXA01234  12/28     12 年末の集まり", "", "BBS>"};
    const Lines post = {"本文（300 行以内、終了は改行＋／Ｅ）", "こんばんは。", "/E"};
    std::string bytes;
    for (const auto& l : board + post + kLogOff + board + post) bytes += sj(l) + "\r\n";
    open_bytes(bytes, false);
    // A file time the dates can be checked against: 1996-06-01 12:00 +0900.
    const auto when = std::chrono::file_clock::from_sys(std::chrono::sys_seconds(std::chrono::seconds(833598000)));
    fs::last_write_time(dir_ + "/TEST.LOG", when);
    read_titles(kTitleLimit, kReadSilent);

    std::vector<std::pair<std::string, std::string>> got;  // (kind, date and source)
    for (const ArchiveItem& it : items()) {
        if (!it.message) continue;
        char b[64];
        std::snprintf(b, sizeof b, "%04d-%02d-%02d %s", it.date.year, it.date.month, it.date.day,
                      date_source_name(it.date_source));
        got.emplace_back(std::to_string(it.kind), b);
    }
    EXPECT_EQ(got, (std::vector<std::pair<std::string, std::string>>{
                       {"6", "1994-12-28 header+login-year"},  // before the log-in date of 95/01/02
                       {"28", "1995-01-02 login"},
                       {"6", "1995-12-28 header+file-year"},  // after the log-off: the file's year
                       {"28", "1996-06-01 file"},
                   }));
}

TEST_F(ArchiveLoadTest, ContentIsWholeLinesWithTheFiltersOff) {
    settings.ka_mode = 1;
    settings.ka_lines[0] = far_strdup(sj("1＃＃").c_str());  // "カ": drop lines beginning with ＃＃
    const std::string long_line(150, 'x');
    open_log(forum_start("03") + msg(10, "PXA01234", "s10", 0, "＃＃ hidden by the filter") +
             Lines{long_line, "end"});
    std::vector<std::string> lines;
    for (const ArchiveItem& it : items())
        if (it.kind == title_kind::forum_message) lines = it.lines;
    EXPECT_EQ(settings.ka_mode, 1);
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[2], sj("＃＃ hidden by the filter"));
    EXPECT_EQ(lines[3], long_line) << "wrapped at 80 columns on the screen, one line here";
    EXPECT_EQ(lines[4], "end");
    far_free(settings.ka_lines[0]);
    settings.ka_lines[0] = nullptr;
}

}  // namespace
}  // namespace rova
