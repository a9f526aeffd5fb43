// Title content loading and the "カ" filters (see content.h).
//
// A load reads the title's stretch in raw pieces of at most 80 bytes
// (log_gets), builds one output line per piece, and carries the bytes that
// did not fit (a double-byte character at column 80, the rest after a TAB
// that reached the last columns) over to the next line as a remainder.
#include "reader/content.h"

#include <cstring>

#include "config/config_file.h"
#include "config/settings.h"
#include "platform/heap.h"
#include "platform/hooks.h"
#include "platform/sjis.h"
#include "platform/sjis_text.h"
#include "reader/log_file.h"
#include "reader/reader_texts.h"
#include "reader/script_pattern.h"
#include "store/title_store.h"

namespace rova {

char* content_lines[kContentSlots] = {};

namespace {

constexpr int kRawMax = 80;                  // bytes of one raw piece
constexpr const char* kQuoteMark = "＞"_sj;
constexpr const char* kColonMark = "："_sj;

bool starts_with(const char* line, const char* prefix) {
    return std::strncmp(line, prefix, std::strlen(prefix)) == 0;
}

// The raw piece and what is left of it.
struct Piece {
    char buf[kRawMax + 4] = {};
    int len = 0;
    int used = 0;  // first byte not yet taken
};

// Reads a fresh piece; false at the end of the file.
bool read_piece(Piece& p) {
    p.len = p.used = 0;
    if (!log_gets(p.buf, kRawMax + 1)) return false;
    p.len = static_cast<int>(std::strlen(p.buf));
    return true;
}

// Moves the remainder to the front and, unless it holds its line end,
// tops it up from the log to at most 80 bytes.
void carry_remainder(Piece& p) {
    const int rest = p.len - p.used;
    std::memmove(p.buf, p.buf + p.used, static_cast<size_t>(rest));
    p.len = rest;
    p.used = 0;
    p.buf[p.len] = 0;
    if (p.len > 0 && p.buf[p.len - 1] == '\n') return;
    if (p.len < kRawMax && log_gets(p.buf + p.len, kRawMax + 1 - p.len))
        p.len = static_cast<int>(std::strlen(p.buf));
}

// A piece that log_gets cut after the first byte of a double-byte character
// gets the second byte too, so that a character is never split.
void complete_last_pair(Piece& p) {
    if (p.len == 0 || p.buf[p.len - 1] == '\n') return;
    int j = 0;
    while (j < p.len) {
        if (j + 1 == p.len && sjis_is_lead(static_cast<uint8_t>(p.buf[j]))) {
            char extra[2];
            if (log_gets(extra, 2)) {
                p.buf[p.len++] = extra[0];
                p.buf[p.len] = 0;
            }
            return;
        }
        j += sjis_pair_at(p.buf, j) ? 2 : 1;
    }
}

// Builds one output line (at most 80 columns, LF and zero added room) from
// the piece. Returns its length; *last gets the last byte looked at.
int build_line(Piece& p, bool for_display, char* out, uint8_t* last) {
    const int tab = settings.tab_width < 1 ? 1 : settings.tab_width;
    int n = 0;
    int col = 1;
    while (p.used < p.len) {
        const int i = p.used;
        const auto b = static_cast<uint8_t>(p.buf[i]);
        *last = b;
        if (b == 0x08) {
            if (col == 1 || n == 0) {
                col = 1;  // nothing before it on this line
            } else if (i > 0 && p.buf[i - 1] == ' ' && p.buf[i + 1] == '\n') {
                // The remains of the service's paging prompt stay as they
                // are, as long as the line has room for them.
                if (col > kContentColumns) break;
                out[n++] = static_cast<char>(b);
                ++col;
            } else {
                --n;
                --col;
            }
            ++p.used;
            continue;
        }
        if (col >= kContentColumns + 1) break;  // 80 columns are full
        if (sjis_pair_at(p.buf, i)) {
            if (col >= kContentColumns) break;  // the character goes to the next line
            out[n++] = p.buf[i];
            out[n++] = p.buf[i + 1];
            p.used += 2;
            col += 2;
            continue;
        }
        out[n++] = static_cast<char>(b);
        ++p.used;
        ++col;
        if (b == '\n') break;
        if (b == '\t' && for_display) {
            while ((col - 1) % tab != 0) ++col;
            if (col >= kContentColumns) break;
        }
    }
    out[n] = 0;
    return n;
}

// Stores a line in slot k; false when memory ran out (reported here).
bool store_line(int k, const char* line, int len) {
    auto* copy = static_cast<char*>(far_alloc(static_cast<size_t>(len) + 1));
    if (!copy) {
        ui_message(kMsgNoMemory);
        return false;
    }
    std::memcpy(copy, line, static_cast<size_t>(len) + 1);
    content_lines[k] = copy;
    return true;
}

// Removes u lines at slot k; the lines after them move up.
void remove_lines(int k, int u, int* count) {
    for (int i = k; i < k + u; ++i) free_content_line(i);
    for (int i = k; i + u < *count; ++i) {
        content_lines[i] = content_lines[i + u];
        content_lines[i + u] = nullptr;
    }
    *count -= u;
}

bool room_list_line(const char* line) {
    return (starts_with(line, "- ") && std::strstr(line, "MES(") != nullptr) || starts_with(line, kTextRoomLine);
}

// The content line table as the subject lines of a pattern.
class ContentLines : public PatternLines {
public:
    explicit ContentLines(int k) : k_(k) {}
    const char* next_line() override {
        if (k_ + 1 >= kContentSlots || !content_lines[k_ + 1]) return nullptr;
        return content_lines[++k_];
    }

private:
    int k_;
};

}  // namespace

void free_content_line(int i) {
    if (i < 0 || i >= kContentSlots) return;
    far_free(content_lines[i]);
    content_lines[i] = nullptr;
}

void free_content_lines() {
    for (int i = 0; i < kContentSlots && content_lines[i]; ++i) free_content_line(i);
}

int content_line_count() {
    int n = 0;
    while (n < kContentSlots && content_lines[n]) ++n;
    return n;
}

int match_line_filter(const char* line) {
    for (int i = 0; i < kKaLineMax && settings.ka_lines[i]; ++i) {
        const char* e = settings.ka_lines[i];
        if ((e[0] == '1' || e[0] == '2') && starts_with(line, e + 1)) return e[0] - '0';
    }
    return 0;
}

int match_multiline_filters(int k) {
    for (int i = 0; i < kKaLineMax && settings.ka_lines[i]; ++i) {
        const char* e = settings.ka_lines[i];
        if (e[0] != '3') continue;
        const int u = match_content_pattern(e + 1, k);
        if (u != 0) return u;
    }
    return 0;
}

int match_content_pattern(const char* pattern, int k) {
    if (!pattern || pattern[0] == 0 || k < 0 || k >= kContentSlots || !content_lines[k]) return 0;
    ContentLines lines(k);
    const PatternResult r = pattern_match(pattern, content_lines[k], &lines, nullptr);
    return r.matched ? 1 + r.lines_moved : 0;
}

int load_content(TitleRecord* rec, int for_display) {
    for (auto& slot : content_lines) slot = nullptr;
    if (!rec) return 0;
    TitleInfo* info = title_info(rec);
    if (!info || info->start_pos == info->end_pos) return 0;
    const uint32_t start = info->start_pos;
    const uint32_t end = info->end_pos;
    // A start the log no longer reaches (the file shrank) has nothing to show;
    // reading on from wherever the position was would show another title.
    if (title_seek(rec, start) != 0) return 0;
    if (log_tell() == end) return 0;

    const bool filters = settings.ka_mode != 0;
    Piece piece;
    char out[kContentColumns + 8];
    int count = 0;
    bool pending = false;  // the last line stored is a '2' line waiting for its follower
    for (;;) {
        if (count >= kContentLineLimit) break;
        const bool remainder = piece.used < piece.len;
        if (remainder) {
            carry_remainder(piece);
        } else {
            if (end != 0 && log_tell() >= end) break;
            if (!read_piece(piece)) break;
        }
        complete_last_pair(piece);
        uint8_t last = 0;
        int len = build_line(piece, for_display != 0, out, &last);
        // The log's last line may lack its line end; the content never does.
        if (log_eof() && piece.used >= piece.len && last != '\n') {
            out[len++] = '\n';
            out[len] = 0;
        }
        if (filters) {
            if (pending) {
                pending = false;
                if (starts_with(out, kQuoteMark) || starts_with(out, kColonMark)) {
                    free_content_line(--count);
                    continue;
                }
            } else {
                const int f = match_line_filter(out);
                if (f == 1) continue;
                if (f == 2) pending = true;
            }
        }
        if (len == 0) {
            // Every byte of the piece was erased by backspaces.
            pending = false;
            continue;
        }
        if (!store_line(count, out, len)) {
            pending = false;
            break;
        }
        ++count;
    }
    if (pending) free_content_line(--count);
    if (filters) {
        for (int k = 0; k < count;) {
            const int u = match_multiline_filters(k);
            if (u == 0) ++k;
            else remove_lines(k, u, &count);
        }
        if (rec->kind == title_kind::forum_message && settings.ka_mode == 3) {
            while (count > 1 && room_list_line(content_lines[count - 1])) free_content_line(--count);
        }
        if (for_display && settings.ka_mode >= 2) {
            while (count > 1 && content_lines[count - 1][0] == '\n') free_content_line(--count);
        }
    }
    return count + 1;
}

}  // namespace rova
