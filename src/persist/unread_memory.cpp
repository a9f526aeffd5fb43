#include "persist/unread_memory.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/files.h"
#include "platform/heap.h"
#include "platform/text.h"

namespace rova {

UnreadMemory unread_memory;

namespace {

// The value part of a slot for `key`: the text after "KEY ". Matching the
// whole key and its blank (rather than cutting the line at its first blank)
// keeps logs in directories whose names contain blanks findable.
const char* value_after_key(const char* line, const char* key, std::size_t key_len) {
    if (!line || key_len == 0) return nullptr;
    if (std::strncmp(line, key, key_len) != 0 || line[key_len] != ' ') return nullptr;
    return line + key_len + 1;
}

int32_t read_decimal(const char* p) {
    int64_t n = 0;
    while (*p >= '0' && *p <= '9') {
        n = n * 10 + (*p - '0');
        if (n > INT32_MAX) return INT32_MAX;
        ++p;
    }
    return static_cast<int32_t>(n);
}

int store_line(int slot, const std::string& text) {
    if (slot < 0) {
        for (int i = 0; i < kUnreadSlots; ++i) {
            if (!unread_memory.unread_lines[i]) {
                slot = i;
                break;
            }
        }
        if (slot < 0) return -1;  // all 1000 slots taken: this log is not remembered
    }
    char* copy = far_strdup(text.c_str());
    if (!copy) return -1;
    unread_memory.unread_lines[slot] = copy;
    return 0;
}

void free_slot(int slot) {
    if (slot < 0 || slot >= kUnreadSlots) return;
    far_free(unread_memory.unread_lines[slot]);
    unread_memory.unread_lines[slot] = nullptr;
}

bool all_digits(const char* p, const char* end) {
    if (p == end) return false;
    for (; p < end; ++p)
        if (*p < '0' || *p > '9') return false;
    return true;
}

// Where the value of a line begins, or nullptr for a line without a blank.
// The value is found from the end of the line (" @COUNT TIME", " COUNT"), so
// that a blank inside the key does not cut it; a line of no known form falls
// back to the text after its first blank.
const char* value_of_line(const char* line) {
    const char* first = std::strchr(line, ' ');
    if (!first) return nullptr;
    const char* end = line + std::strlen(line);
    const char* last = std::strrchr(line, ' ');
    if (last[1] == '@' && all_digits(last + 2, end)) return last + 1;  // " @COUNT"
    if (!all_digits(last + 1, end)) return first + 1;
    const char* prev = last;
    while (prev > line && prev[-1] != ' ') --prev;
    if (prev > line && prev[0] == '@' && all_digits(prev + 1, last)) return prev;  // " @COUNT TIME"
    return last + 1;                                                     // " COUNT"
}

// Creates the missing directories above `path` (a file name).
void make_parent_dirs(const char* path) {
    std::string p = dos_to_posix(path);
    for (std::size_t i = 1; i < p.size(); ++i) {
        if (p[i] != '/') continue;
        std::string dir = p.substr(0, i);
        FileStatus st;
        if (!dos_stat(dir.c_str(), &st)) dos_make_dir(dir.c_str());
    }
}

}  // namespace

void unread_memory_reset() {
    for (char*& line : unread_memory.unread_lines) {
        far_free(line);
        line = nullptr;
    }
    unread_memory.loaded = false;
    unread_memory.whole = true;
    unread_memory.unread_key_path[0] = 0;
    unread_memory.unread_log_path[0] = 0;
    unread_memory.unread_position = 0;
    unread_memory.touched.clear();
}

int load_unread_memory(const char* path) {
    unread_memory.loaded = true;
    DosFile f;
    if (!f.open(path, FileMode::read_text)) return 0;
    static char buf[kUnreadLineMax + 1];
    int slot = 0;
    while (slot < kUnreadSlots && f.gets(buf, sizeof buf)) {
        std::size_t len = std::strlen(buf);
        if (len == sizeof buf - 1 && buf[len - 1] != '\n') {
            // A line longer than any key: its rest is passed over, never
            // taken as a line of its own. (A shorter piece without its LF
            // is the last line, or a line with a NUL byte in it: the next
            // line is its own.)
            char rest[256];
            while (f.gets(rest, sizeof rest) && !std::strchr(rest, '\n')) {
            }
        }
        con_clean_line(buf);
        while (slot < kUnreadSlots && unread_memory.unread_lines[slot]) ++slot;
        if (slot >= kUnreadSlots) break;
        char* copy = far_strdup(buf);
        if (!copy) {
            unread_memory.whole = false;
            return -1;
        }
        unread_memory.unread_lines[slot++] = copy;
    }
    return 0;
}

int find_unread_line(const char* path, bool keep) {
    std::string key = dos_full_path(path);
    if (keep) {
        const std::size_t n = std::strlen(path);
        if (key.size() <= static_cast<std::size_t>(kUnreadKeyMax) && n <= static_cast<std::size_t>(kUnreadKeyMax)) {
            std::memcpy(unread_memory.unread_key_path, key.c_str(), key.size() + 1);
            std::memcpy(unread_memory.unread_log_path, path, n + 1);
        } else {
            unread_memory.unread_key_path[0] = 0;
            unread_memory.unread_log_path[0] = 0;
        }
    }
    for (int i = 0; i < kUnreadSlots; ++i) {
        if (value_after_key(unread_memory.unread_lines[i], key.c_str(), key.size())) return i;
    }
    return -1;
}

int32_t unread_start_value(int slot) {
    if (slot < 0 || slot >= kUnreadSlots || !unread_memory.unread_lines[slot]) return 0;
    const char* line = unread_memory.unread_lines[slot];
    const char* key = unread_memory.unread_key_path;
    const char* v = value_after_key(line, key, std::strlen(key));
    if (!v) {
        v = std::strchr(line, ' ');
        if (!v) return 0;
        ++v;
    }
    if (*v == '@') ++v;
    return read_decimal(v);
}

int update_unread_line(int slot) {
    if (slot >= 0 && slot < kUnreadSlots && unread_memory.unread_lines[slot]) {
        free_slot(slot);
    } else {
        slot = -1;
    }
    const int32_t pos = unread_memory.unread_position;
    const char* key = unread_memory.unread_key_path;
    if (*key) unread_memory.touched.insert(key);
    if (pos == 0 || !*key) return 0;
    char value[48];
    if (pos > 0) {
        std::snprintf(value, sizeof value, " %" PRId32, pos);
    } else {
        // The time of the log itself: the key names a file only on DOS.
        const char* log = unread_memory.unread_log_path[0] ? unread_memory.unread_log_path : key;
        FileStatus st;
        int64_t mtime = dos_stat(log, &st) ? st.mtime : 0;
        std::snprintf(value, sizeof value, " @%" PRId64 " %" PRId64, -static_cast<int64_t>(pos), mtime);
    }
    return store_line(slot, std::string(key) + value);
}

int put_unread_line(const char* key, const char* value) {
    const std::size_t key_len = std::strlen(key);
    int slot = -1;
    for (int i = 0; i < kUnreadSlots; ++i) {
        if (value_after_key(unread_memory.unread_lines[i], key, key_len)) {
            slot = i;
            break;
        }
    }
    free_slot(slot);
    unread_memory.touched.insert(key);
    return store_line(slot, std::string(key) + " " + value);
}

void drop_unread_line(const char* key) {
    const std::size_t key_len = std::strlen(key);
    for (int i = 0; i < kUnreadSlots; ++i)
        if (value_after_key(unread_memory.unread_lines[i], key, key_len)) free_slot(i);
    unread_memory.touched.insert(key);
}

int save_unread_memory(const char* path) {
    if (!unread_memory.whole) return -1;  // a part of the file would replace it whole
    make_parent_dirs(path);
    ReplaceLock lock;
    if (!lock.acquire(path)) return -1;
    ReplaceFile out(path, true);
    if (!out.ok()) return -1;
    const std::set<std::string>& touched = unread_memory.touched;
    std::set<std::string> written;
    bool ok = true;
    auto put = [&](const std::string& line) { ok = ok && out.file().puts(line.c_str()) && out.file().puts("\n"); };
    // This run's line for a key, or "" when it has none (removed).
    auto own_line = [](const std::string& key) -> std::string {
        for (const char* line : unread_memory.unread_lines)
            if (value_after_key(line, key.c_str(), key.size())) return line;
        return {};
    };
    // The key this run touched that a line belongs to, found as the lookups
    // find it (the key and a blank in front), the longest one first; "" for
    // a line of no touched key. Cutting the line at its value instead would
    // keep a stale line of odd form ("KEY 2@8 456") that the next lookup of
    // KEY still finds before this run's own.
    auto touched_key_of = [&touched](const char* line) -> std::string {
        const std::string* best = nullptr;
        for (const std::string& key : touched)
            if ((!best || key.size() > best->size()) && value_after_key(line, key.c_str(), key.size()))
                best = &key;
        return best ? *best : std::string();
    };

    // The file as it is now, read under the lock.
    DosFile in;
    if (in.open(path, FileMode::read_text, OpenCheck::regular)) {
        static char buf[kUnreadLineMax + 1];
        while (ok && in.gets(buf, sizeof buf)) {
            const std::size_t len = std::strlen(buf);
            if (len == sizeof buf - 1 && buf[len - 1] != '\n') {
                char rest[256];  // longer than any line the program writes: dropped
                while (in.gets(rest, sizeof rest) && !std::strchr(rest, '\n')) {
                }
                continue;
            }
            con_clean_line(buf);
            const std::string line = buf;
            const char* value = value_of_line(line.c_str());
            if (!value) continue;
            const std::string key = touched_key_of(line.c_str());
            if (!key.empty()) {
                // This run's line takes the place of the old one.
                if (written.insert(key).second) {
                    const std::string mine = own_line(key);
                    const char* v = mine.empty() ? nullptr : value_of_line(mine.c_str());
                    if (v && *v != '0') put(mine);
                }
                continue;
            }
            if (*value == '0') continue;
            put(line);
        }
    }
    // This run's new lines go last, in the order of the table.
    for (const char* line : unread_memory.unread_lines) {
        if (!line) continue;
        const char* value = value_of_line(line);
        if (!value) continue;
        const std::string key = touched_key_of(line);
        if (key.empty() || !written.insert(key).second) continue;
        if (*value != '0') put(line);
    }
    return ok && out.commit() ? 0 : -1;
}

}  // namespace rova
