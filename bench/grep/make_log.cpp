// Writes a deterministic log that looks like captured forum sessions:
// message headers, Japanese and ASCII body lines, half-width katakana,
// prompts and list lines, CR LF line ends. Output is UTF-8 on stdout; the
// benchmark script turns it into Shift-JIS with iconv.
//
// Usage: make_log MEGABYTES > log.utf8
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

uint64_t g_state = 0x2545F4914F6CDD1Dull;

uint32_t next() {
    g_state ^= g_state << 13;
    g_state ^= g_state >> 7;
    g_state ^= g_state << 17;
    return static_cast<uint32_t>(g_state >> 16);
}

template <std::size_t N>
const char* pick(const char* const (&items)[N]) {
    return items[next() % N];
}

const char* const kNames[] = {"山田　太郎", "ｽｽﾞｷ ﾊﾅｺ", "佐藤　一郎", "TANAKA", "鈴木　花子", "ﾀｶﾊｼ", "中村　健"};
const char* const kSubjects[] = {
    "RE:ソフトの件", "モデムの設定について", "ｿﾌﾄ ﾊﾞｰｼﾞｮﾝｱｯﾌﾟ", "オフ会のお知らせ", "RE:RE:通信速度",
    "初めまして", "ﾊﾟｿｺﾝ通信 入門", "質問です", "FM-R のフロッピー", "ダウンロードできません",
};
const char* const kJapanese[] = {
    "こんにちは、はじめて書き込みます。",
    "昨日の件ですが、もう少し調べてみます。",
    "ダウンロードしたファイルが解凍できませんでした。",
    "通信速度を上げたら文字化けが減りました。",
    "ご意見ありがとうございました。",
    "ところで、次のオフ会はいつ頃になりそうでしょうか。",
    "マニュアルの３２ページに書いてあります。",
    "ﾃﾞｰﾀﾗｲﾌﾞﾗﾘに登録しておきました。",
    "よろしくお願いします。",
    "では、また。",
    "このソフトは本当に便利ですね。",
    "そふとの使い方がよくわかりません。",
};
const char* const kAscii[] = {
    "AT&F&C1&D2 is what I use.",
    "Try 9600bps with MNP5 enabled.",
    "The modem hangs up after CONNECT.",
    "See MES 12 and LIB 3 for details.",
    "Version 1.80 fixed the problem.",
    "Settings: 8N1, XON/XOFF, no echo.",
    "My MODEM is a 2400 bps model.",
};
const char* const kPrompts[] = {
    "次の処理 (1-5, E, CR)：",
    "番号を入力してください：",
    "next>",
    "ｺﾏﾝﾄﾞ ? ",
};

}  // namespace

int main(int argc, char** argv) {
    long megabytes = argc > 1 ? std::atol(argv[1]) : 20;
    // UTF-8 is about 1.3 times the Shift-JIS size of this text.
    long long target = megabytes * 1024LL * 1024LL * 13 / 10;
    long long written = 0;
    std::string out;
    int msg = 1;
    while (written < target) {
        out.clear();
        char head[256];
        std::snprintf(head, sizeof head, "%05d/%05d GCA%05u  %-12s %-24s (%2u)  95/%02u/%02u %02u:%02u\r\n",
                      msg, msg + 300, next() % 100000, pick(kNames), pick(kSubjects), next() % 40 + 1,
                      next() % 12 + 1, next() % 28 + 1, next() % 24, next() % 60);
        out += head;
        int body = 3 + next() % 12;
        for (int i = 0; i < body; ++i) {
            unsigned r = next() % 10;
            if (r < 6) {
                out += pick(kJapanese);
                if (next() % 3 == 0) out += pick(kJapanese);
            } else if (r < 9) {
                out += pick(kAscii);
            } else {
                out += "";
            }
            out += "\r\n";
        }
        if (next() % 8 == 0) {
            out += pick(kPrompts);
            out += "\r\n";
        }
        std::fwrite(out.data(), 1, out.size(), stdout);
        written += static_cast<long long>(out.size());
        ++msg;
    }
    return 0;
}
