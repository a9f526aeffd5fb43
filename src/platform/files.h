// Files and directories with DOS semantics on a POSIX machine.
//
// There is one drive, C:. A drive prefix "X:" is accepted in any path and
// means the same POSIX root. '\' and '/' both separate path elements. When
// an element does not exist under its exact name, a case-insensitive match in
// its directory is used (an exact match always wins), so names upper-cased as
// DOS does still find their files.
//
// Text-mode reads drop CR and end at a 1Ah byte; text-mode writes turn each
// LF into CR LF. Binary mode passes bytes unchanged.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace rova {

// The POSIX path for a DOS-style path, with the case-insensitive lookup
// applied to every element that exists. A relative path stays relative.
std::string dos_to_posix(const char* path);

// "C:" followed by the absolute path with '\' separators and single-byte
// letters upper-cased (Shift-JIS pairs are left as they are).
std::string dos_full_path(const char* path);

// The current directory in the full-path form ("C:\HOME\USER").
std::string dos_current_dir();
bool dos_change_dir(const char* path);
bool dos_make_dir(const char* path);
bool dos_remove(const char* path);
bool dos_rename(const char* from, const char* to);  // replaces `to` when it exists

struct FileStatus {
    bool is_dir = false;
    bool readable = false;
    bool writable = false;
    int64_t size = 0;
    int64_t mtime = 0;  // seconds since the epoch
};

// false when the path does not exist.
bool dos_stat(const char* path, FileStatus* status);

// Searches `name` in each directory of PATH; returns the path found or "".
std::string dos_search_path(const char* name);

enum class FileMode { read_binary, read_text, write_binary, write_text, append_binary, append_text,
                      update_binary };

// An open file. Closed by its destructor on every path.
class DosFile {
public:
    DosFile() = default;
    ~DosFile() { close(); }
    DosFile(const DosFile&) = delete;
    DosFile& operator=(const DosFile&) = delete;
    DosFile(DosFile&& o) noexcept : fp_(o.fp_), text_(o.text_), eof_(o.eof_) { o.fp_ = nullptr; }
    DosFile& operator=(DosFile&& o) noexcept;

    bool open(const char* path, FileMode mode);
    void close();
    bool is_open() const { return fp_ != nullptr; }

    // Binary reads and writes; read returns the count read (0 at the end).
    std::size_t read(void* buf, std::size_t n);
    bool write(const void* buf, std::size_t n);
    bool seek(int64_t pos);
    int64_t tell();
    int64_t size();

    // Text mode: like fgets. Reads at most cap-1 bytes up to and including
    // LF, drops CR, stops for good at 1Ah. Returns false at the end.
    bool gets(char* buf, std::size_t cap);
    // Text mode: writes the text, each LF as CR LF.
    bool puts(const char* text);
    bool flush();

private:
    std::FILE* fp_ = nullptr;
    bool text_ = false;
    bool eof_ = false;
};

// Writing a file whole and renaming it over the old one: a crash at any
// moment leaves the old file or the new one. The temporary file is created
// in the target's directory; commit() flushes, syncs and renames; a
// ReplaceFile destroyed without commit() removes its temporary file.
class ReplaceFile {
public:
    explicit ReplaceFile(const char* target, bool text_mode = false);
    ~ReplaceFile();
    ReplaceFile(const ReplaceFile&) = delete;
    ReplaceFile& operator=(const ReplaceFile&) = delete;

    bool ok() const { return file_.is_open(); }
    DosFile& file() { return file_; }
    bool commit();

private:
    std::string target_;
    std::string temp_;
    DosFile file_;
};

// One entry of a directory listing.
struct DirEntry {
    std::string name;
    bool is_dir = false;
    bool hidden = false;     // name starts with '.'
    bool read_only = false;  // not writable by the user
    int64_t size = 0;
    int64_t mtime = 0;
};

// The entries of a directory (without "." and ".."), in no particular order.
// false when the directory cannot be read.
bool dos_list_dir(const char* dir, std::vector<DirEntry>* out);

}  // namespace rova
