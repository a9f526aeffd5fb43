#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "platform/env.h"
#include "platform/sjis.h"

namespace rova {
namespace {

bool exists(const std::string& p) {
    struct stat st;
    return ::lstat(p.c_str(), &st) == 0;
}

// The name in `dir` that equals `elem` ignoring ASCII case, or "".
std::string find_case_insensitive(const std::string& dir, const std::string& elem) {
    DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
    if (!d) return {};
    std::string found;
    while (dirent* e = ::readdir(d)) {
        if (::strcasecmp(e->d_name, elem.c_str()) == 0) {
            found = e->d_name;
            break;
        }
    }
    ::closedir(d);
    return found;
}

}  // namespace

std::string dos_to_posix(const char* path) {
    std::string p = path ? path : "";
    if (p.size() >= 2 && p[1] == ':' && std::isalpha(static_cast<unsigned char>(p[0]))) p.erase(0, 2);
    // Separators: a '\' that is the trail byte of a double-byte character is
    // not a separator.
    for (size_t i = 0; i < p.size(); ++i) {
        if (sjis_is_lead(static_cast<uint8_t>(p[i])) && i + 1 < p.size() &&
            sjis_is_trail(static_cast<uint8_t>(p[i + 1]))) {
            ++i;
            continue;
        }
        if (p[i] == '\\') p[i] = '/';
    }
    if (p.empty()) return p;
    // Resolve element by element.
    std::string out = p[0] == '/' ? "/" : "";
    size_t i = p[0] == '/' ? 1 : 0;
    bool lost = false;  // once an element is missing the rest is taken as written
    while (i <= p.size()) {
        size_t j = p.find('/', i);
        if (j == std::string::npos) j = p.size();
        std::string elem = p.substr(i, j - i);
        if (!elem.empty()) {
            std::string base = out;
            std::string cand = base + elem;
            if (!lost && elem != "." && elem != ".." && !exists(cand)) {
                std::string dir = base.empty() ? "." : base;
                std::string alt = find_case_insensitive(dir, elem);
                if (!alt.empty())
                    cand = base + alt;
                else
                    lost = true;
            }
            out = cand;
            if (j < p.size()) out += '/';
        } else if (j < p.size() && !out.empty() && out.back() != '/') {
            out += '/';
        }
        i = j + 1;
    }
    return out;
}

std::string dos_full_path(const char* path) {
    std::string posix = dos_to_posix(path);
    std::string abs;
    if (!posix.empty() && posix[0] == '/') {
        abs = posix;
    } else {
        char cwd[PATH_MAX];
        if (!::getcwd(cwd, sizeof cwd)) std::strcpy(cwd, "/");
        abs = cwd;
        if (abs.back() != '/') abs += '/';
        abs += posix;
    }
    // Normalise "." and ".." elements.
    std::vector<std::string> parts;
    size_t i = 0;
    while (i <= abs.size()) {
        size_t j = abs.find('/', i);
        if (j == std::string::npos) j = abs.size();
        std::string e = abs.substr(i, j - i);
        if (e == "..") {
            if (!parts.empty()) parts.pop_back();
        } else if (!e.empty() && e != ".") {
            parts.push_back(e);
        }
        i = j + 1;
    }
    std::string out = "C:";
    for (auto& e : parts) out += "\\" + e;
    if (parts.empty()) out += "\\";
    for (size_t k = 0; k < out.size(); ++k) {
        auto c = static_cast<uint8_t>(out[k]);
        if (sjis_is_lead(c) && k + 1 < out.size() && sjis_is_trail(static_cast<uint8_t>(out[k + 1]))) {
            ++k;
            continue;
        }
        if (c >= 'a' && c <= 'z') out[k] = static_cast<char>(c - 'a' + 'A');
    }
    return out;
}

std::string dos_current_dir() { return dos_full_path("."); }

bool dos_change_dir(const char* path) { return ::chdir(dos_to_posix(path).c_str()) == 0; }

bool dos_make_dir(const char* path) { return ::mkdir(dos_to_posix(path).c_str(), 0777) == 0; }

bool dos_remove(const char* path) { return ::unlink(dos_to_posix(path).c_str()) == 0; }

bool dos_rename(const char* from, const char* to) {
    return ::rename(dos_to_posix(from).c_str(), dos_to_posix(to).c_str()) == 0;
}

bool dos_stat(const char* path, FileStatus* status) {
    std::string p = dos_to_posix(path);
    struct stat st;
    if (p.empty() || ::stat(p.c_str(), &st) != 0) return false;
    if (status) {
        status->is_dir = S_ISDIR(st.st_mode);
        status->readable = ::access(p.c_str(), R_OK) == 0;
        status->writable = ::access(p.c_str(), W_OK) == 0;
        status->size = static_cast<int64_t>(st.st_size);
        status->mtime = static_cast<int64_t>(st.st_mtime);
    }
    return true;
}

std::string dos_search_path(const char* name) {
    const char* path = env_get("PATH");
    if (!path) return {};
    std::string all = path;
    size_t i = 0;
    while (i <= all.size()) {
        size_t j = all.find(':', i);
        if (j == std::string::npos) j = all.size();
        std::string dir = all.substr(i, j - i);
        if (!dir.empty()) {
            std::string cand = dos_to_posix((dir + "/" + name).c_str());
            struct stat st;
            if (::stat(cand.c_str(), &st) == 0 && S_ISREG(st.st_mode)) return cand;
        }
        i = j + 1;
    }
    return {};
}

DosFile& DosFile::operator=(DosFile&& o) noexcept {
    if (this != &o) {
        close();
        fp_ = o.fp_;
        text_ = o.text_;
        eof_ = o.eof_;
        o.fp_ = nullptr;
    }
    return *this;
}

bool DosFile::open(const char* path, FileMode mode) {
    close();
    const char* m = "rb";
    switch (mode) {
        case FileMode::read_binary: case FileMode::read_text: m = "rb"; break;
        case FileMode::write_binary: case FileMode::write_text: m = "wb"; break;
        case FileMode::append_binary: case FileMode::append_text: m = "ab"; break;
        case FileMode::update_binary: m = "r+b"; break;
    }
    text_ = mode == FileMode::read_text || mode == FileMode::write_text || mode == FileMode::append_text;
    eof_ = false;
    std::string p = dos_to_posix(path);
    if (p.empty()) return false;
    if (mode == FileMode::read_binary || mode == FileMode::read_text || mode == FileMode::update_binary) {
        struct stat st;
        if (::stat(p.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return false;
    }
    fp_ = std::fopen(p.c_str(), m);
    return fp_ != nullptr;
}

void DosFile::close() {
    if (fp_) std::fclose(fp_);
    fp_ = nullptr;
}

std::size_t DosFile::read(void* buf, std::size_t n) { return fp_ ? std::fread(buf, 1, n, fp_) : 0; }

bool DosFile::write(const void* buf, std::size_t n) {
    return fp_ && std::fwrite(buf, 1, n, fp_) == n;
}

bool DosFile::seek(int64_t pos) { return fp_ && ::fseeko(fp_, static_cast<off_t>(pos), SEEK_SET) == 0; }

int64_t DosFile::tell() { return fp_ ? static_cast<int64_t>(::ftello(fp_)) : -1; }

int64_t DosFile::size() {
    if (!fp_) return -1;
    struct stat st;
    if (::fstat(::fileno(fp_), &st) != 0) return -1;
    return static_cast<int64_t>(st.st_size);
}

bool DosFile::gets(char* buf, std::size_t cap) {
    if (!fp_ || eof_ || cap == 0) return false;
    std::size_t n = 0;
    bool any = false;
    while (n + 1 < cap) {
        int c = std::fgetc(fp_);
        if (c == EOF) {
            eof_ = true;
            break;
        }
        any = true;
        if (text_ && c == 0x1A) {
            eof_ = true;
            break;
        }
        if (text_ && c == '\r') continue;
        buf[n++] = static_cast<char>(c);
        if (c == '\n') break;
    }
    buf[n] = 0;
    return n > 0 || (any && !eof_);
}

bool DosFile::puts(const char* text) {
    if (!fp_) return false;
    if (!text_) return write(text, std::strlen(text));
    for (const char* p = text; *p; ++p) {
        if (*p == '\n' && std::fputc('\r', fp_) == EOF) return false;
        if (std::fputc(static_cast<unsigned char>(*p), fp_) == EOF) return false;
    }
    return true;
}

bool DosFile::flush() { return fp_ && std::fflush(fp_) == 0; }

ReplaceFile::ReplaceFile(const char* target, bool text_mode) : target_(dos_to_posix(target)) {
    std::string dir = ".";
    size_t slash = target_.rfind('/');
    if (slash != std::string::npos) dir = target_.substr(0, slash == 0 ? 1 : slash);
    std::string tmpl = dir + "/.rova-XXXXXX";
    std::vector<char> name(tmpl.begin(), tmpl.end());
    name.push_back(0);
    int fd = ::mkstemp(name.data());
    if (fd < 0) return;
    ::close(fd);
    temp_ = name.data();
    // Keep the permissions of the file being replaced.
    struct stat st;
    if (::stat(target_.c_str(), &st) == 0) ::chmod(temp_.c_str(), st.st_mode & 07777);
    else ::chmod(temp_.c_str(), 0644);
    file_.open(temp_.c_str(), text_mode ? FileMode::write_text : FileMode::write_binary);
}

ReplaceFile::~ReplaceFile() {
    file_.close();
    if (!temp_.empty()) ::unlink(temp_.c_str());
}

bool ReplaceFile::commit() {
    if (!file_.is_open() || !file_.flush()) return false;
    file_.close();
    int fd = ::open(temp_.c_str(), O_RDONLY);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
    if (::rename(temp_.c_str(), target_.c_str()) != 0) return false;
    temp_.clear();
    return true;
}

bool dos_list_dir(const char* dir, std::vector<DirEntry>* out) {
    std::string d = dos_to_posix(dir);
    if (d.empty()) d = ".";
    DIR* h = ::opendir(d.c_str());
    if (!h) return false;
    out->clear();
    while (dirent* e = ::readdir(h)) {
        if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
        DirEntry de;
        de.name = e->d_name;
        de.hidden = e->d_name[0] == '.';
        std::string full = d + "/" + e->d_name;
        struct stat st;
        if (::stat(full.c_str(), &st) == 0) {
            de.is_dir = S_ISDIR(st.st_mode);
            de.size = static_cast<int64_t>(st.st_size);
            de.mtime = static_cast<int64_t>(st.st_mtime);
        }
        de.read_only = ::access(full.c_str(), W_OK) != 0;
        out->push_back(std::move(de));
    }
    ::closedir(h);
    return true;
}

}  // namespace rova
