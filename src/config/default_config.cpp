// Writing the default configuration from the keyword table.
#include "config/default_config.h"

#include <array>
#include <cstdio>
#include <initializer_list>

#include "config/key_assign.h"
#include "config/keyword_table.h"
#include "config/settings.h"
#include "platform/encoding.h"
#include "platform/env.h"
#include "platform/files.h"

namespace rova {
namespace {

// Builds the text of a default configuration from the keyword table and writes it to a new file.
// default_config_text puts kHead first and then appends one section per table row to a single
// string; row_text writes the one-line settings itself and leaves the remaining kinds to block. A
// default goes out as a live line, or behind ';' where loading the text must not touch the
// setting. write_default_config settles the target path, makes its directories, and only then
// writes the text through a ReplaceFile, which takes effect at commit.
const char kHead[] =
    "V1.80  ROVA 設定ファイル / ROVA configuration\n"
    ";\n"
    "; rova --write-config で書いた、組み込みの既定値の設定です。値を書き換えて使います。\n"
    "; This is the built-in default configuration, written by rova --write-config.\n"
    "; Change the values you want; docs/settings.md describes every setting.\n"
    ";\n"
    "; 1行目は版数の行です (2文字目から 1.80)。';' で始まる行は注釈です。\n"
    "; 設定は「キーワード=値」で、書かなかった設定は組み込みの既定値のままです。\n"
    "; The first line is the version line (1.80 from its second character). Lines\n"
    "; starting with ';' are comments. A setting is keyword=value; a setting left\n"
    "; out keeps its built-in default.\n"
    ";\n"
    "; ブロック (キ, 色, 大 など) は数字で始まらない最初の行で終わり、その行は読み捨て\n"
    "; られます。ブロックの後には空行を置いてください。\n"
    "; A block ends at the first line that does not start with a digit, and that\n"
    "; line is used up: keep a blank line after every block.\n"
    ";\n"
    "; このファイルは UTF-8 です。Shift-JIS で保存してもかまいません。\n"
    "; This file is UTF-8; ROVA reads it saved in Shift-JIS as well.\n";

// The table holds its keywords in Shift-JIS while the output is UTF-8, so keywords pass through
// here; the other strings of a row are appended as they stand.
std::string utf8(const char* sjis) { return sjis_to_utf8(sjis); }

// Kinds not named here get no line, because block writes their format description itself.
void kind_line(std::string& out, const KeywordRow& row) {
    char buf[200];
    switch (row.kind) {
        case Kind::number: out += ";   数値 0〜999 / number 0-999\n"; return;
        case Kind::flag: case Kind::flag_byte:
            out += ";   フラグ 0〜9 (1文字目だけ) / flag 0-9 (first character only)\n";
            return;
        case Kind::text:
            // Each %% puts a single % into the output. Japanese characters take three bytes each
            // here, and the line still stays well within the 200 bytes of buf.
            std::snprintf(buf, sizeof buf,
                          ";   文字列 %u バイトまで、%%NAME%% は環境変数 / text of up to %u bytes, "
                          "%%NAME%% from the environment\n",
                          unsigned{row.capacity}, unsigned{row.capacity});
            out += buf;
            return;
        default: return;
    }
}

// Commented lines: the keyword, then examples.
void example(std::string& out, const std::string& keyword, std::initializer_list<const char*> lines) {
    out += ";" + keyword + "\n";
    for (const char* l : lines) out += std::string(";") + l + "\n";
}

void format_line(std::string& out, const char* text) { out += std::string(";   ") + text + "\n"; }

// The built-in key map as a "キ" block, position by position, commented.
void key_block(std::string& out, const std::string& keyword) {
    // The range 0-67 is spelled out in these texts while the loop below runs to kKeyPositions, so
    // the two must be changed together.
    format_line(out, "「キ」ブロックを書くと組み込みの割り当て全体が置き換わり、書いたキーだけが働きます。");
    format_line(out, "行の位置 (0〜67) でコマンドが決まり、値は16進のキーコード、'c、^c の並びと");
    format_line(out, "「:ラベル/別ラベル」です。下は組み込みの割り当てです (BS と TAB の働きは書けません)。");
    format_line(out, "A \"キ\" block replaces the whole built-in key map: only the keys it names work.");
    format_line(out, "The position of a line (0-67) decides its command; the value lists key codes");
    format_line(out, "(hex, 'c or ^c) and may end in \":label/alternate\". Below: the built-in map");
    format_line(out, "(its BS and TAB bindings cannot be written).");
    std::array<uint8_t, 256> map{};
    key_map_set_defaults(map);
    out += ";" + keyword + "\n";
    for (int pos = 0; pos < kKeyPositions; ++pos) {
        char line[16];
        std::snprintf(line, sizeof line, ";%02d=", pos);
        out += line;
        // The map leads from key to command but the file from position to keys, so it is read
        // backwards: all 256 key codes are searched for the command of this position.
        const uint8_t command = key_position_command(pos);
        bool first = true;
        for (int k = 0; k < 256; ++k) {
            // Keys come out in ascending order. If only the keys 05 and 18 (hex) carry the command
            // of position 3, the line is ;03=05,18. A position without a key still gets its line,
            // ending at the '=', because lines are told apart by their place.
            if (map[k] != command) continue;
            char item[8];
            std::snprintf(item, sizeof item, "%s%02x", first ? "" : ",", k);
            out += item;
            first = false;
        }
        out += "\n";
    }
}

// These lines are live. The label makes each line start with a digit, which is what keeps it
// inside the block; the role comes from the place of the line, so no line may be left out or
// moved.
void color_block(std::string& out, const std::string& keyword) {
    format_line(out, "39行、i 行目が役割 i の色 (=の前の数字は見出し) / line i sets the colour of role i");
    format_line(out, "(the number before = is only a label)");
    out += keyword + "\n";
    for (int i = 0; i < kColorCount; ++i) {
        char line[16];
        std::snprintf(line, sizeof line, "%02d=%d\n", i, kDefaultColorTable[i]);
        out += line;
    }
}

void template_block(std::string& out, const std::string& keyword, uint8_t list) {
    format_line(out, "N=テキスト を10行まで (N は発言の種類、1〜255) / up to 10 lines N=text (N: kind 1-255)");
    // The list only picks a fitting example, and a list without a case of its own gets the last
    // one. The example is commented out, so the block is not touched by loading the text.
    switch (list) {
        case kHeader0: case kHeader1: example(out, keyword, {"4=題名：RE$R"}); break;
        case kFooter0: case kFooter1: example(out, keyword, {"4=^J"}); break;
        case kMessage0: case kMessage1: example(out, keyword, {"4=> "}); break;
        case kFile0: case kFile1: example(out, keyword, {"4=RE.$L"}); break;
        default: example(out, keyword, {"4=返信"}); break;
    }
}

void name_block(std::string& out, const std::string& keyword, uint8_t table) {
    format_line(out, "名前=値 (各8バイトまで) を50行まで、END で終わり / name=value (8 bytes each), ends at END");
    // Only the class file table gets the @@@@ entry explained and shown. Both examples close with
    // END, the line that ends this kind of block.
    if (table == kClassFileTable) {
        format_line(out, "@@@@=名前 は表にないIDの名前 / @@@@=name: the name for IDs not in the table");
        example(out, keyword, {"PXA01234=TARO", "@@@@=OTHERS", "END"});
    } else {
        example(out, keyword, {"ROOM1=VALUE1", "END"});
    }
}

// The colours, the mode of ka_block, the suffixes and the tree characters go out as live lines;
// the other kinds handled here are shown behind ';', so loading the text leaves them at their
// built-in state.
void block(std::string& out, const KeywordRow& row, const std::string& keyword) {
    switch (row.kind) {
        case Kind::key_block: key_block(out, keyword); return;
        case Kind::color_block: color_block(out, keyword); return;
        case Kind::major_block: case Kind::detail_block:
            format_line(out, "NNN=名前 (NNN は 000〜255) / NNN=name (000-255)");
            example(out, keyword, {"001=雑談", "002=技術"});
            return;
        case Kind::template_block: template_block(out, keyword, row.arg); return;
        case Kind::copy_block:
            format_line(out, "1行目 コピー後のコマンド、2行目 ヘッダ、3行目 フッタ / command, header, footer");
            example(out, keyword, {"1=cp $f /backup", "2===== $t ====", "3=----"});
            return;
        case Kind::user_block:
            format_line(out, "x=コマンドを15行まで、順に 1〜9, A〜F / up to 15 lines x=command: 1-9, A-F");
            example(out, keyword, {"1=less +$l $f"});
            return;
        case Kind::ka_block:
            format_line(out, "キーワードの値がモード。続く行 (50行まで) が取り除く行 / the value is the mode;");
            format_line(out, "the lines that follow (up to 50) describe the lines to remove. docs/viewing.md");
            format_line(out, "例 example:  1----------");
            // The keyword line carries the mode and is live, with no lines to remove after it. The
            // sample above has to stay inside a comment, or it would no longer be the empty
            // default.
            out += keyword + "=" + std::to_string(row.def) + "\n";
            return;
        case Kind::forum_block:
            format_line(out, "数字1文字に続けてあいさつ文の初め (10行まで) / a digit, then the opening text");
            example(out, keyword, {"1　ようこそ"});
            return;
        case Kind::name_block: name_block(out, keyword, row.arg); return;
        case Kind::esc_block:
            format_line(out, "1行目 開始、2行目 終了の文字列 (^[ は ESC) / start and end strings (^[ is ESC)");
            example(out, keyword, {"1=^[[0m", "2=^[[0m"});
            return;
        case Kind::suffix_block:
            format_line(out, "1行目 保存ログ、2行目 タイトルキャッシュの拡張子 (3バイト) / suffixes (3 bytes)");
            // Order matters: the first line is the suffix of the saved log, the second that of the
            // title cache. The digits in front keep both lines in the block.
            out += keyword + "\n1=" + kDefaultBackupSuffix + "\n2=" + kDefaultCacheSuffix + "\n";
            return;
        case Kind::inet_block:
            format_line(out, "数字 d (1〜9) に続けてヘッダ名、END で終わり。既定は From: / a digit d (1-9),");
            format_line(out, "then a header name; ends at END. Default: From:");
            example(out, keyword, {"1Reply-To:", "2From:", "END"});
            return;
        case Kind::tree_value:
            format_line(out, "2バイトずつ4組 / four pairs of two bytes");
            out += keyword + "=" + kDefaultTreeChars + "\n";
            return;
        case Kind::log_dir_value:
            format_line(out, "既定: 起動時のディレクトリ / default: the directory ROVA was started in");
            // The real default depends on where ROVA is started, so no fixed value can stand for
            // it; this line is only a sample and has to stay commented.
            out += ";" + keyword + "=%HOME%/logs\n";
            return;
        case Kind::pad_value:
            format_line(out, "既定: なし (128バイトまで) / default: none (128 bytes)");
            out += ";" + keyword + "=%HOME%/skeleton\n";
            return;
        default: return;
    }
}

// Each row starts with a blank line, which also ends the block before it.
void row_text(std::string& out, const KeywordRow& row) {
    const std::string keyword = utf8(row.keyword);
    out += "\n; " + keyword + " — " + row.ja + "\n;   " + row.en + "\n";
    kind_line(out, row);
    switch (row.kind) {
        case Kind::number: case Kind::flag: case Kind::flag_byte:
            out += keyword + "=" + std::to_string(row.def) + "\n";
            return;
        case Kind::text:
            if (row.def_place) {
                // Found at every start: left commented, with the value of today.
                out += std::string(";   既定 default: ") + row.def_place->ja + "\n;   (" + row.def_place->en + ")\n";
                out += ";" + keyword + "=" + row.def_place->value() + "\n";
            } else {
                // A fixed default is written live; with an empty def_text the line ends right
                // after the '='.
                out += keyword + "=" + row.def_text + "\n";
            }
            return;
        default: block(out, row, keyword); return;
    }
}

// Makes the missing parents first, by recursion. For /a/b/c with only /a present, the calls go
// down to /a, which succeeds, and then /a/b and /a/b/c are made on the way back.
bool make_dirs(const std::string& dir) {
    if (dir.empty()) return true;
    FileStatus st;
    // An existing directory ends the recursion with success, an existing plain file with failure,
    // since nothing can be made below it.
    if (dos_stat(dir.c_str(), &st)) return st.is_dir;
    const std::size_t slash = dir.find_last_of('/');
    if (slash != std::string::npos && slash > 0 && !make_dirs(dir.substr(0, slash))) return false;
    return dos_make_dir(dir.c_str());
}

}  // namespace

std::string default_config_path() { return env_config_dir() + "/ROVA.CFG"; }

std::string default_config_text() {
    // The version line must be the first line of the file, so nothing may be put before kHead.
    std::string out = kHead;
    for (const KeywordRow& row : keyword_table()) row_text(out, row);
    return out;
}

WriteConfigResult write_default_config(const char* path, std::string* written) {
    std::string target = path && *path ? path : default_config_path();
    FileStatus st;
    // conf and conf/ both lead to conf/ROVA.CFG when conf is a directory. back() is valid because
    // target cannot be empty here.
    if (dos_stat(target.c_str(), &st) && st.is_dir) target += target.back() == '/' ? "ROVA.CFG" : "/ROVA.CFG";
    // Set before the first return, so the caller can name the path whatever the result is.
    if (written) *written = target;
    // Tested after the file name was added and before any directory is made, so an existing file
    // ends the call with nothing changed on disk.
    if (dos_stat(target.c_str(), nullptr)) return WriteConfigResult::exists;
    const std::size_t slash = target.find_last_of('/');
    // Without a slash the file goes into the current directory, and a slash at 0 means the root;
    // neither has to be made.
    if (slash != std::string::npos && slash > 0 && !make_dirs(target.substr(0, slash)))
        return WriteConfigResult::no_directory;

    const std::string text = default_config_text();
    ReplaceFile out(target.c_str());
    if (!out.ok() || !out.file().write(text.data(), text.size())) return WriteConfigResult::write_failed;
    // The rename would replace a file made meanwhile: look once more.
    if (dos_stat(target.c_str(), nullptr)) return WriteConfigResult::exists;
    return out.commit() ? WriteConfigResult::written : WriteConfigResult::write_failed;
}

}  // namespace rova
