#!/usr/bin/env python3
"""Writes a large, realistic session log for ROVA's load benchmark.

The log is a run of made-up connections to the service, one after another,
as a terminal program captures them (Shift-JIS, CR LF): the login and the
opening message, the top menu, mail lists and read mails, news, the bulletin
board, forums with meeting rooms full of messages (both header layouts,
with comments), data libraries, own posts, billing pages and the log-off.
Every member, forum and text is invented here.

The same seed and size always give the same bytes.

    genlog.py [-s SEED] [-b BYTES] -o FILE
"""

import argparse
import random
import sys

# ------------------------------------------------------------------ words

FAMILY = ["山田", "佐藤", "鈴木", "高橋", "田中", "渡辺", "伊藤", "中村", "小林", "加藤",
          "吉田", "山本", "松本", "井上", "木村", "林", "清水", "森", "池田", "橋本"]
GIVEN = ["太郎", "花子", "一郎", "直子", "健", "美穂", "誠", "由紀", "修", "恵子",
         "浩", "明美", "隆", "久美子", "聡", "真理"]

FORUMS = [
    ("FRAIL", "架空鉄道フォーラム", ["車両の話題", "路線と駅", "模型工作", "旅の記録", "初心者の部屋"]),
    ("FCAMERA", "写真と機材フォーラム", ["レンズ談義", "暗室作業", "撮影会", "機材売買"]),
    ("FGARDEN", "園芸フォーラム", ["草花", "野菜づくり", "盆栽", "ベランダ園芸", "よろず相談"]),
    ("FPCUSER", "パソコン活用フォーラム", ["通信ソフト", "ワープロ", "ゲーム", "ハードウェア",
                                        "プログラミング", "雑談"]),
    ("FMUSIC", "音楽の広場フォーラム", ["クラシック", "ジャズ", "合唱", "楽器演奏"]),
]

TOPICS = ["夜行列車", "新型車両", "ローカル線", "駅弁", "時刻表", "レンズ", "三脚", "現像液",
          "朝顔", "トマト", "肥料", "モデム", "通信速度", "ログの整理", "表計算", "合唱曲",
          "ピアノ", "オフ会", "春の例会", "旅行記", "カメラ", "夏休み", "雨の日", "新製品"]

PHRASES = [
    "先日の{t}について、もう少し詳しく教えていただけませんか。",
    "{t}の件、私も同じような経験があります。",
    "こんばんは。{t}の話題、楽しく読ませていただいています。",
    "{t}は思ったより手間がかかりました。",
    "結局のところ、{t}は好みの問題だと思います。",
    "来月の{t}には参加する予定です。",
    "{t}について調べてみましたが、資料が少なくて困っています。",
    "どなたか{t}に詳しい方はいらっしゃいませんか。",
    "{t}の写真をライブラリに登録しておきました。",
    "それでは、また{t}の報告をします。",
    "ｶﾀｶﾅ混じりの古いログも、{t}と一緒に整理しています。",
    "ところで、{t}の値段はどのくらいでしょうか。",
    "昨日は{t}のことで一日中考えていました。",
    "{t}なら、駅前の店で見かけましたよ。",
    "なるほど、{t}にはそういう使い方もあるのですね。",
    "1200bps から 9600bps に替えたら、{t}も快適になりました。",
]

SIGNS = ["では、また。", "以上です。", "よろしくお願いします。", "失礼しました。", "ではでは。"]

NEWS_TITLES = ["春の交通安全運動が始まる", "新しい通信サービスの案内", "各地で桜が開花",
               "円相場の動き", "プロ野球開幕", "週末の天気の見通し", "新製品の発表会",
               "高速道路の渋滞予測", "図書館の開館時間変更", "年末年始の営業案内"]
BOARD_TITLES = ["中古ワープロ譲ります", "合唱団員募集", "オフ会のお知らせ", "尋ね人",
                "模型の部品を探しています", "パソコン教室の案内", "写真展のお知らせ"]
LIB_FILES = ["SL001.JPG", "EF65.LZH", "ROSE.GIF", "TOOL01.LZH", "MIDI02.LZH", "NOTE.TXT",
             "TIMETBL.LZH", "GARDEN.TXT", "SCORE03.LZH", "PHOTO12.JPG"]


def enc(text):
    return text.encode("cp932")


def pad(text, n):
    """text padded with blanks to n bytes (cut to n when longer)."""
    b = enc(text)
    if len(b) >= n:
        # cut without splitting a double-byte character
        out, i = b"", 0
        while i < len(b):
            step = 2 if (0x81 <= b[i] <= 0x9F or 0xE0 <= b[i] <= 0xFC) else 1
            if i + step > n:
                break
            out += b[i:i + step]
            i += step
        return out.decode("cp932") + " " * (n - len(out))
    return text + " " * (n - len(b))


class Log:
    def __init__(self, rnd):
        self.r = rnd
        self.parts = []
        self.size = 0

    def line(self, text=""):
        b = enc(text) + b"\r\n"
        self.parts.append(b)
        self.size += len(b)

    def member(self):
        r = self.r
        return "%s%05d" % ("".join(r.choice("ABCDEFGHJKLMNPQRSTUVWXYZ") for _ in range(3)),
                           r.randrange(100000))

    def name(self):
        return self.r.choice(FAMILY) + "　" + self.r.choice(GIVEN)

    def sentence(self):
        return self.r.choice(PHRASES).format(t=self.r.choice(TOPICS))


class Clock:
    """Dates and times of the connections, always moving on."""

    def __init__(self, rnd):
        self.r = rnd
        self.y, self.m, self.d, self.min = 95, 1, 1, 20 * 60

    def step(self, minutes):
        self.min += minutes
        while self.min >= 24 * 60:
            self.min -= 24 * 60
            self.d += 1
            if self.d > 28:
                self.d = 1
                self.m += 1
                if self.m > 12:
                    self.m = 1
                    self.y += 1

    def ymd(self):
        return "%02d/%02d/%02d" % (self.y, self.m, self.d)

    def md(self):
        return "%02d/%02d" % (self.m, self.d)

    def hm(self):
        return "%02d:%02d" % (self.min // 60, self.min % 60)


# ------------------------------------------------------------- the pages

def opening(log, clk, me):
    log.line("ATDT 03-1234-5678")
    log.line("CONNECT 9600")
    log.line()
    log.line(" Enter User ID   >" + me)
    log.line(" Password        >")
    log.line()
    log.line("Welcome to NIFTY-Serve")
    log.line("前回LOG OUT  %s %s" % (clk.ymd(), clk.hm()))
    log.line()
    for _ in range(log.r.randrange(2, 5)):
        log.line("  " + log.sentence())
    log.line()


def top_menu(log, clk):
    log.line("NIFTY-Serve     TOP                              %s %s" % (clk.ymd(), clk.hm()))
    log.line(" 1 ニュース・天気        2 電子メール        3 掲示板")
    log.line(" 4 フォーラム            5 ショッピング      6 課金情報")
    log.line()


MAIL_SENDERS = [("Hanako Sato", "hsato@example.ac.jp"), ("Ichiro Kato", "kato@example.co.jp"),
                ("Mari Ito", "mito@example.or.jp")]


def mail_line(clk, n, layout, who, name):
    """One line of a mail list in one of the service's three layouts."""
    if layout == "short":
        return "%2d  %s%s  %s %s" % (n, pad(name, 18), who, clk.md(), clk.hm())
    if layout == "long":
        return "%2d  %s%s%s%s %s" % (n, pad(name, 18), pad(who, 8), " " * 10, clk.ymd(), clk.hm())
    return "%2d    %s%s%s19%s %s" % (n, pad(name, 18), pad(who, 8), " " * 26, clk.ymd(), clk.hm())


def subject_line(layout, subj):
    return (" " * (12 if layout == "widest" else 10)) + "題名：" + subj


def mail_list(log, clk, count):
    r = log.r
    layout = r.choice(["short", "short", "long", "long", "widest"])
    log.line("＞MAIL")
    log.line("MAIL>")
    log.line("電子メール（1:読む 2:書く 3:一覧 4:削除 E:終了）")
    log.line("MAIL>3")
    log.line("番号  送信者                    日付   時刻")
    mails = []
    for n in range(1, count + 1):
        gate = layout != "short" and r.random() < 0.2
        who = "INETGATE" if gate else log.member()
        name = "INET GATE" if gate else log.name()
        subj = r.choice(TOPICS) + "の件"
        mails.append((n, who, name, subj, layout))
        log.line(mail_line(clk, n, layout, who, name))
        log.line(subject_line(layout, subj))
        clk.step(r.randrange(1, 30))
    return mails


def read_mails(log, clk, mails):
    r = log.r
    for n, who, name, subj, layout in mails:
        log.line("MAIL>1 %d" % n)
        log.line("---/ %s /-----/----------------------------------------" % pad(who, 8))
        log.line(mail_line(clk, n, layout, who, name))
        log.line(subject_line(layout, subj))
        log.line()
        if who == "INETGATE":
            sender, addr = r.choice(MAIL_SENDERS)
            log.line("Date: Sun, %d Mar 1995 21:05:00 +0900" % clk.d)
            log.line("From: %s <%s>" % (sender, addr) if r.random() < 0.5 else "From: %s (%s)" % (addr, sender))
            log.line()
        for _ in range(r.randrange(4, 14)):
            log.line(log.sentence())
        log.line(r.choice(SIGNS))
        log.line()


def news(log, clk):
    r = log.r
    log.line("＞NEWS")
    log.line("NEWS>")
    log.line("番号  日付      見出し")
    for n in range(1, r.randrange(5, 12)):
        log.line("%4d  %s %s" % (n, clk.ymd(), r.choice(NEWS_TITLES)))
        log.line()
    log.line("NEWS>1")
    for _ in range(r.randrange(5, 12)):
        log.line("　" + log.sentence())
    log.line()


def board(log, clk):
    r = log.r
    log.line("＞BBS")
    log.line("BBS>")
    log.line("番号  登録者    日付   件数  題名")
    for n in range(1, r.randrange(4, 9)):
        log.line("%3d * %s  %s %6d %s" % (n, log.member(), clk.md(), r.randrange(1, 400),
                                          r.choice(BOARD_TITLES)))
        log.line()


def message_header(log, clk, num, total, wide, who, subject):
    if wide:
        return "%05d/%05d %s  %s %s %s  %s" % (num, total, who, pad(log.name(), 12), clk.ymd(),
                                              clk.hm(), subject)
    return "%03d/%03d   %s  %s %s %s  %s" % (num % 1000, total % 1000, who, pad(log.name(), 12),
                                              clk.ymd(), clk.hm(), subject)


def message_paren(room, ref, comments):
    p = "(%02d)" % room
    p += " " * (23 - len(p))
    p += ("%-5d" % ref) if ref else "     "
    p += " " * (50 - len(p))
    p += "%d" % comments if comments else ""
    return p


def forum(log, clk, fid, title, rooms):
    r = log.r
    log.line("＞GO " + fid)
    log.line("＜　%s　＞  %s" % (title, fid))
    log.line("1:お知らせ  2:会議室  3:データライブラリ  4:掲示板  E:終了")
    log.line()
    for _ in range(r.randrange(2, 5)):
        log.line("　" + log.sentence())
    log.line()
    for _ in range(r.randrange(2, 4)):
        room = r.randrange(1, len(rooms) + 1)
        log.line("FORUM>MES %d" % room)
        log.line("－会議室%02d  %s" % (room, rooms[room - 1]))
        wide = r.random() < 0.5
        start = r.randrange(100, 900) if not wide else r.randrange(1000, 60000)
        count = r.randrange(8, 30)
        total = start + count + r.randrange(0, 50)
        num = start
        for k in range(count):
            if r.random() < 0.1:
                num += r.randrange(2, 5)  # a gap: deleted or skipped messages
            who = log.member()
            ref = num - r.randrange(1, 6) if k and r.random() < 0.6 else 0
            subject = ("Re:" if ref else "") + r.choice(TOPICS)
            log.line(message_header(log, clk, num, total, wide, who, subject))
            log.line(message_paren(room, ref, r.randrange(0, 4)))
            if ref:
                log.line("> " + log.sentence())
                log.line("> " + log.sentence())
                log.line()
            for _ in range(r.randrange(20, 90)):
                log.line(log.sentence())
            log.line(r.choice(SIGNS))
            log.line("                                       %s" % pad(log.name(), 14))
            log.line()
            num += 1
            clk.step(1)
        log.line("MES(%02d)>" % room)
        if r.random() < 0.3:
            own_room_post(log, clk, room)
    if r.random() < 0.5:
        library(log, clk, fid)


def own_room_post(log, clk, room):
    r = log.r
    log.line("MES(%02d)>WRITE" % room)
    log.line("題名 ：" + r.choice(TOPICS) + "について")
    log.line("本文（300 行以内、終了は改行＋／Ｅ）")
    for _ in range(r.randrange(3, 10)):
        log.line(log.sentence())
    log.line("/E")
    log.line("発言を登録しました。")


def library(log, clk, fid):
    r = log.r
    lib = r.randrange(1, 6)
    log.line("FORUM>LIB %d" % lib)
    log.line("- %s  LIB(%02d):登録データ" % (fid, lib))
    for n in range(1, r.randrange(5, 15)):
        size = r.randrange(500, 900000)
        log.line("%4d  %s  %7dByte  %s  %s" % (n, clk.ymd(), size, log.member(), r.choice(LIB_FILES)))
    log.line()


def send_mail(log, clk):
    r = log.r
    to = log.member()
    subject = "題名：" + r.choice(TOPICS) + "のお礼"
    log.line("MAIL>2")
    log.line("本文（300 行以内、終了は改行＋／Ｅ）")
    log.line("TO:" + to)
    log.line(subject)
    for _ in range(r.randrange(3, 8)):
        log.line(log.sentence())
    log.line("/E")
    # The confirmation: month at byte 47, day at 53, the time at 65.
    log.line("---/ Sent /%s/ %02d月　%02d日（日）　%s:%02d" % ("-" * 34, clk.m, clk.d, clk.hm(), r.randrange(60)))
    log.line()
    log.line("TO:%s   %s" % (to, log.name()))
    log.line(subject)


def billing(log, clk, me):
    r = log.r
    log.line("＞BILL")
    log.line("BILL>")
    log.line("課金情報 (1:月別 2:日別 E:終了)")
    log.line("BILL>1")
    log.line(me + "の御利用状況は次のとおりです。")
    log.line("年/月   回数  時間 (分)     基本料金     加算料金")
    for k in range(3):
        m = (clk.m - k - 1) % 12 + 1
        log.line("%02d/%02d   %4d  %8d     %8d     %8d" % (clk.y, m, r.randrange(5, 60),
                                                        r.randrange(60, 3000), 1000, r.randrange(0, 9000)))
    log.line()
    log.line("BILL>2")
    log.line("月日    回数  時間 (分)     接続基本料金        加算料金       合計")
    for d in range(1, clk.d + 1):
        row = "%02d/%02d %6d %8d" % (clk.m, d, r.randrange(1, 6), r.randrange(1, 200))
        row = row + " " * (70 - len(row)) + "%8d" % r.randrange(0, 3000)
        log.line(row)
    log.line()


def log_off(log, clk):
    log.line("＞OFF")
    start = clk.hm()
    clk.step(log.r.randrange(5, 90))
    log.line("        LOG IN  %s %s     LOG OUT  %s %s" % (clk.ymd(), start, clk.ymd(), clk.hm()))
    log.line("  接続時間は %d 分でした。" % log.r.randrange(5, 90))
    log.line()
    log.line("NO CARRIER")
    log.line()


def connection(log, clk, me):
    r = log.r
    opening(log, clk, me)
    top_menu(log, clk)
    if r.random() < 0.7:
        mails = mail_list(log, clk, r.randrange(1, 8))
        read_mails(log, clk, mails)
        if r.random() < 0.4:
            send_mail(log, clk)
        log.line("MAIL>E")
    if r.random() < 0.4:
        news(log, clk)
    if r.random() < 0.3:
        board(log, clk)
    for _ in range(r.randrange(1, 4)):
        fid, title, rooms = r.choice(FORUMS)
        forum(log, clk, fid, title, rooms)
        log.line("FORUM>E")
    if r.random() < 0.2:
        billing(log, clk, me)
    log_off(log, clk)
    clk.step(r.randrange(60, 60 * 30))


def main(argv):
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("-s", "--seed", type=int, default=1995)
    ap.add_argument("-b", "--bytes", type=int, default=20_000_000,
                    help="stop after the connection that reaches this size (default 20 MB)")
    ap.add_argument("-o", "--output", required=True)
    a = ap.parse_args(argv)
    rnd = random.Random(a.seed)
    log = Log(rnd)
    clk = Clock(rnd)
    me = log.member()
    connections = 0
    while log.size < a.bytes:
        connection(log, clk, me)
        connections += 1
    with open(a.output, "wb") as f:
        f.writelines(log.parts)
    print("%s: %d bytes, %d connections" % (a.output, log.size, connections),
          file=sys.stderr)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
