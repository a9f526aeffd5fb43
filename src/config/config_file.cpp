// The configuration file reader: the search, the version line, one table of
// keyword rows and the block readers.
//
// Every comparison is on Shift-JIS bytes: the keyword column holds the exact
// keywords of the file format, written in UTF-8 and kept in Shift-JIS
// ("..."_sj); the two texts in each row are the comments of the default
// configuration that default_config.cpp writes. Rows are searched
// in order and the first keyword that is a prefix of the line wins, so the
// order of the rows is part of the format. The file is read whole and, when
// it was saved in UTF-8, turned into Shift-JIS first (file_encoding.h).
#include "config/config_file.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "config/file_encoding.h"
#include "config/key_assign.h"
#include "config/keyword_table.h"
#include "config/run_options.h"
#include "config/script_file.h"
#include "config/settings.h"
#include "platform/env.h"
#include "platform/files.h"
#include "platform/heap.h"
#include "platform/hooks.h"
#include "platform/sjis_text.h"
#include "platform/text.h"

namespace rova {

// Finds, decodes and applies the configuration. load_config opens the file, checks the version
// line and hands each setting line to find_keyword and apply_row, which store into the global
// settings. That loop and the block readers share one ConfigLines cursor, so a block keyword
// consumes the lines below it and the loop goes on where the reader stopped. The same keyword rows
// carry the defaults; load_config does not apply them itself, so keyword_defaults_apply has to run
// before it, or it would overwrite what the file set.
char config_path[kConfigPathCap + 1];


namespace {

// The one drive of this platform (0 = A:); a "ログ" value without a drive
// keeps the start drive, which is always C:.
constexpr int16_t kStartDrive = 2;

// A function instead of a fixed text because the directory depends on the environment;
// keyword_defaults_apply calls it through the row's DefaultPlace.
std::string default_unread_file() { return env_data_dir() + "/ROVA.DAT"; }

// The first member computes the value when the defaults are applied; the two texts describe in
// words where it comes from.
constexpr DefaultPlace kEditorPlace{env_editor, "$VISUAL、なければ $EDITOR、なければ vi",
                                   "$VISUAL, else $EDITOR, else vi"};
constexpr DefaultPlace kUnreadPlace{default_unread_file,
                                   "$XDG_DATA_HOME/rova/ROVA.DAT (なければ ~/.local/share/rova/ROVA.DAT)",
                                   "$XDG_DATA_HOME/rova/ROVA.DAT (else ~/.local/share/rova/ROVA.DAT)"};

// These macros fill the middle members of a KeywordRow in declaration order, between the keyword
// and the two comment texts. A member added to or moved in KeywordRow has to be matched in all of
// them.
#define NUMBER(m, d) Kind::number, &settings.m, nullptr, nullptr, 0, d, nullptr, nullptr, 0
// Stored in the same int16_t fields as NUMBER but read by flag_value, so one digit counts: "12"
// gives 1. A setting that needs values above 9 has to be a NUMBER row.
#define FLAG(m, d) Kind::flag, &settings.m, nullptr, nullptr, 0, d, nullptr, nullptr, 0
#define FLAG_BYTE(m, d) Kind::flag_byte, nullptr, &settings.m, nullptr, 0, d, nullptr, nullptr, 0
// The capacity is the array size less one, which leaves room for the closing zero. The member has
// to be a real array, since sizeof of a pointer would give the wrong limit. Exactly one of dt and
// dp is set.
#define TEXT(m, dt, dp) \
    Kind::text, nullptr, nullptr, settings.m, sizeof settings.m - 1, 0, dt, dp, 0
// A block that also has a value of its own: the digit on the keyword line goes into the member,
// and the lines below it form the list.
#define KA_BLOCK(m, d) Kind::ka_block, &settings.m, nullptr, nullptr, 0, d, nullptr, nullptr, 0
// No field pointer and no default: the reader named by the kind knows its target. The argument
// tells apart the lists that share a reader, such as the template lists.
#define BLOCK(k, a) Kind::k, nullptr, nullptr, nullptr, 0, 0, nullptr, nullptr, a

// The keyword table, in search order.
constinit const KeywordRow kKeywordTable[] = {
    {"エ"_sj, TEXT(editor_command, nullptr, &kEditorPlace),
     "発言ファイルを編集するエディタ",
     "editor started for post files"},
    {"行"_sj, NUMBER(start_line_mode, 0),
     "起動時の行モード 0:そのまま 1,2:切り替え",
     "line mode at start: 0 keep, 1 and 2 the two modes"},
    {"タイプ"_sj, NUMBER(type_delay, 20),
     "TYPE 表示の1バイトごとの待ち",
     "delay per byte of the TYPE display"},
    {"切り出し"_sj, TEXT(cut_default_file, "", nullptr),
     "切り出し・コピーの既定ファイル",
     "default file for cut-out and copy"},
    {"発言先"_sj, TEXT(post_file, "", nullptr),
     "発言ファイルの既定名",
     "default file for posts"},
    {"キ"_sj, BLOCK(key_block, 0),
     "キー割り当て (docs/settings.md §5)",
     "key assignment (docs/settings.md §5)"},
    {"色"_sj, BLOCK(color_block, 0),
     "表示色 (docs/settings.md §4)",
     "display colours (docs/settings.md §4)"},
    {"大"_sj, BLOCK(major_block, 0),
     "大分類の名前",
     "major classification names"},
    {"ヘッダ文"_sj, BLOCK(template_block, kHeader0),
     "発言テンプレート 組0 ヘッダ",
     "post templates set 0: headers"},
    {"フッタ文"_sj, BLOCK(template_block, kFooter0),
     "組0 フッタ",
     "set 0: footers"},
    {"メッセージ文"_sj, BLOCK(template_block, kMessage0),
     "組0 メッセージ",
     "set 0: messages"},
    {"ヘッダ２"_sj, BLOCK(template_block, kHeader1),
     "組1 ヘッダ",
     "set 1: headers"},
    {"フッタ２"_sj, BLOCK(template_block, kFooter1),
     "組1 フッタ",
     "set 1: footers"},
    {"メッセージ２"_sj, BLOCK(template_block, kMessage1),
     "組1 メッセージ",
     "set 1: messages"},
    {"確認"_sj, FLAG(confirm_quit, 1),
     "終了時に「終了してもいいですか」と聞く",
     "ask before quitting"},
    {"コ"_sj, BLOCK(copy_block, 0),
     "コピー後のコマンド、コピーのヘッダ・フッタ",
     "command after a copy, copy header and footer"},
    {"利"_sj, BLOCK(user_block, 0),
     "利用者コマンド 1〜9, A〜F",
     "user commands 1-9, A-F"},
    {"ﾀｲﾄﾙ出"_sj, TEXT(title_list_default_file, "", nullptr),
     "タイトル一覧出力の既定ファイル",
     "default file for title-list output"},
    {"Ｙ"_sj, FLAG(yes_no_default, 1),
     "Y/N の質問でリターンキーの答え",
     "answer of Return in Y/N questions"},
    {"強"_sj, FLAG(rewrite_without_asking, 0),
     "聞かずにログファイルを書き換える",
     "rewrite the log file without asking"},
    {"修"_sj, FLAG(rewrite_in_place, 0),
     "バックアップを残さずに書き換える",
     "rewrite without keeping a backup"},
    {"戻"_sj, FLAG(return_flag, 0),
     "内容表示から戻ったときの一覧の位置",
     "list position after the content view"},
    {"ジ"_sj, FLAG(jump_mode_start, 0),
     "JUMP@ モードの初期値",
     "initial JUMP@ mode"},
    {"マ"_sj, FLAG(mark_mode, 1),
     "0:マークなし 1:行末 2:行末とタブ",
     "0 no marks, 1 line ends, 2 line ends and tabs"},
    {"時"_sj, FLAG(clock_mode, 2),
     "時計の表示",
     "clock display"},
    {"カ"_sj, KA_BLOCK(ka_mode, 0),
     "内容の行フィルタ (値がモード)",
     "content line filters (the value is the mode)"},
    {"バ"_sj, TEXT(backup_dir, "", nullptr),
     "ログファイルのバックアップ先",
     "backup directory for kept log files"},
    {"印刷ﾌﾟﾛ"_sj, TEXT(print_command, "lpr", nullptr),
     "印刷プログラム",
     "print program"},
    {"起"_sj, FLAG(start_mode, 0),
     "起動モード: 奇数で起動時にファイルを聞く、4〜7 コメントツリー、8 全ファイルを一つの一覧に",
     "start mode: odd asks for the file, 4-7 comment tree, 8 all files in one list"},
    {"待"_sj, FLAG(reread_wait, 3),
     "裏読みまでのキー待ち秒数",
     "seconds without a key before background reading"},
    {"自動表"_sj, NUMBER(auto_display_interval, 5),
     "自動表示の間隔",
     "auto display interval"},
    {"読"_sj, NUMBER(reread_count, 20),
     "裏読み1回のタイトル数",
     "titles per background step"},
    {"Ｖ"_sj, FLAG(machine_type, 0),
     "機種の違い 0〜3",
     "machine variant 0-3"},
    {"ソートﾓ"_sj, FLAG(dir_sort_mode, 0),
     "ディレクトリ一覧の順",
     "order of directory listings"},
    {"ソート２"_sj, FLAG(file_list_sort_mode, 0),
     "ファイルリストの順",
     "order of the run's file list"},
    {"頁"_sj, FLAG_BYTE(page_scroll_mode, 0),
     "1:半頁スクロール",
     "1 half-page scrolling"},
    {"ツ"_sj, BLOCK(tree_value, 0),
     "コメントツリーの罫線",
     "comment tree drawing characters"},
    {"Ｔ"_sj, FLAG(tab_width, 8),
     "タブ幅",
     "tab width"},
    {"先"_sj, FLAG(head_flag, 0),
     "先頭・最後で内容表示を出ずに知らせる",
     "notices at the first and last title"},
    {"タイト"_sj, TEXT(title_list_header, "", nullptr),
     "タイトル一覧出力の先頭テンプレート",
     "template at the start of a title-list output"},
    {"記"_sj, TEXT(unread_file, nullptr, &kUnreadPlace),
     "既読記録ファイル、またはタイトルキャッシュのディレクトリ",
     "unread memory file, or the directory of the title caches"},
    {"未"_sj, FLAG_BYTE(read_tracking_mode, 0),
     "既読の管理 0:なし 1,2:既読記録ファイル (先頭から読んだ数) "
     "3〜5:タイトルキャッシュ (タイトルごと。3 は最初の未読から始める)",
     "read state: 0 off; 1, 2 unread memory file (count read from the start); "
     "3-5 title caches (per title; 3 starts at the first unread)"},
    {"ﾀｲﾄﾙ表"_sj, FLAG_BYTE(title_display_mode, 0),
     "会議室タイトル行の形",
     "layout of forum title lines"},
    {"ｾﾊﾟ"_sj, FLAG_BYTE(separator_flag, 0),
     "0以外: 番号の抜けに区切りを入れない",
     "non-zero: no separators for number gaps"},
    {"印刷ｾﾊﾟ"_sj, TEXT(print_separator, "^J", nullptr),
     "印刷する各タイトルの後のテンプレート",
     "template after every printed title"},
    {"ｻﾌ"_sj, BLOCK(suffix_block, 0),
     "保存ログとタイトルキャッシュの拡張子",
     "suffixes of kept logs and title caches"},
    {"PF", FLAG(pf_bank_cycling, 0),
     "修飾キーでラベル面を巡回",
     "modifier keys cycle the label bank"},
    {"ﾛｸﾞ"_sj, FLAG(dlm_flag, 0),
     "0: SET DLM ON に従う",
     "0: follow the service command SET DLM ON"},
    {"ESC", BLOCK(esc_block, 0),
     "端末の開始・終了文字列",
     "console start and end strings"},
    {"EMS", NUMBER(use_ems, 0),
     "0:使わない 999:上限なし その他:ページ数上限",
     "0 off, 999 no page limit, else the page limit"},
    {"ﾌｫｰﾗﾑ"_sj, BLOCK(forum_block, 0),
     "フォーラムの行 (最大10)",
     "forum lines (up to 10)"},
    {"簡"_sj, FLAG_BYTE(short_cache_records, 0),
     "タイトルキャッシュはフラグだけ",
     "title cache records hold only flags"},
    {"詳"_sj, BLOCK(detail_block, 0),
     "詳細分類の名前",
     "detailed classification names"},
    {"ﾌｧｲﾙ"_sj, BLOCK(name_block, kClassFileTable),
     "ID からファイル名への表",
     "ID to file name table"},
    {"ﾒﾓﾘ"_sj, FLAG(compact_titles, 0),
     "0以外: 小さいタイトル記録",
     "non-zero: compact title records"},
    {"発言ﾌ"_sj, BLOCK(template_block, kFile0),
     "組0 発言ファイル名",
     "set 0: post file names"},
    {"発言２ﾌ"_sj, BLOCK(template_block, kFile1),
     "組1 発言ファイル名",
     "set 1: post file names"},
    {"自動削"_sj, FLAG(auto_delete_flags, 1),
     "繰り返す会議室のまとめと並べ替え (ビット)",
     "bit flags for grouping rooms and sorting"},
    {"ログ"_sj, BLOCK(log_dir_value, 0),
     "分類ファイルを書くディレクトリ",
     "directory of the category files"},
    {"ﾊﾞｯﾁ"_sj, FLAG(batch_action, 0),
     "バッチ分類後のログ 0:残す 1:消す 2:保存",
     "log after a batch organization: 0 keep, 1 delete, 2 back up"},
    {"HPﾊﾟｽ"_sj, BLOCK(name_block, kHpPathTable),
     "HP 部屋名で引く値",
     "values by HP room name"},
    {"新発言ﾒ"_sj, BLOCK(template_block, kModeName1),
     "組1 発言モードの名前",
     "set 1: post-mode names"},
    {"新発言ﾌ"_sj, BLOCK(template_block, kFile1),
     "発言２ﾌ と同じ",
     "same as 発言２ﾌ"},
    {"新発言ヘ"_sj, BLOCK(template_block, kHeader1),
     "ヘッダ２ と同じ",
     "same as ヘッダ２"},
    {"新発言フ"_sj, BLOCK(template_block, kFooter1),
     "フッタ２ と同じ",
     "same as フッタ２"},
    {"新発言メ"_sj, BLOCK(template_block, kMessage1),
     "メッセージ２ と同じ",
     "same as メッセージ２"},
    {"ﾀｲﾄﾙ分"_sj, NUMBER(title_split, 0),
     "サービスのタイトル一覧頁をタイトルにする",
     "title-list pages become titles"},
    {"既読"_sj, NUMBER(read_mark_flag, 0),
     "既読操作を現在のタイトルだけに、質問なしで",
     "read-state commands act on the current title only"},
    {"ハンドル"_sj, TEXT(handle_name, "", nullptr),
     "敬称、`:` の後に敬称を付けない名前の語尾 (`,` 区切り)",
     "honorific, then after `:` the name endings that get none"},
    {"PAD", BLOCK(pad_value, 0),
     "スケルトンファイルまたはディレクトリ",
     "skeleton file or directory"},
    {"一覧"_sj, FLAG_BYTE(list_hide_system, 0),
     "ディレクトリ一覧で隠しファイルを出さない",
     "hide hidden files in directory listings"},
    {"発言ﾓ"_sj, FLAG_BYTE(post_per_title, 0),
     "選択タイトルごとにエディタを起動",
     "one editor run per selected title"},
    {"PATIOﾊﾟｽ"_sj, BLOCK(name_block, kPatioPathTable),
     "パティオ部屋名で引く値",
     "values by patio room name"},
    {"INETﾓｰﾄﾞ"_sj, FLAG_BYTE(inet_mode, 0),
     "ビット0: `@` 付きアドレスはそのまま、ビット1: `.` 付きの名前はそのまま",
     "bit 0 keeps addresses with `@`, bit 1 names with `.`"},
    {"INET-To", BLOCK(inet_block, 0),
     "返信先を探すヘッダ名 1〜9",
     "header names searched for the reply address, 1-9"},
    {"文字コード"_sj, TEXT(log_encoding, "auto", nullptr),
     "ログの文字コード auto:判定する sjis utf-8 euc-jp (--log-encoding と ROVA_LOG_ENCODING が優先)",
     "encoding of the logs: auto detects; sjis, utf-8, euc-jp (--log-encoding and ROVA_LOG_ENCODING win)"},
    {"出力文字コード"_sj, TEXT(output_encoding, "log", nullptr),
     "コピー・切り出し・タイトル出力・印刷・発言ファイルの文字コード log:ログと同じ (改行も) "
     "sjis:CR LF utf-8,euc-jp:LF (--output-encoding が優先)",
     "encoding of copies, cut-outs, title output, print and post files: log as the log (and its line ends); "
     "sjis with CR LF; utf-8, euc-jp with LF (--output-encoding wins)"},
};

#undef NUMBER
#undef FLAG
#undef FLAG_BYTE
#undef TEXT
#undef KA_BLOCK
#undef BLOCK

// Plain ASCII ranges, so the lead byte of a double-byte character fails both tests whether char is
// signed or not.
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// The text after the first '=', or an empty text.
const char* value_of(const char* line) {
    // A byte search is enough: '=' is 3Dh, and the second byte of a Shift-JIS character is 40h or
    // above, so the match cannot fall inside a character.
    const char* eq = std::strchr(line, '=');
    // The result points into the caller's line and is good only until that buffer is read into
    // again. Without '=' the number readers get 0, and most block readers leave their field as it
    // is.
    return eq ? eq + 1 : "";
}

// Up to three decimal digits at the start; 0 when there is none.
int16_t number_value(const char* v) {
    // Reading stops at the first other character or after three digits: "12ab" gives 12 and "1234"
    // gives 123. The largest result, 999, fits int16_t.
    int n = 0;
    for (int i = 0; i < 3 && is_digit(v[i]); ++i) n = n * 10 + (v[i] - '0');
    return static_cast<int16_t>(n);
}

int16_t flag_value(const char* v) { return is_digit(v[0]) ? static_cast<int16_t>(v[0] - '0') : 0; }

// text(n): the value cut to n bytes (never inside a double-byte character),
// then environment references expanded within the same n bytes.
void set_text(char* field, std::size_t n, const char* v) {
    // Clears n + 1 bytes, so callers pass the size of the field less one. Clearing first leaves no
    // rest of a longer earlier value behind the new one.
    std::memset(field, 0, n + 1);
    sjis_copy_cut(field, v, n);
    con_expand_env(field, n + 1);
}

// Lines of the file's text (as Shift-JIS, without CR). A line longer than
// the buffer goes on as the next line, as the file format has always had it.
class ConfigLines {
public:
    // Keeps a view, not a copy: the text has to outlive the reader. load_config holds the decoded
    // file in a local for that reason.
    explicit ConfigLines(std::string_view text) : text_(text) {}
    bool raw(char* buf, std::size_t cap) {
        // A buffer needs room for one byte and the closing zero; with less, a call could not
        // advance and a caller's loop would not end.
        if (pos_ >= text_.size() || cap < 2) return false;
        std::size_t n = 0;
        // With an 81-byte buffer a line of 200 bytes comes back as pieces of 80, 80 and 40 bytes.
        // The LF is kept in the buffer and counts as one of the bytes.
        while (n + 1 < cap && pos_ < text_.size()) {
            const char c = text_[pos_++];
            buf[n++] = c;
            if (c == '\n') break;
        }
        buf[n] = 0;
        return true;
    }
    // The next data line of a block, cleaned; comment lines are skipped
    // unless the block takes them as data. false at the end of the file.
    bool data(char* buf, std::size_t cap, bool skip_comments = true) {
        for (;;) {
            if (!raw(buf, cap)) return false;
            // Tested on the raw bytes, before cleaning, so a comment is a line with ';' in its
            // very first column.
            if (skip_comments && buf[0] == ';') continue;
            con_clean_line(buf);
            return true;
        }
    }

private:
    std::string_view text_;
    std::size_t pos_ = 0;
};

void read_key_block(ConfigLines& in) {
    // Runs before any line is read, so it takes effect even when the block turns out to be empty.
    key_block_begin();
    char buf[81];
    for (int i = 0; i < kKeyPositions; ++i) {
        // The line that ends a block is already consumed and is not given back to load_config's
        // loop. A block that has its full number of lines stops without reading a further one. The
        // other block readers work the same way.
        if (!in.data(buf, sizeof buf) || !is_digit(buf[0])) return;
        // The position comes from the order of the lines; the number in front of '=' only shows
        // that the line belongs to the block.
        key_block_line(i, value_of(buf));
    }
}

void read_color_block(ConfigLines& in) {
    char buf[81];
    for (int i = 0; i < kColorCount; ++i) {
        if (!in.data(buf, sizeof buf) || !is_digit(buf[0])) return;
        const char* v = value_of(buf);
        // A line without a numeric value still uses up its position and leaves that colour as it
        // was, so single colours can be skipped.
        if (is_digit(v[0])) settings.color_table[i] = static_cast<uint8_t>(number_value(v));
    }
}

void read_class_block(ConfigLines& in, std::array<ClassName, kClassSlots>& slots) {
    char buf[256];
    // Only stored entries count toward the limit. Lines passed over by the two tests below do not,
    // so the loop may read more than kClassSlots lines.
    for (int count = 0; count < kClassSlots;) {
        if (!in.data(buf, sizeof buf) || !is_digit(buf[0])) return;
        // The order of the tests matters: each digit found proves that the next byte is still
        // inside the string.
        if (!is_digit(buf[1]) || !is_digit(buf[2])) continue;  // not counted
        // Here the number in the line picks the slot, unlike the blocks that go by position:
        // "012=..." fills slot 12 wherever it stands.
        const int nnn = number_value(buf);
        if (nnn > 255) continue;
        ClassName& slot = slots[nnn];
        // Set even when the value is empty: such a line defines the class but keeps the text the
        // slot had.
        slot.defined = 1;
        const char* v = value_of(buf);
        if (*v) {
            // The copy is made before the old text is freed, so when memory runs out the slot
            // keeps its earlier name.
            char* copy = far_strdup(v);
            if (!copy) {
                // The rest of the block is then read as setting lines.
                ui_message(kMsgNoMemory);
                return;
            }
            // The slot owns its text. A number given twice replaces the first name, which has to
            // be released here.
            far_free(slot.text);
            slot.text = copy;
        }
        ++count;
    }
}

// Entry i's field of a template list, and how many bytes it holds.
char* template_field(uint8_t list, int i, std::size_t* cap) {
    // Picks the set by number, which needs every list code of set 1 to be at or above kHeader1 and
    // those of set 0 below it. read_template_block repeats the same test.
    PostTemplateSet& set = settings.post_templates[list >= kHeader1 ? 1 : 0];
    PostTemplateEntry& e = set.entries[i];
    switch (list) {
        case kHeader0: case kHeader1: *cap = sizeof e.header - 1; return e.header;
        case kFooter0: case kFooter1: *cap = sizeof e.footer - 1; return e.footer;
        case kMessage0: case kMessage1: *cap = sizeof e.message - 1; return e.message;
        case kFile0: case kFile1: *cap = sizeof e.file - 1; return e.file;
        // Of the lists in the keyword table only kModeName1 comes here. Mode names belong to the
        // set itself, not to its entries.
        default: *cap = sizeof set.mode_names[i] - 1; return set.mode_names[i];
    }
}

void read_template_block(ConfigLines& in, uint8_t list) {
    char buf[270];
    for (int i = 0; i < kPostEntries; ++i) {
        if (!in.data(buf, sizeof buf) || !is_digit(buf[0])) return;
        const int16_t n = number_value(buf);
        // Zero or a number above 255 ends the whole block, where read_class_block would pass over
        // the line and go on.
        if (n == 0 || n > 255) return;
        const char* v = value_of(buf);
        if (!*v) continue;  // counts, leaves the entry as it is
        char text[sizeof buf];
        std::strcpy(text, v);
        // Expanded in the large buffer and cut afterwards, so a long reference can still yield its
        // value when the field is short. set_text, in contrast, expands inside the field.
        con_expand_env(text, sizeof text);
        std::size_t cap = 0;
        char* field = template_field(list, i, &cap);
        sjis_copy_cut(field, text, cap);
        // The line's position picks the entry and its number is kept as data: "005=abc" as the
        // second line gives entry 1 the number 5. Headers, footers, messages and file names of a
        // set share the entry, so the list read last decides the number.
        settings.post_templates[list >= kHeader1 ? 1 : 0].entries[i].number = n;
    }
}

void read_copy_block(ConfigLines& in) {
    // The order of this array is the order of the lines in the file.
    char* const fields[] = {settings.after_copy_command, settings.copy_header, settings.copy_footer};
    char buf[142];
    for (char* field : fields) {
        if (!in.data(buf, sizeof buf) || !is_digit(buf[0])) return;
        const char* v = value_of(buf);
        // One limit serves all three fields, so none of them may be made smaller than copy_header.
        // An empty value uses up its line and leaves the field alone.
        if (*v) set_text(field, sizeof settings.copy_header - 1, v);
    }
}

void read_user_block(ConfigLines& in) {
    char buf[142];
    for (int i = 0; i < kUserCommandCount; ++i) {
        // The label may be a letter because the commands run 1 to 9, then A to F. It is not used
        // to find the slot; the order of the lines is.
        if (!in.data(buf, sizeof buf) || !(is_digit(buf[0]) || is_letter(buf[0]))) return;
        const char* v = value_of(buf);
        if (*v) set_text(settings.user_commands[i], sizeof settings.user_commands[i] - 1, v);
    }
}

// "カ" and "ﾌｫｰﾗﾑ": whole lines kept as far-heap copies; a line that finds
// no memory is lost and the block goes on.
void read_line_list(ConfigLines& in, char** list, int16_t* count, int max) {
    char buf[81];
    for (int i = 0; i < max; ++i) {
        if (!in.data(buf, sizeof buf) || !is_digit(buf[0])) return;
        // A full list still reads its lines, so that they are not taken for settings. The count
        // carries over from an earlier block of the same keyword: with 8 of 10 places used, a
        // further block of 10 lines adds 2 and drops 8.
        if (*count >= max) continue;
        char* copy = far_strdup(buf);
        if (!copy) {
            ui_message(kMsgNoMemory);
            continue;
        }
        // The list takes over the copy, which holds the whole line including its leading number.
        list[(*count)++] = copy;
    }
}

void read_name_block(ConfigLines& in, uint8_t which) {
    NamePair* table = which == kClassFileTable ? settings.class_file_table
                      : which == kHpPathTable  ? settings.hp_path_table
                                               : settings.patio_path_table;
    char buf[81];
    // k moves on only when a pair is stored, so the "@@@@" line takes no place in the table.
    for (int k = 0; k < kNameTableMax;) {
        // Names need not begin with a digit, so this block has no digit test and ends at "END", at
        // the end of the file or at one of the tests below.
        if (!in.data(buf, sizeof buf) || std::strcmp(buf, "END") == 0) return;
        if (which == kClassFileTable && std::strncmp(buf, "@@@@", 4) == 0) {
            // "@@@@=NAME" stores NAME as the default file name: buf + 5 steps over the four signs
            // and the '='. With nothing after the signs the default becomes empty.
            sjis_copy_cut(settings.class_file_default, buf[4] ? buf + 5 : "", 8);
            continue;
        }
        char* eq = std::strchr(buf, '=');
        if (!eq) return;
        if (!eq[1]) {
            // A name with an empty value closes the table: the empty name written at k marks the
            // end, and the block stops there.
            table[k].name[0] = 0;
            return;
        }
        *eq = 0;
        // Names and values are cut to 8 bytes; a double-byte character that
        // would straddle the limit is left out whole.
        sjis_copy_cut(table[k].name, buf, 8);
        sjis_copy_cut(table[k].value, eq + 1, 8);
        ++k;
    }
}

// '^' followed by a character other than '^' stands for that character
// minus 40h. A string that would exceed 9 bytes is refused whole: a cut
// escape sequence written raw to the terminal could leave it in an
// unfinished state.
bool convert_console_string(const char* v, char (&out)[10]) {
    // Built in a scratch array first, so a refused string leaves the caller's field untouched.
    char tmp[10];
    std::size_t n = 0;
    for (const char* p = v; *p; ++p) {
        char c = *p;
        // "^[2J" becomes 1Bh, '2', 'J': '[' is 5Bh, and 5Bh less 40h is 1Bh. The increment steps
        // over the second character, so the pair counts as one byte.
        if (c == '^' && p[1] && p[1] != '^') c = static_cast<char>(*++p - 0x40);
        // Nine bytes and the closing zero fill the array; this test refuses the tenth.
        if (n == 9) return false;
        tmp[n++] = c;
    }
    std::memcpy(out, tmp, n);
    out[n] = 0;
    return true;
}

void read_esc_block(ConfigLines& in) {
    // Pointers to whole arrays, so the size of 10 stays part of the type that
    // convert_console_string takes.
    char (*const strings[])[10] = {&settings.console_start_string, &settings.console_end_string};
    char buf[128];
    for (auto* s : strings) {
        if (!in.data(buf, sizeof buf) || !is_digit(buf[0])) return;
        const char* v = value_of(buf);
        // The result is not looked at: a string that is too long simply leaves the earlier one in
        // force.
        if (*v) convert_console_string(v, *s);
    }
}

void read_suffix_block(ConfigLines& in) {
    char* const fields[] = {settings.backup_suffix, settings.cache_suffix};
    char buf[142];
    for (char* field : fields) {
        // Exactly two lines, and a ';' line is not skipped: it ends the block.
        if (!in.data(buf, sizeof buf, false) || !is_digit(buf[0])) return;
        const char* v = value_of(buf);
        // At most 3 bytes, the length of a DOS extension; an empty value keeps the suffix already
        // set.
        if (*v) sjis_copy_cut(field, v, 3);
    }
}

void read_inet_block(ConfigLines& in) {
    char buf[81];
    // No count limits this loop, because the digit at the start of the line picks the entry:
    // "3Reply-To" puts "Reply-To" into entry 3. The lines may come in any order.
    for (;;) {
        if (!in.data(buf, sizeof buf) || std::strcmp(buf, "END") == 0 || !is_digit(buf[0])) return;
        // The table has entries 1 to 9; a line starting with '0' is ignored.
        const int d = buf[0] - '0';
        if (d == 0 || !buf[1]) continue;
        char* copy = far_strdup(buf + 1);
        if (!copy) {
            ui_message(kMsgNoMemory);
            continue;
        }
        // A digit given again replaces the earlier name. The old copy is freed only after the new
        // one exists, so a lack of memory keeps it.
        far_free(settings.inet_to[d]);
        settings.inet_to[d] = copy;
    }
}

void set_tree_chars(const char* v) {
    // Two bytes make one entry, a double-byte line character or two ASCII ones: "+-+-| +-" splits
    // into "+-", "+-", "| " and "+-". A value that ends early leaves the remaining entries as they
    // were.
    for (auto& entry : settings.tree_chars) {
        if (!v[0]) return;
        entry[0] = v[0];
        entry[1] = v[1];
        entry[2] = 0;
        if (!v[1]) return;  // an odd last byte makes a one-byte entry
        v += 2;
    }
}

void set_log_dir(const char* v) {
    if (!*v) return;
    // As large as settings.log_dir, so the copies below fit without a check of their own.
    char text[sizeof settings.log_dir];
    std::memset(text, 0, sizeof text);
    sjis_copy_cut(text, v, sizeof text - 1);
    con_expand_env(text, sizeof text);
    // Looked at after the expansion, so the drive may also come from an environment variable.
    if (text[1] == ':' && is_letter(text[0])) {
        // Clearing bit 20h turns a small letter into a capital: 'd' becomes 'D', and 'D' - 'A'
        // gives drive 3. The directory is then stored without its "d:".
        settings.log_drive = static_cast<int16_t>((text[0] & ~0x20) - 'A');
        std::strcpy(settings.log_dir, text + 2);
    } else {
        settings.log_drive = kStartDrive;
        std::strcpy(settings.log_dir, text);
    }
}

void set_pad_command(const char* v) {
    // Allocated at the first use, 128 bytes and the closing zero, and reused when the keyword
    // appears again.
    if (!settings.pad_command) {
        settings.pad_command = static_cast<char*>(far_calloc(129));
        if (!settings.pad_command) {
            ui_message(kMsgNoMemory);
            return;
        }
    }
    set_text(settings.pad_command, 128, v);
    // Tested after the expansion, so a reference that yields nothing counts as no value. A null
    // pointer, not an empty text, stands for "not set".
    if (!settings.pad_command[0]) {
        far_free(settings.pad_command);
        settings.pad_command = nullptr;
    }
}

// Carries out one setting line. Simple kinds use the value v; the block kinds read on from `in`,
// which moves load_config's loop past their lines.
void apply_row(const KeywordRow& row, const char* v, ConfigLines& in) {
    switch (row.kind) {
        case Kind::number: *row.number = number_value(v); break;
        case Kind::flag: *row.number = flag_value(v); break;
        case Kind::flag_byte: *row.byte = static_cast<uint8_t>(flag_value(v)); break;
        case Kind::text: set_text(row.text, row.capacity, v); break;
        case Kind::tree_value: set_tree_chars(v); break;
        case Kind::log_dir_value: set_log_dir(v); break;
        case Kind::pad_value: set_pad_command(v); break;
        case Kind::key_block: read_key_block(in); break;
        case Kind::color_block: read_color_block(in); break;
        case Kind::major_block: read_class_block(in, settings.major_class_names); break;
        case Kind::detail_block: read_class_block(in, settings.detail_class_names); break;
        case Kind::template_block: read_template_block(in, row.arg); break;
        case Kind::copy_block: read_copy_block(in); break;
        case Kind::user_block: read_user_block(in); break;
        case Kind::ka_block:
            *row.number = flag_value(v);
            // The list follows the mode digit, and its lines are read whatever that digit is.
            read_line_list(in, settings.ka_lines, &settings.ka_line_count, kKaLineMax);
            break;
        case Kind::forum_block:
            read_line_list(in, settings.forum_lines, &settings.forum_line_count, kForumLineMax);
            break;
        case Kind::name_block: read_name_block(in, row.arg); break;
        case Kind::esc_block: read_esc_block(in); break;
        case Kind::suffix_block: read_suffix_block(in); break;
        case Kind::inet_block: read_inet_block(in); break;
    }
}

// The whole file as the text-mode reader of DOS gave it: CR bytes dropped,
// a 1Ah byte ending the file.
std::string read_as_text(DosFile& f) {
    std::string out;
    char buf[4096];
    for (std::size_t n; (n = f.read(buf, sizeof buf)) > 0;) {
        for (std::size_t i = 0; i < n; ++i) {
            // This runs before decoding. 1Ah and CR are below 40h, so neither can be part of a
            // double-byte Shift-JIS character or of a UTF-8 sequence, and both can be handled byte
            // by byte.
            if (buf[i] == 0x1A) return out;
            if (buf[i] != '\r') out += buf[i];
        }
    }
    return out;
}

bool store_path(char* path, std::size_t capacity, const std::string& found) {
    // A length equal to the capacity is refused too, since the closing zero needs a byte. On false
    // the path is left as it was.
    if (found.empty() || found.size() >= capacity) return false;
    std::memcpy(path, found.c_str(), found.size() + 1);
    return true;
}

// Opens `path`, or else the first ROVA.CFG of the search, and writes the
// path used back. A place whose path would not fit the buffer is passed over.
bool open_config(DosFile& f, char* path, std::size_t capacity) {
    // A given path that cannot be opened is not an error: the search follows, and the path found
    // there replaces it in the caller's buffer.
    if (path[0] && f.open(path, FileMode::read_binary)) return true;
    const char* name = "ROVA.CFG";
    // Each place is looked at only when the ones before it had none: the
    // PATH search lists whole directories.
    using Place = std::string (*)(const char*);
    // Searched in this order: the current directory, the configuration directory, then PATH. The
    // lambdas capture nothing, so they convert to plain function pointers.
    const Place places[] = {
        [](const char* n) { return dos_stat(n, nullptr) ? dos_full_path(n) : std::string(); },
        [](const char* n) { return env_config_dir() + "/" + n; },
        [](const char* n) { return dos_search_path(n); },
    };
    for (Place place : places) {
        const std::string c = place(name);
        if (c.empty() || c.size() >= capacity) continue;
        // A file that is there but cannot be opened does not end the search; the next place is
        // tried. The length was checked above, so store_path has room.
        if (f.open(c.c_str(), FileMode::read_binary)) return store_path(path, capacity, c);
    }
    return false;
}

}  // namespace

// Pairs of bytes, in the form set_tree_chars reads.
const char kDefaultTreeChars[] = "+-+-| +-";
const char kDefaultBackupSuffix[] = "SAV";
const char kDefaultCacheSuffix[] = "NIF";

std::span<const KeywordRow> keyword_table() { return kKeywordTable; }

// Compares only as many bytes as the keyword has, so "行モード=1" finds the row "行". A new keyword
// that begins with a shorter one has to stand before it in the table, or its row is never reached.
// Returns null for an unknown line, which load_config passes over.
const KeywordRow* find_keyword(const char* line) {
    for (const KeywordRow& row : kKeywordTable)
        if (std::strncmp(line, row.keyword, std::strlen(row.keyword)) == 0) return &row;
    return nullptr;
}

void config_path_from_program(const char* program_path) {
    std::string p = program_path ? program_path : "";
    std::size_t base = p.find_last_of("/\\:");
    base = base == std::string::npos ? 0 : base + 1;
    // Looks for the first dot after the last separator, so dots in directory names do not count:
    // "/opt/app.d/rova.x.y" becomes "/opt/app.d/rova.cfg".
    const std::size_t dot = p.find('.', base);
    if (dot != std::string::npos) p.resize(dot);
    p += ".cfg";
    // A path too long for the buffer becomes empty rather than cut, because a cut one could name
    // another file. open_config takes an empty path as none given and starts its search.
    if (p.size() > kConfigPathCap) p.clear();
    std::memcpy(config_path, p.c_str(), p.size() + 1);
}

int load_config(char* path, std::size_t capacity) {
    // Done before the file is looked for, so it also takes effect when the result is
    // kConfigNotFound.
    settings_empty_tables();
    DosFile f;
    // The capacity is tested first because open_config reads path[0].
    if (capacity == 0 || !open_config(f, path, capacity)) return kConfigNotFound;
    // Has to stay alive until the loop below is done, since ConfigLines only views text.sjis.
    const DecodedFile text = decode_file_text(read_as_text(f));
    f.close();
    ConfigLines in(text.sjis);
    char line[256];
    // A file without a single line is reported as not found, not as a wrong version.
    if (!in.raw(line, sizeof line)) return kConfigNotFound;
    // The first byte of the version line is free (";1.80", "V1.80" ...).
    if (std::strncmp(line + 1, "1.80", 4) != 0 && std::strncmp(line + 1, "1.72", 4) != 0)
        return kConfigBadVersion;
    while (in.raw(line, sizeof line)) {
        if (line[0] == ';') continue;
        con_clean_line(line);
        // Unknown keywords are ignored without a message. For a block row this call reads further
        // lines, so the next turn of the loop starts after the block.
        if (const KeywordRow* row = find_keyword(line)) apply_row(*row, value_of(line), in);
    }
    // Bytes that could not be decoded do not stop the load: the settings are already applied, the
    // faults are reported once, and the result is still kConfigRead.
    if (text.faults.count)
        // Named as the file system has it (the search keeps the DOS form).
        startup_error_hook(file_faults_message(dos_to_posix(path).c_str(), text.faults).c_str(),
                           run_options.batch_mode != 0);
    return kConfigRead;
}

void keyword_defaults_apply() {
    for (const KeywordRow& row : kKeywordTable) {
        switch (row.kind) {
            case Kind::number: case Kind::flag: case Kind::ka_block: *row.number = row.def; break;
            case Kind::flag_byte: *row.byte = static_cast<uint8_t>(row.def); break;
            case Kind::text: {
                // A row has either a function or a text. With both null the std::string would be
                // built from a null pointer, which is undefined.
                const std::string t = row.def_place ? row.def_place->value() : row.def_text;
                std::memset(row.text, 0, row.capacity + 1u);
                // Cut like a value from the file, but not passed through con_expand_env: an
                // environment reference in a default text would stay as written.
                sjis_copy_cut(row.text, t.c_str(), row.capacity);
                break;
            }
            // The remaining block kinds have no default in their row, so their fields are left
            // alone here.
            default: break;
        }
    }
}

}  // namespace rova
