// Shift-JIS (CP932 with the FM-R 85xxh half-width forms) to UTF-8 and back.
//
// Conversion happens only at the edges of the program: drawing cells on the
// terminal, the TYPE display, text typed into the line editor and the UTF-8
// output of the long options. Everything inside stays Shift-JIS.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace rova {

// A whole text. A lead byte followed by a trail byte is one character; the
// FM-R forms 85xxh become the half-width characters they stand for; a pair
// that CP932 cannot map becomes "・"; any other byte that has no character
// (a lone lead byte, 80h, A0h, FDh-FFh) becomes "･". Control bytes (below
// 20h and 7Fh) are passed through unchanged.
std::string sjis_to_utf8(std::string_view sjis);

// One double-byte character (lead, trail) as UTF-8, for the cell grid:
// always something that fills exactly two terminal columns when paired with
// its `width` result (1 or 2 columns of text; the caller pads with a blank).
struct CellText {
    const char* utf8;  // static storage, zero-terminated
    uint8_t width;     // columns the text takes on a terminal (ambiguous = 1)
    bool ambiguous;    // East Asian ambiguous width (arrows, ○, box drawing)
};
CellText sjis_pair_text(uint8_t lead, uint8_t trail);

// One single-byte character (20h-7Eh, A1h-DFh; others give "･").
CellText sjis_byte_text(uint8_t byte);

// UTF-8 to Shift-JIS (CP932); characters it cannot hold are dropped, and so
// are malformed UTF-8 sequences.
std::string utf8_to_sjis(std::string_view utf8);

// --- file names ---------------------------------------------------------------
//
// A file name is bytes of the file system: UTF-8 on a UTF-8 locale, or what
// another system wrote (Shift-JIS names from DOS archives). It is opened as
// it is; only the screen sees it converted. Names the program makes from
// its own Shift-JIS texts (settings, templates, a name typed at a prompt)
// take the locale's encoding.

// A name or path for the screen, in Shift-JIS, letters keeping their case.
// A path element that looks like UTF-8 (valid, with a character of three
// bytes or more, or not valid Shift-JIS) is converted, "・" for a character
// CP932 lacks; any other element is shown as its bytes, being Shift-JIS
// already. Control bytes and bytes that begin no character show as '?'.
std::string name_for_screen(std::string_view name);

// A Shift-JIS text as a name of this system. On a UTF-8 locale a text with
// bytes beyond ASCII becomes UTF-8, its separators '/' (a '\' after UTF-8
// could be read as the second byte of a double-byte character); an element
// that looks like UTF-8 already (see name_for_screen) is kept. Elsewhere,
// and for ASCII, the bytes stay as they are.
std::string name_from_sjis(std::string_view sjis);

// name_from_sjis for a name to open or to append to: element by element,
// when the converted element does not exist but the Shift-JIS bytes do (a
// file or directory an older run wrote under its Shift-JIS name), the
// existing one is taken, so that it is found again. `base`, when given, is
// a name of the file system already (a directory the text goes on from,
// the text then starting with a separator).
std::string name_found_from_sjis(std::string_view sjis, std::string_view base = {});

}  // namespace rova
