// rova --grep PATTERN LOG...
//
// The pattern comes from the shell in UTF-8 and is searched in Shift-JIS,
// exactly as the search commands search: the same matcher, the same folding.
// Logs are read through the log access layer, so a line here is a line
// everywhere else in the program (NUL, CR and 1Ah dropped, a final Ctrl-Z
// not part of the log, lines ended by LF). A line is matched whole, however
// long it is. Output: file:line:text in UTF-8. Exit 0 when a line was found,
// 1 when none was, 2 on an error (even when lines were found), like grep.
#include "driver/grep.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "match/fold.h"
#include "match/pattern.h"
#include "platform/encoding.h"
#include "platform/files.h"
#include "platform/sjis.h"
#include "reader/log_file.h"

namespace rova {

namespace {

constexpr int kPieceSize = 65536;

// The pattern in Shift-JIS, or false when some character has no Shift-JIS
// form (leaving it out would search for something else than was asked).
bool pattern_to_sjis(const char* utf8, std::string* out) {
    std::string_view s(utf8);
    out->clear();
    std::size_t i = 0;
    while (i < s.size()) {
        auto c = static_cast<uint8_t>(s[i]);
        std::size_t len = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 1;
        if (i + len > s.size()) len = s.size() - i;
        std::string one = utf8_to_sjis(s.substr(i, len));
        if (one.empty()) return false;
        *out += one;
        i += len;
    }
    return true;
}

// The next whole line of the open log without its LF, zero-terminated, and
// its length; nullptr at the end. A line that fits one piece is given where
// log_gets put it; a longer one is gathered in *long_line.
const char* next_line(std::string* long_line, std::size_t* len) {
    static char piece[kPieceSize];
    if (!log_gets(piece, kPieceSize)) return nullptr;
    std::size_t n = std::strlen(piece);
    if (n > 0 && piece[n - 1] == '\n') {
        piece[--n] = 0;
        *len = n;
        return piece;
    }
    long_line->assign(piece, n);
    while (log_gets(piece, kPieceSize)) {
        n = std::strlen(piece);
        if (n > 0 && piece[n - 1] == '\n') {
            long_line->append(piece, n - 1);
            break;
        }
        long_line->append(piece, n);
    }
    *len = long_line->size();
    return long_line->c_str();
}

// Standard output through one buffer.
class Output {
public:
    ~Output() { flush(); }
    void put(const char* s, std::size_t n) {
        if (used_ + n > sizeof buf_) flush();
        if (n > sizeof buf_) {
            std::fwrite(s, 1, n, stdout);
            return;
        }
        std::memcpy(buf_ + used_, s, n);
        used_ += n;
    }
    void put(char c) {
        if (used_ == sizeof buf_) flush();
        buf_[used_++] = c;
    }
    // A text of at most 16 bytes in a 16-byte array: copied whole, counted
    // for its length.
    void put16(const char (&s)[16], std::size_t n) {
        if (used_ + 16 > sizeof buf_) flush();
        std::memcpy(buf_ + used_, s, 16);
        used_ += n;
    }
    void flush() {
        if (used_) std::fwrite(buf_, 1, used_, stdout);
        used_ = 0;
        std::fflush(stdout);
    }

private:
    char buf_[1 << 16];
    std::size_t used_ = 0;
};

// The UTF-8 of each double-byte character, taken from the platform's table
// the first time the character is met.
struct PairUtf8 {
    char text[16];
    uint8_t len = 0xFF;  // not looked up yet
};

PairUtf8& pair_utf8(uint8_t lead, uint8_t trail) {
    static PairUtf8 table[256 * 256];
    PairUtf8& e = table[(lead << 8) | trail];
    if (e.len == 0xFF) {
        const char* t = sjis_pair_text(lead, trail).utf8;
        std::size_t n = std::min(std::strlen(t), sizeof e.text);
        std::memcpy(e.text, t, n);
        e.len = static_cast<uint8_t>(n);
    }
    return e;
}

// Writes the line in UTF-8, exactly as sjis_to_utf8 converts it.
void put_utf8(Output& out, const char* sjis, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
        auto c = static_cast<uint8_t>(sjis[i]);
        if (c < 0x80) {
            out.put(static_cast<char>(c));
        } else if (sjis_is_lead(c) && i + 1 < n && sjis_is_trail(static_cast<uint8_t>(sjis[i + 1]))) {
            PairUtf8& p = pair_utf8(c, static_cast<uint8_t>(sjis[++i]));
            out.put16(p.text, p.len);
        } else {
            const char* t = sjis_byte_text(c).utf8;
            out.put(t, std::strlen(t));
        }
    }
}

enum class FileResult { ok, cannot_open, gave_up };

FileResult grep_file(Output& out, const char* name, const char* pattern, bool* found) {
    FileStatus st;
    if (dos_stat(name, &st) && st.is_dir) return FileResult::cannot_open;
    if (!log_open(name)) return FileResult::cannot_open;
    FileResult result = FileResult::ok;
    std::string long_line;
    std::size_t name_len = std::strlen(name);
    unsigned long line_no = 0;
    const char* line;
    std::size_t len;
    while ((line = next_line(&long_line, &len))) {
        ++line_no;
        if (pattern_find(line, pattern)) {
            *found = true;
            char number[32];
            int n = std::snprintf(number, sizeof number, ":%lu:", line_no);
            out.put(name, name_len);
            out.put(number, static_cast<std::size_t>(n));
            put_utf8(out, line, len);
            out.put('\n');
        }
    }
    log_close();
    return result;
}

}  // namespace

int grep_main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: rova --grep PATTERN LOG...\n");
        return 2;
    }
    std::string pattern;
    if (!pattern_to_sjis(argv[1], &pattern)) {
        std::fprintf(stderr, "rova: the pattern has characters that Shift-JIS cannot hold\n");
        return 2;
    }
    if (!build_fold_table()) {
        std::fprintf(stderr, "rova: out of memory\n");
        return 2;
    }
    // A pattern that cannot be compiled is an error, not "no match".
    pattern_find("", pattern.c_str());
    if (pattern_last_status() == PatternStatus::too_long) {
        std::fprintf(stderr, "rova: the pattern is too long\n");
        return 2;
    }
    if (pattern_last_status() == PatternStatus::no_memory) {
        std::fprintf(stderr, "rova: out of memory\n");
        return 2;
    }
    bool found = false, error = false;
    {
        static Output out;
        for (int i = 2; i < argc; ++i) {
            FileResult r = grep_file(out, argv[i], pattern.c_str(), &found);
            if (r == FileResult::cannot_open) {
                out.flush();
                std::fprintf(stderr, "rova: %s: cannot open the file\n", argv[i]);
            }
            if (r != FileResult::ok) error = true;
        }
        out.flush();
    }
    pattern_release();
    release_fold_table();
    if (error) return 2;
    return found ? 0 : 1;
}

}  // namespace rova
