// The key name table: data, one row per key code. Texts are Shift-JIS; each
// row's comment gives its key code.
#include "screen/keyboard.h"

#include <cstring>

#include "platform/sjis_text.h"

namespace rova {
namespace {

// The name of each key code; nullptr: the key has no name.
const char* const kKeyNames[256] = {
    "^@",  // 00h ^@
    "^A",  // 01h ^A
    "^B",  // 02h ^B
    "^C",  // 03h ^C
    "^D",  // 04h ^D
    "^E",  // 05h ^E
    "^F",  // 06h ^F
    "^G",  // 07h ^G
    "BS",  // 08h BS
    "TAB",  // 09h TAB
    "^J",  // 0Ah ^J
    "^K",  // 0Bh ^K
    "^L",  // 0Ch ^L
    "ﾘﾀｰﾝ"_sj,  // 0Dh
    "^N",  // 0Eh ^N
    "^O",  // 0Fh ^O
    "^P",  // 10h ^P
    "^Q",  // 11h ^Q
    "^R",  // 12h ^R
    "^S",  // 13h ^S
    "^T",  // 14h ^T
    "^U",  // 15h ^U
    "^V",  // 16h ^V
    "^W",  // 17h ^W
    "^X",  // 18h ^X
    "^Y",  // 19h ^Y
    "^Z",  // 1Ah ^Z
    "ESC",  // 1Bh ESC
    "^\\",  // 1Ch ^\ (backslash)
    "^]",  // 1Dh ^]
    "^^",  // 1Eh ^^
    "^_",  // 1Fh ^_
    "空白"_sj,  // 20h
    "!",  // 21h !
    nullptr,  // 22h
    "#",  // 23h #
    "$",  // 24h $
    "%",  // 25h %
    "&",  // 26h &
    "'",  // 27h '
    "(",  // 28h (
    ")",  // 29h )
    "*",  // 2Ah *
    "+",  // 2Bh +
    ",",  // 2Ch ,
    "-",  // 2Dh -
    ".",  // 2Eh .
    "/",  // 2Fh /
    "0",  // 30h 0
    "1",  // 31h 1
    "2",  // 32h 2
    "3",  // 33h 3
    "4",  // 34h 4
    "5",  // 35h 5
    "6",  // 36h 6
    "7",  // 37h 7
    "8",  // 38h 8
    "9",  // 39h 9
    ":",  // 3Ah :
    ";",  // 3Bh ;
    "<",  // 3Ch <
    "=",  // 3Dh =
    ">",  // 3Eh >
    "?",  // 3Fh ?
    "@",  // 40h @
    "A",  // 41h A
    "B",  // 42h B
    "C",  // 43h C
    "D",  // 44h D
    "E",  // 45h E
    "F",  // 46h F
    "G",  // 47h G
    "H",  // 48h H
    "I",  // 49h I
    "J",  // 4Ah J
    "K",  // 4Bh K
    "L",  // 4Ch L
    "M",  // 4Dh M
    "N",  // 4Eh N
    "O",  // 4Fh O
    "P",  // 50h P
    "Q",  // 51h Q
    "R",  // 52h R
    "S",  // 53h S
    "T",  // 54h T
    "U",  // 55h U
    "V",  // 56h V
    "W",  // 57h W
    "X",  // 58h X
    "Y",  // 59h Y
    "Z",  // 5Ah Z
    "[",  // 5Bh [
    "\\",  // 5Ch \ (backslash)
    "]",  // 5Dh ]
    "^",  // 5Eh ^
    "~",  // 5Fh ~
    "`",  // 60h `
    "a",  // 61h a
    "b",  // 62h b
    "c",  // 63h c
    "d",  // 64h d
    "e",  // 65h e
    "f",  // 66h f
    "g",  // 67h g
    "h",  // 68h h
    "i",  // 69h i
    "j",  // 6Ah j
    "k",  // 6Bh k
    "l",  // 6Ch l
    "m",  // 6Dh m
    "n",  // 6Eh n
    "o",  // 6Fh o
    "p",  // 70h p
    "q",  // 71h q
    "r",  // 72h r
    "s",  // 73h s
    "t",  // 74h t
    "u",  // 75h u
    "v",  // 76h v
    "w",  // 77h w
    "x",  // 78h x
    "y",  // 79h y
    "z",  // 7Ah z
    "{",  // 7Bh {
    "|",  // 7Ch |
    "}",  // 7Dh }
    "0x7E",  // 7Eh 0x7E
    nullptr,  // 7Fh
    nullptr,  // 80h
    "PF1",  // 81h PF1
    "PF2",  // 82h PF2
    "PF3",  // 83h PF3
    "PF4",  // 84h PF4
    "PF5",  // 85h PF5
    "PF6",  // 86h PF6
    "PF7",  // 87h PF7
    "PF8",  // 88h PF8
    "PF9",  // 89h PF9
    "PF10",  // 8Ah PF10
    "PF11",  // 8Bh PF11
    "PF12",  // 8Ch PF12
    "PF13",  // 8Dh PF13
    "PF14",  // 8Eh PF14
    "PF15",  // 8Fh PF15
    "↑"_sj,  // 90h
    "↓"_sj,  // 91h
    "←"_sj,  // 92h
    "→"_sj,  // 93h
    "前行"_sj,  // 94h
    "次行"_sj,  // 95h
    "HOME",  // 96h HOME
    "ｾﾝﾀﾘﾝｸﾞ"_sj,  // 97h
    "挿入"_sj,  // 98h
    "削除"_sj,  // 99h
    "実行"_sj,  // 9Ah
    "取消"_sj,  // 9Bh
    "前頁"_sj,  // 9Ch
    "頁指定"_sj,  // 9Dh
    "次頁"_sj,  // 9Eh
    "改頁"_sj,  // 9Fh
    "S+ﾘﾀｰﾝ"_sj,  // A0h
    "S+PF1",  // A1h S+PF1
    "S+PF2",  // A2h S+PF2
    "S+PF3",  // A3h S+PF3
    "S+PF4",  // A4h S+PF4
    "S+PF5",  // A5h S+PF5
    "S+PF6",  // A6h S+PF6
    "S+PF7",  // A7h S+PF7
    "S+PF8",  // A8h S+PF8
    "S+PF9",  // A9h S+PF9
    "S+PF10",  // AAh S+PF10
    "S+PF11",  // ABh S+PF11
    "S+PF12",  // ACh S+PF12
    "S+PF13",  // ADh S+PF13
    "S+PF14",  // AEh S+PF14
    "S+PF15",  // AFh S+PF15
    "S+↑"_sj,  // B0h
    "S+↓"_sj,  // B1h
    "S+←"_sj,  // B2h
    "S+→"_sj,  // B3h
    "S+前行"_sj,  // B4h
    "S+次行"_sj,  // B5h
    "CLS",  // B6h CLS
    "S+ｾﾝﾀﾘﾝｸﾞ"_sj,  // B7h
    "S+挿入"_sj,  // B8h
    "S+削除"_sj,  // B9h
    "S+実行"_sj,  // BAh
    "S+取消"_sj,  // BBh
    "S+前頁"_sj,  // BCh
    "S+頁指定"_sj,  // BDh
    "S+次頁"_sj,  // BEh
    "S+改頁"_sj,  // BFh
    "C+ﾘﾀｰﾝ"_sj,  // C0h
    "C+PF1",  // C1h C+PF1
    "C+PF2",  // C2h C+PF2
    "C+PF3",  // C3h C+PF3
    "C+PF4",  // C4h C+PF4
    "C+PF5",  // C5h C+PF5
    "C+PF6",  // C6h C+PF6
    "C+PF7",  // C7h C+PF7
    "C+PF8",  // C8h C+PF8
    "C+PF9",  // C9h C+PF9
    "C+PF10",  // CAh C+PF10
    "C+PF11",  // CBh C+PF11
    "C+PF12",  // CCh C+PF12
    "C+PF13",  // CDh C+PF13
    "C+PF14",  // CEh C+PF14
    "C+PF15",  // CFh C+PF15
    "C+↑"_sj,  // D0h
    "C+↓"_sj,  // D1h
    "C+←"_sj,  // D2h
    "C+→"_sj,  // D3h
    "C+前行"_sj,  // D4h
    "C+次行"_sj,  // D5h
    "C+HOME",  // D6h C+HOME
    "C+ｾﾝﾀﾘﾝｸﾞ"_sj,  // D7h
    "C+挿入"_sj,  // D8h
    "C+削除"_sj,  // D9h
    "C+実行"_sj,  // DAh
    "C+取消"_sj,  // DBh
    "C+前頁"_sj,  // DCh
    "C+頁指定"_sj,  // DDh
    "C+次頁"_sj,  // DEh
    "C+改頁"_sj,  // DFh
    "PF16",  // E0h PF16
    "PF17",  // E1h PF17
    "PF18",  // E2h PF18
    "PF19",  // E3h PF19
    "PF20",  // E4h PF20
    nullptr,  // E5h
    nullptr,  // E6h
    nullptr,  // E7h
    "S+PF16",  // E8h S+PF16
    "S+PF17",  // E9h S+PF17
    "S+PF18",  // EAh S+PF18
    "S+PF19",  // EBh S+PF19
    "S+PF20",  // ECh S+PF20
    nullptr,  // EDh
    nullptr,  // EEh
    nullptr,  // EFh
    "C+PF16",  // F0h C+PF16
    "C+PF17",  // F1h C+PF17
    "C+PF18",  // F2h C+PF18
    "C+PF19",  // F3h C+PF19
    "C+PF20",  // F4h C+PF20
    "SC+PF1",  // F5h SC+PF1
    "SC+PF2",  // F6h SC+PF2
    "SC+PF3",  // F7h SC+PF3
    "SC+PF4",  // F8h SC+PF4
    "SC+PF5",  // F9h SC+PF5
    "SC+PF6",  // FAh SC+PF6
    "SC+PF7",  // FBh SC+PF7
    "SC+PF8",  // FCh SC+PF8
    "SC+PF9",  // FDh SC+PF9
    "SC+PF10",  // FEh SC+PF10
    nullptr,  // FFh
};

}  // namespace

const char* key_name(uint8_t code) { return kKeyNames[code]; }

int key_code_from_name(const char* name) {
    if (!name) return -1;
    for (int c = 0; c < 256; ++c)
        if (kKeyNames[c] && std::strcmp(kKeyNames[c], name) == 0) return c;
    return -1;
}

}  // namespace rova
