#include "reader/dirs.h"

#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/encoding.h"
#include "platform/hooks.h"
#include "platform/sjis.h"
#include "reader/reader_texts.h"

namespace rova {
namespace {

std::string g_entered_from;  // current directory before enter_dir_creating

bool is_separator(char c) { return c == '\\' || c == '/'; }

// Offset of the first path element: after a drive prefix and a leading
// separator.
std::size_t first_element(const std::string& p) {
    std::size_t i = 0;
    if (p.size() >= 2 && p[1] == ':' && !sjis_is_lead(static_cast<uint8_t>(p[0]))) i = 2;
    if (i < p.size() && is_separator(p[i])) ++i;
    return i;
}

// Makes sure the directory p is there: an existing directory passes, a file
// of that name fails, a missing one is made.
bool ensure_dir(const std::string& p) {
    FileStatus st;
    if (dos_stat(p.c_str(), &st)) return st.is_dir;
    // Another run may make the same directory at the same moment: what
    // counts is that it is there afterwards.
    return dos_make_dir(p.c_str()) || (dos_stat(p.c_str(), &st) && st.is_dir);
}

// Walks p and makes each directory up to every separator (a double-byte
// character is passed over whole, so its second byte is never a separator).
// With `whole`, the complete path is a directory too.
bool make_dirs(const std::string& p, bool whole) {
    std::size_t i = first_element(p);
    while (i < p.size()) {
        if (sjis_pair_at(p.c_str(), static_cast<int>(i))) {
            i += 2;
            continue;
        }
        if (is_separator(p[i]) && !ensure_dir(p.substr(0, i))) return false;
        ++i;
    }
    return !whole || ensure_dir(p);
}

}  // namespace

bool open_creating_dirs(const char* path, FileMode mode, DosFile* out) {
    std::string p = path ? path : "";
    if (!p.empty() && make_dirs(p, false) && out->open(p.c_str(), mode)) return true;
    const std::string shown = name_for_screen(p);
    std::string msg(shown.size() + 64, '\0');
    std::snprintf(msg.data(), msg.size(), kTextFileOpenFailed, shown.c_str());
    ui_message_wait(msg.c_str());
    return false;
}

int enter_dir_creating(int, const char* dir) {
    // The directory as it is held, not its upper-cased key form: changing
    // back must not find a case twin ("Dir" beside "dir").
    g_entered_from = dos_working_dir();
    std::string d = dir ? dir : "";
    // One trailing separator goes, unless it is the whole path or the second
    // byte of a double-byte character.
    if (d.size() > 1 && is_separator(d.back())) {
        std::size_t i = 0;
        while (i < d.size() - 1) i += sjis_pair_at(d.c_str(), static_cast<int>(i)) ? 2 : 1;
        if (i == d.size() - 1) d.pop_back();
    }
    if (d.empty()) return 0;
    if (!make_dirs(d, true)) return -1;
    return dos_change_dir(d.c_str()) ? 0 : -1;
}

void leave_dir(int, const char* dir) {
    if (!g_entered_from.empty()) dos_change_dir(g_entered_from.c_str());
    if (dir && *dir) dos_change_dir(dir);
}

}  // namespace rova
