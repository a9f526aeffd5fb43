// The capture variables of a title: the script file's records for the
// title's kind are matched against its lines, and the first record that
// matches leaves its captures for the templates.
#include <cstring>
#include <string>

#include "output/capture_access.h"
#include "output/templates.h"
#include "reader/log_file.h"
#include "reader/script_pattern.h"
#include "store/title_store.h"

namespace rova {
namespace {

constexpr int kLineCap = 512;

// Reads the title's lines for the line escapes; none past its end.
class TitleLines : public PatternLines {
public:
    explicit TitleLines(uint32_t end) : end_(end) {}
    const char* next_line() override {
        if (end_ != 0 && log_tell() >= end_) return nullptr;
        if (!log_gets(buf_, kLineCap)) return nullptr;
        return buf_;
    }

private:
    uint32_t end_;
    char buf_[kLineCap];
};

// Stores each capture in its variable, cut to 80 bytes without a split
// character and without trailing blanks.
class CaptureSink : public PatternCaptures {
public:
    void capture(int number, const char* text, int len, int width) override {
        int16_t* w = nullptr;
        char* slot = capture_slot(number, &w);
        if (!slot) return;
        std::string v(text, static_cast<std::size_t>(len > 80 ? 80 : len));
        while (!v.empty() && v.back() == ' ') v.pop_back();
        std::memcpy(slot, v.data(), v.size());
        slot[v.size()] = 0;
        if (w) *w = static_cast<int16_t>(width);
    }
    void width(int number, int width) override {
        int16_t* w = nullptr;
        if (capture_slot(number, &w) && w) *w = static_cast<int16_t>(width);
    }
};

void clear_captures() {
    for (int n = 1; n <= 20; ++n) {
        int16_t* w = nullptr;
        if (char* s = capture_slot(n, &w)) s[0] = 0;
    }
}

// The "X" command of a record's action text: the character after it is
// passed over, then up to 20 characters say which capture variable each
// variable character names. The other commands are passed over as the
// reader does: "T" with its braced template, the four-character ones whole.
void apply_map(const char* actions) {
    if (!actions) return;
    const char* p = actions;
    auto at_end = [&p] { return !*p || *p == '\r' || *p == '\n'; };
    while (!at_end()) {
        const char c = *p;
        if (c == 'X') {
            ++p;
            if (at_end()) return;
            ++p;
            for (int n = 1; n <= 20 && !at_end(); ++n, ++p) {
                if (*p >= '1' && *p <= '9') capture_map_set(n, *p - '0');
                else if (*p >= 'A' && *p <= 'J') capture_map_set(n, *p - 'A' + 10);
                else break;
            }
        } else if (c == 'T') {
            while (!at_end() && *p != '}') ++p;
            if (*p == '}') ++p;
        } else if (c == 'F' || c == 'I' || c == 'C' || c == 'N' || (c >= 'a' && c <= 'z')) {
            for (int k = 0; k < 4 && !at_end(); ++k) ++p;
        } else {
            ++p;
        }
    }
}

}  // namespace

int extract_script_variables(TitleRecord* rec) {
    if (!capture_slot(0, nullptr) || !rec) return 0;
    TitleInfo* info = title_info(rec);
    if (!info || info->start_pos == info->end_pos) return 0;
    const uint32_t start = info->start_pos, end = info->end_pos;
    const uint16_t kind = rec->kind;
    const bool was_open = log_is_open();
    const uint32_t saved = was_open ? log_tell() : 0;
    int result = 0;
    char first[kLineCap];
    if (title_seek(rec, start) == 0 && log_gets(first, kLineCap)) {
        char* line0 = capture_slot(0, nullptr);
        std::string l(first);
        while (!l.empty() && (l.back() == '\n' || l.back() == '\r')) l.pop_back();
        if (l.size() > 80) l.resize(80);
        std::memcpy(line0, l.data(), l.size());
        line0[l.size()] = 0;
        clear_captures();
        capture_map_reset();
        const uint32_t after_first = log_tell();
        uint16_t k;
        const char* cond;
        const char* pattern;
        for (int i = 0; script_record_at(i, &k, &cond, &pattern); ++i) {
            if (k != kind) continue;
            log_seek(after_first);
            TitleLines lines(end);
            CaptureSink sink;
            const PatternResult r = pattern_match(cond ? cond : "", first, &lines, &sink);
            if (r.matched) {
                apply_map(pattern);
                result = 1;
                break;
            }
            clear_captures();
        }
    }
    if (was_open) {
        if (log_seek(saved) != 0) log_seek_end();
    }
    return result;
}

}  // namespace rova
