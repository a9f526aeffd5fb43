// The folding table and its classes.
//
// The classes are written here in UTF-8 for the reader and turned into
// Shift-JIS (CP932) once, when the table is built; the FM-R half-width forms
// have no Unicode character of their own and are listed by their Shift-JIS
// codes beside each class.
#include "match/fold.h"

#include <string>

#include "match/fold_classes.h"
#include "platform/encoding.h"
#include "platform/heap.h"
#include "platform/hooks.h"
#include "platform/sjis.h"
#include "platform/sjis_text.h"

namespace rova {

// Builds the lookup table that gives characters treated as alike in matching one shared code. Each
// class goes from UTF-8 to a Shift-JIS string with its FM-R codes appended, is read back character
// by character, and has its first character's code written into the entries of the others. The
// table starts as the identity, so characters in no class fold to themselves. The pointer below is
// the shared state: null means not built, and then writes are dropped and lookups return the code
// unchanged.
uint16_t* fold_table = nullptr;

namespace {

// Representative first, then the members. FM-R forms as Shift-JIS codes.
const FoldClass kFoldClasses[] = {
    {"　 ", {}},
    {"，,､、", {0x854B, 0x85A2}},
    {"．.｡。", {0x854D, 0x859F}},
    {"・･…‥", {0x85A3}},
    {"：:", {0x8559}},
    {"；;", {0x855A}},
    {"？?", {0x855E}},
    {"！!", {0x8540}},
    {"゜ﾟ", {0x85DD}},
    {"＾^", {0x857D}},
    {"＿_", {0x857E}},
    {"ヽヾ", {}},
    {"ゝゞ", {}},
    {"／/÷", {0x854E}},
    {"～~", {0x859E}},
    {"｜|∥", {0x859C}},
    {"’'`´｀‘′", {0x8546, 0x8580}},
    {"”\"ﾞ゛“″", {0x8541, 0x85DC}},
    {"（(<[{｢〔［｛〈《「『【＜≪", {0x8547, 0x855B, 0x857A, 0x859B, 0x85A0}},
    {"）)>]}｣〕］｝〉》」』】＞≫", {0x8548, 0x855D, 0x857C, 0x859D, 0x85A1}},
    {"＋+", {0x854A}},
    {"－-ｰー‐", {0x854C, 0x85AE}},
    {"＝=", {0x855C}},
    {"￥\\", {0x857B}},
    {"＄$", {0x8543}},
    {"％%", {0x8544}},
    {"＃#", {0x8542}},
    {"＆&", {0x8545}},
    {"＊*×", {0x8549}},
    {"＠@", {0x855F}},
    {"０0", {0x854F}},
    {"１1", {0x8550}},
    {"２2", {0x8551}},
    {"３3", {0x8552}},
    {"４4", {0x8553}},
    {"５5", {0x8554}},
    {"６6", {0x8555}},
    {"７7", {0x8556}},
    {"８8", {0x8557}},
    {"９9", {0x8558}},
    {"ＡAaａ", {0x8560, 0x8581}},
    {"ＢBbｂ", {0x8561, 0x8582}},
    {"ＣCcｃ", {0x8562, 0x8583}},
    {"ＤDdｄ", {0x8563, 0x8584}},
    {"ＥEeｅ", {0x8564, 0x8585}},
    {"ＦFfｆ", {0x8565, 0x8586}},
    {"ＧGgｇ", {0x8566, 0x8587}},
    {"ＨHhｈ", {0x8567, 0x8588}},
    {"ＩIiｉ", {0x8568, 0x8589}},
    {"ＪJjｊ", {0x8569, 0x858A}},
    {"ＫKkｋ", {0x856A, 0x858B}},
    {"ＬLlｌ", {0x856B, 0x858C}},
    {"ＭMmｍ", {0x856C, 0x858D}},
    {"ＮNnｎ", {0x856D, 0x858E}},
    {"ＯOoｏ", {0x856E, 0x858F}},
    {"ＰPpｐ", {0x856F, 0x8590}},
    {"ＱQqｑ", {0x8570, 0x8591}},
    {"ＲRrｒ", {0x8571, 0x8592}},
    {"ＳSsｓ", {0x8572, 0x8593}},
    {"ＴTtｔ", {0x8573, 0x8594}},
    {"ＵUuｕ", {0x8574, 0x8595}},
    {"ＶVvｖ", {0x8575, 0x8596}},
    {"ＷWwｗ", {0x8576, 0x8597}},
    {"ＸXxｘ", {0x8577, 0x8598}},
    {"ＹYyｙ", {0x8578, 0x8599}},
    {"ＺZzｚ", {0x8579, 0x859A}},
    {"アｧｱぁあ", {0x85A5, 0x85AF}},
    {"イｨｲぃいゐヰ", {0x85A6, 0x85B0, 0x85DE}},
    {"ウｩｳぅう", {0x85A7, 0x85B1, 0x85E3}},
    {"エｪｴぇえゑヱ", {0x85A8, 0x85B2, 0x85DF}},
    {"オｫｵぉお", {0x85A9, 0x85B3}},
    {"カｶかがガ", {0x85B4, 0x85E1, 0x85E4}},
    {"キｷきぎギ", {0x85B5, 0x85E5}},
    {"クｸくぐグ", {0x85B6, 0x85E6}},
    {"ケｹけげゲ", {0x85B7, 0x85E2, 0x85E7}},
    {"コｺこごゴ", {0x85B8, 0x85E8}},
    {"サｻさざザ", {0x85B9, 0x85E9}},
    {"シｼしじジ", {0x85BA, 0x85EA}},
    {"スｽすずズ", {0x85BB, 0x85EB}},
    {"セｾせぜゼ", {0x85BC, 0x85EC}},
    {"ソｿそぞゾ", {0x85BD, 0x85ED}},
    {"タﾀただダ", {0x85BE, 0x85EE}},
    {"チﾁちぢヂ", {0x85BF, 0x85EF}},
    {"ツｯﾂっつづヅ", {0x85AD, 0x85C0, 0x85F0}},
    {"テﾃてでデ", {0x85C1, 0x85F1}},
    {"トﾄとどド", {0x85C2, 0x85F2}},
    {"ナﾅな", {0x85C3}},
    {"ニﾆに", {0x85C4}},
    {"ヌﾇぬ", {0x85C5}},
    {"ネﾈね", {0x85C6}},
    {"ノﾉの", {0x85C7}},
    {"ハﾊはばぱバパ", {0x85C8, 0x85F3, 0x85F4}},
    {"ヒﾋひびぴビピ", {0x85C9, 0x85F5, 0x85F6}},
    {"フﾌふぶぷブプ", {0x85CA, 0x85F7, 0x85F8}},
    {"ヘﾍへべぺベペ", {0x85CB, 0x85F9, 0x85FA}},
    {"ホﾎほぼぽボポ", {0x85CC, 0x85FB, 0x85FC}},
    {"マﾏま", {0x85CD}},
    {"ミﾐみ", {0x85CE}},
    {"ムﾑむ", {0x85CF}},
    {"メﾒ〆め", {0x85D0}},
    {"モﾓも", {0x85D1}},
    {"ヤｬﾔゃや", {0x85AA, 0x85D2}},
    {"ユｭﾕゅゆ", {0x85AB, 0x85D3}},
    {"ヨｮﾖょよ", {0x85AC, 0x85D4}},
    {"ラﾗら", {0x85D5}},
    {"リﾘり", {0x85D6}},
    {"ルﾙる", {0x85D7}},
    {"レﾚれ", {0x85D8}},
    {"ロﾛろ", {0x85D9}},
    {"ワﾜゎわ", {0x85DA, 0x85E0}},
    {"ヲｦを", {0x85A4}},
    {"ンﾝん", {0x85DB}},
};

constexpr int kFoldClassCount = sizeof kFoldClasses / sizeof kFoldClasses[0];

// The code of the character at text[*i], advancing *i past it; 0 at the end.
uint16_t next_class_char(const char* text, int* i) {
    // Plain char may be signed, so the byte is made unsigned before the lead test and before it
    // becomes a code; otherwise 80h and above could turn negative.
    auto b = static_cast<uint8_t>(text[*i]);
    if (b == 0) return 0;
    if (sjis_is_lead(b)) {
        auto t = static_cast<uint8_t>(text[*i + 1]);
        // *i stays put here, so a lead byte cut off by the terminator is never stepped over
        // together with the zero. Callers must notice the lack of progress.
        if (t == 0) return 0;
        *i += 2;
        return sjis_is_trail(t) ? sjis_to_jis(b, t) : 0;
    }
    *i += 1;
    return b;
}

constexpr const char* kTextNoMemory = "メモリ獲得に失敗"_sj;

// Never cleared, not even by release_fold_table, so repeated failed builds show the message once
// per run.
bool g_failure_reported = false;

}  // namespace

int fold_class_count() { return kFoldClassCount; }

// i is not checked: it must be from 0 to fold_class_count() - 1.
const FoldClass& fold_class(int i) { return kFoldClasses[i]; }

std::string fold_class_sjis(int i) {
    const FoldClass& c = kFoldClasses[i];
    std::string text = utf8_to_sjis(c.chars);
    // The forms go after the converted characters, so the representative stays first. Unused slots
    // are zero-initialized, which ends the loop early for short lists.
    for (uint16_t f : c.fmr_forms) {
        if (!f) break;
        // Lead byte first, as Shift-JIS text has it: 854Bh becomes 85h, 4Bh.
        text.push_back(static_cast<char>(f >> 8));
        text.push_back(static_cast<char>(f & 0xFF));
    }
    return text;
}

bool build_fold_table() {
    if (fold_table) return true;
    auto* table = static_cast<uint16_t*>(far_alloc(kFoldTableSize * sizeof(uint16_t)));
    if (!table) {
        if (!g_failure_reported) ui_message(kTextNoMemory);
        g_failure_reported = true;
        return false;
    }
    for (int i = 0; i < kFoldTableSize; ++i) {
        if (i < 256) {
            table[i] = static_cast<uint16_t>(i);
        } else {
            // The inverse of fold_index; the two must change together. Entry 546 gives k = 290,
            // row 21h + 3 = 24h and cell 20h + 2 = 22h, and fold_index(2422h) is 3 * 96 + 34 + 224
            // = 546 again.
            int k = i - 256;
            table[i] = static_cast<uint16_t>(((0x21 + k / 96) << 8) | (0x20 + k % 96));
        }
    }
    // Must come before the classes are added, because set_fold ignores writes while the pointer is
    // null.
    fold_table = table;
    for (int i = 0; i < kFoldClassCount; ++i) add_fold_class(fold_class_sjis(i).c_str());
    return true;
}

void release_fold_table() {
    far_free(fold_table);
    // build_fold_table takes a non-null pointer as a finished table, so without this reset it
    // would hand out freed memory.
    fold_table = nullptr;
}

void set_fold(uint16_t code, uint16_t representative) {
    int i = fold_index(code);
    if (i >= 0 && fold_table) fold_table[i] = representative;
}

void add_fold_class(const char* text) {
    int i = 0;
    if (!text[0]) return;
    // The representative's own entry is not written; it keeps the identity value from the build.
    // For the class of Ａ, the entries of A (41h) and a (61h) both become 2341h.
    uint16_t rep = next_class_char(text, &i);
    while (text[i]) {
        int before = i;
        uint16_t code = next_class_char(text, &i);
        // Without this the loop would never end, since text[i] stays non-zero while i no longer
        // moves.
        if (i == before) break;  // a lead byte at the very end
        set_fold(code, rep);
    }
}

}  // namespace rova
