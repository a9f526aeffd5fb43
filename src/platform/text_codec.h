// Japanese text in Shift-JIS, UTF-8 and EUC-JP: telling the three apart,
// and turning a line of UTF-8 or EUC-JP into the Shift-JIS (CP932) the
// program works in, with a map from each byte delivered back to the byte of
// the file it came from; and Shift-JIS back into the other two.
//
// The readers of configuration files, script files and logs share the tests
// of what a line is: valid_utf8 / looks_utf8 / valid_sjis / valid_euc. The
// conversion table is the program's own CP932 (cp932_table.h, taken once
// from the C library), each code point searched the first time it is met;
// it may be used from several threads at once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace rova {

enum class TextEncoding : uint8_t { sjis, utf8, euc_jp };

// "Shift-JIS", "UTF-8", "EUC-JP".
const char* text_encoding_name(TextEncoding e);

// sjis, shift_jis, shift-jis, cp932, utf-8, utf8, euc-jp, eucjp, euc_jp
// (any case): true and *out set; anything else (also "auto" or "") false.
bool parse_text_encoding(std::string_view name, TextEncoding* out);

// Length of the well-formed UTF-8 sequence at p (n bytes readable from p):
// 1 for a byte below 80h; 2 to 4 for a sequence without overlong forms,
// surrogates or code points above U+10FFFF; 0 for anything else.
std::size_t utf8_sequence_length(const uint8_t* p, std::size_t n);

// Length of the EUC-JP character at p: 1 below 80h, 2 for A1h-FEh twice or
// 8Eh and A1h-DFh (half-width katakana), 3 for 8Fh and A1h-FEh twice (JIS X
// 0212); 0 for anything else.
std::size_t euc_sequence_length(const uint8_t* p, std::size_t n);

bool valid_utf8(std::string_view s);
// Every byte of 80h and above is half of a pair or a half-width katakana.
bool valid_sjis(std::string_view s);
bool valid_euc(std::string_view s);

// A line that is valid UTF-8 and holds a character of three bytes or more
// (all of Japanese does), or cannot be Shift-JIS. A few half-width katakana
// in Shift-JIS happen to be valid UTF-8 of two bytes: such a line is no
// sign of UTF-8.
bool looks_utf8(std::string_view line);

// A line that is valid EUC-JP, not valid UTF-8, and either not valid
// Shift-JIS or holding a character of the rows of kana and punctuation
// (A1h, A4h or A5h first: "、", "あ", "ア"). Shift-JIS Japanese text holds
// bytes 80h-A0h, which EUC-JP never does; a run of half-width katakana in
// Shift-JIS can be valid EUC-JP, but rarely of those rows.
bool looks_euc(std::string_view line);

// The encoding of a log from a sample of its lines (the sample should end
// at a line end; lines of ASCII only decide nothing):
// - a byte order mark EF BB BF at its start: UTF-8;
// - more lines that look like UTF-8 than lines that are not valid UTF-8:
//   UTF-8;
// - more lines that look like EUC-JP than lines that are not valid EUC-JP:
//   EUC-JP;
// - anything else: Shift-JIS.
TextEncoding detect_log_encoding(std::string_view sample);

// The longest line decode_log_line takes.
constexpr std::size_t kDecodeLineMax = 0xFFFF;

// Decodes one line of a log in `enc` (in[0..n), n <= kDecodeLineMax, its
// line end included) into Shift-JIS at out (room for n bytes: never more
// bytes come out than go in). from[k] is the offset in `in` of the byte
// that out[k] stands for: a character's first byte for the first byte it
// gives, the byte after that for its second. from is strictly increasing.
// Returns the number of bytes stored.
//
// Bytes below 80h stay as they are. A character that CP932 cannot hold
// becomes "・" (two bytes); a byte that begins no character of the
// encoding becomes "･" (one byte); U+FEFF (a byte order mark) gives
// nothing. A line that is not valid in `enc` is read as UTF-8 when it
// looks like UTF-8 (in an EUC-JP log), or as Shift-JIS, unchanged, when it
// is valid Shift-JIS and more of its bytes are invalid in `enc` than
// characters of `enc` are valid: the lines of a log written by another
// program, appended to it. With enc Shift-JIS the line is copied.
std::size_t decode_log_line(TextEncoding enc, const uint8_t* in, std::size_t n, uint8_t* out, uint16_t* from);

// A whole line of any length (its line end included or not) as
// decode_log_line reads it, appended to *out: a line longer than
// kDecodeLineMax is decoded in parts cut between characters where that can
// be told (for a reader of its own, such as a search over whole files).
void log_line_to_sjis(TextEncoding enc, std::string_view line, std::string* out);

// Shift-JIS text in `enc`. Control bytes stay; to UTF-8 as sjis_to_utf8
// (platform/encoding.h) does; to EUC-JP, JIS X 0208 pairs and half-width
// katakana take their EUC-JP form and anything else becomes "・".
std::string sjis_to_text(TextEncoding enc, std::string_view sjis);

// ROVA_LOG_ENCODING (a name parse_text_encoding takes), when it is set to
// one.
std::optional<TextEncoding> env_log_encoding();

}  // namespace rova
