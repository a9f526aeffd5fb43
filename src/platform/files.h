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
//
// Files are opened by the name as given (or as a listing returned it); the
// upper-cased full path of dos_full_path is a lookup key and a display form,
// never a name to open. Every descriptor is close-on-exec, so no child
// program inherits a log or an output file.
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
// letters upper-cased (Shift-JIS pairs are left as they are): the key of the
// unread memory and the title cache, never a name to open.
std::string dos_full_path(const char* path);
// The same with the letters as they are: a name that opens the same file.
std::string dos_absolute_path(const char* path);

// The current directory in the full-path form ("C:\HOME\USER"): a key and a
// display form, like dos_full_path.
std::string dos_current_dir();
// The current directory as "C:" and its absolute path with '\' separators,
// letters as the file system holds them ("C:\home\user"): the form to change
// back to, which finds the same directory when another differs only in case.
std::string dos_working_dir();
bool dos_change_dir(const char* path);
bool dos_make_dir(const char* path);
bool dos_remove(const char* path);
bool dos_rename(const char* from, const char* to);  // replaces `to` when it exists

// Makes every missing directory above the file name `path` (the file itself
// is not made). false when a directory on the way cannot be made.
bool dos_make_parent_dirs(const char* path);

struct FileStatus {
    bool is_dir = false;
    bool is_regular = false;  // a plain file (not a FIFO, device or socket)
    bool readable = false;
    bool writable = false;
    int64_t size = 0;
    int64_t mtime = 0;  // seconds since the epoch
    uint64_t dev = 0, ino = 0;  // the file's identity
    uint32_t mode = 0;          // permission bits
};

// false when the path does not exist (a symbolic link is followed).
bool dos_stat(const char* path, FileStatus* status);

// Whether two statuses are of one file (by identity, whatever the names).
inline bool dos_same_file(const FileStatus& a, const FileStatus& b) { return a.dev == b.dev && a.ino == b.ino; }
// Whether both names exist and are one file.
bool dos_same_file(const char* a, const char* b);

// A name that exists but is neither a directory nor a plain file: a FIFO, a
// device or a socket, which ROVA never reads as a log or writes as output.
bool dos_is_special(const char* path);

// Searches `name` in each directory of PATH; returns the path found or "".
std::string dos_search_path(const char* name);

enum class FileMode { read_binary, read_text, write_binary, write_text, append_binary, append_text,
                      update_binary, update_create_binary };

// What an open accepts: any file, or only a plain file, opened without
// waiting (a FIFO or device fails at once instead of blocking the program).
enum class OpenCheck { any, regular };

// An open file. Closed by its destructor on every path.
class DosFile {
public:
    DosFile() = default;
    ~DosFile() { close(); }
    DosFile(const DosFile&) = delete;
    DosFile& operator=(const DosFile&) = delete;
    DosFile(DosFile&& o) noexcept : fp_(o.fp_), text_(o.text_), eof_(o.eof_) { o.fp_ = nullptr; }
    DosFile& operator=(DosFile&& o) noexcept;

    bool open(const char* path, FileMode mode, OpenCheck check = OpenCheck::any);
    void close();
    bool is_open() const { return fp_ != nullptr; }
    // After a failed open with OpenCheck::regular: the name was no plain file.
    bool not_regular() const { return not_regular_; }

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
    // Flushes and asks the system to put the data on the disk.
    bool sync();
    // Cuts the file to n bytes (what was buffered is written first).
    bool truncate(int64_t n);
    // The status of the open file itself (not of a name).
    bool status(FileStatus* st);

    // An advisory lock on the file itself, shared with every process that
    // locks it: lock waits until the other holders let go. Closing the file
    // releases it.
    bool lock();
    void unlock();

    // For a file opened for reading: whether another open file (of any
    // process) has it open for writing, as a terminal program keeps its
    // capture log. Where the system cannot tell (not the file's owner, a
    // file system without leases), false.
    bool written_elsewhere();

private:
    friend class ReplaceFile;
    bool attach(int fd, FileMode mode);

    std::FILE* fp_ = nullptr;
    bool text_ = false;
    bool eof_ = false;
    bool not_regular_ = false;
};

// Writing a file whole and renaming it over the old one: a crash at any
// moment leaves the old file or the new one, and no temporary file.
//
// The new file is made in the target's directory without a name (O_TMPFILE)
// where the file system allows it, and given a name only in commit(), just
// before the rename; elsewhere it has a name of the form ".rova-PID-XXXXXX"
// from the start. Either way it is locked while it lives, so that
// clean_stale_temporaries can tell a left-over from one in use. commit()
// flushes, syncs, renames and syncs the directory; a ReplaceFile destroyed
// without commit() leaves nothing behind.
//
// A target that is a symbolic link is written through it: the link stays and
// the file it names is replaced. The new file has the permission bits of the
// file it replaces, or of `mode_from` when given (a backup gets the bits of
// the log it copies); a new name gets the umask's.
class ReplaceFile {
public:
    explicit ReplaceFile(const char* target, bool text_mode = false, const char* mode_from = nullptr);
    ~ReplaceFile();
    ReplaceFile(const ReplaceFile&) = delete;
    ReplaceFile& operator=(const ReplaceFile&) = delete;

    bool ok() const { return file_.is_open(); }
    DosFile& file() { return file_; }
    // The file that commit() replaces (the symbolic link followed).
    const std::string& target() const { return target_; }
    bool commit();

private:
    bool name_temporary();

    std::string target_;
    std::string dir_;
    std::string temp_;   // the temporary file's name; "" while it has none
    bool unnamed_ = false;
    DosFile file_;
};

// The lock that guards a read-merge-replace of one file against other runs
// doing the same: held from before the file is read until after the new one
// has taken its name. It is the advisory lock of the file itself; while the
// file does not exist yet, that of its directory (so that nothing is made
// just to be locked, and no lock file is left). A run that waited while
// another replaced the file finds the new file and locks that one.
class ReplaceLock {
public:
    ReplaceLock() = default;
    ~ReplaceLock() { release(); }
    ReplaceLock(const ReplaceLock&) = delete;
    ReplaceLock& operator=(const ReplaceLock&) = delete;

    // Waits for the lock of `path`. false when neither the file nor its
    // directory can be opened (nothing is locked then).
    bool acquire(const char* path);
    void release();

private:
    int fd_ = -1;
};

// Removes the temporary files of ReplaceFile in dir that no running program
// owns any more (left by a crash). Each directory is looked at once per run.
void clean_stale_temporaries(const char* dir);
// The same for the directory that holds the file `path`.
void clean_stale_temporaries_beside(const char* path);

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
