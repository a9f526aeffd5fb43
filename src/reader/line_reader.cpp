#include "reader/line_reader.h"

#include <cstdint>
#include <cstring>

#include "platform/sjis.h"
#include "platform/text.h"
#include "reader/log_file.h"
#include "reader/reader_state.h"

namespace rova {
namespace {

// True when the byte at `at` begins a character of buf (walking pairs from
// the start), rather than being the second byte of one.
bool starts_character(const char* buf, int at) {
    int i = 0;
    while (i < at) i += sjis_pair_at(buf, i) ? 2 : 1;
    return i == at;
}

bool is_paging_prompt(const char* piece) {
    if (piece[0] == ' ') return std::strcmp(piece, " \b\n") == 0;
    if (piece[0] != 'n') return false;
    return std::strcmp(piece, "next>") == 0 || std::strcmp(piece, "next>\n") == 0;
}

}  // namespace

int read_log_line(char* buf, int check_more) {
    std::memset(buf, 0, kLinePiece + 1);
    int have = 0;
    if (reader.carry_byte) {
        buf[0] = static_cast<char>(reader.carry_byte);
        reader.carry_byte = 0;
        have = 1;
    }
    if (!log_gets(buf + have, kLinePiece + 1 - have)) {
        // A lead byte carried to the very end has no character to finish.
        buf[0] = 0;
        return kLineEnd;
    }
    if (std::strlen(buf) == kLinePiece) {
        auto last = static_cast<uint8_t>(buf[kLinePiece - 1]);
        if (sjis_is_lead(last) && starts_character(buf, kLinePiece - 1)) {
            reader.carry_byte = last;
            buf[kLinePiece - 1] = 0;
        }
    }
    if (check_more && is_paging_prompt(buf)) return kLinePaging;
    if (con_clean_line(buf) == 0) --reader.line_count;
    return kLineRead;
}

int read_long_log_line(char* buf) {
    std::memset(buf, 0, kLongLinePiece + 1);
    if (!log_gets(buf, kLongLinePiece + 1)) return kLineEnd;
    if (con_clean_line(buf) == 0) --reader.line_count;
    return kLineRead;
}

}  // namespace rova
