/*
 * Turns DOS-style names into POSIX paths and does the file work behind them: lookups, directory
 * operations, buffered reading and writing, and replacing a file whole. Names given by callers
 * pass through dos_to_posix before they reach a system call. DosFile::open and ReplaceFile both
 * end in DosFile::attach, which takes over a descriptor and sets the text or binary behaviour.
 * ReplaceFile writes beside the resolved target, and commit() syncs, names and renames the result
 * in that order. The PID in a temporary's name and the lock on it are what clean_stale_temporaries
 * goes by when it removes left-overs.
 */
#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <strings.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <set>

#include "platform/env.h"
#include "platform/sjis.h"

namespace rova {
namespace {

// Uses lstat, so a symbolic link whose target is missing still counts as existing and keeps its
// name as written.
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
        // The first match in directory order wins, so among names that differ only in case the
        // choice is up to the file system.
        if (::strcasecmp(e->d_name, elem.c_str()) == 0) {
            found = e->d_name;
            break;
        }
    }
    ::closedir(d);
    return found;
}

// A write beyond the file size limit (ulimit -f) must fail like a full disk,
// not end the program half way through a file.
void ignore_file_size_signal() {
    // The static initialiser runs once however many files are opened. With the signal ignored, an
    // oversized write returns an error instead.
    static const bool done = [] {
        ::signal(SIGXFSZ, SIG_IGN);
        return true;
    }();
    (void)done;
}

void fill_status(const struct stat& st, const std::string& p, FileStatus* status) {
    status->is_dir = S_ISDIR(st.st_mode);
    status->is_regular = S_ISREG(st.st_mode);
    // These two ask about the name, while the other fields come from `st`; `p` must therefore be
    // the path that `st` was taken from.
    status->readable = ::access(p.c_str(), R_OK) == 0;
    status->writable = ::access(p.c_str(), W_OK) == 0;
    status->size = static_cast<int64_t>(st.st_size);
    status->mtime = static_cast<int64_t>(st.st_mtime);
    status->dev = static_cast<uint64_t>(st.st_dev);
    status->ino = static_cast<uint64_t>(st.st_ino);
    // The mask drops the file type and keeps the permission bits with set-user-ID, set-group-ID
    // and sticky.
    status->mode = static_cast<uint32_t>(st.st_mode & 07777);
}

std::string parent_dir(const std::string& p) {
    const size_t slash = p.rfind('/');
    if (slash == std::string::npos) return ".";
    // "/a/b" gives "/a" and "/a" gives "/"; without the special case for slash 0 the latter would
    // come out empty.
    return p.substr(0, slash == 0 ? 1 : slash);
}

// The file a name stands for: symbolic links followed to the last one's
// target (which need not exist yet). The name itself when it is no link.
std::string follow_links(std::string p) {
    // The bound ends a circle of links such as a -> b -> a; the name reached by then is returned.
    for (int depth = 0; depth < 40; ++depth) {
        struct stat st;
        if (::lstat(p.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return p;
        char buf[PATH_MAX];
        // readlink does not terminate its result, so one byte is kept back for the zero.
        const ssize_t n = ::readlink(p.c_str(), buf, sizeof buf - 1);
        if (n <= 0) return p;
        buf[n] = 0;
        std::string next = buf;
        // A relative link counts from the directory that holds the link, not from the current one:
        // "/a/l" pointing to "b" gives "/a/b".
        if (next[0] != '/') next = parent_dir(p) + "/" + next;
        p = next;
    }
    return p;
}

// A rename is on disk for certain only when its directory has been synced too. Errors are dropped
// because the rename has already taken effect by then.
void sync_dir(const std::string& dir) {
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

// Temporary names: ".rova-PID-XXXXXX".
constexpr char kTempPrefix[] = ".rova-";

// The PID in a temporary name, 0 when the name is no temporary of ours.
// Names of the form ".rova-XXXXXX" (without a PID) were made by earlier
// versions; they give -1.
long temp_owner(const char* name) {
    const std::size_t plen = sizeof kTempPrefix - 1;
    if (std::strncmp(name, kTempPrefix, plen) != 0) return 0;
    const char* p = name + plen;
    const char* dash = std::strchr(p, '-');
    // Without a second dash only a six-character rest is the PID-less form; any other length is a
    // foreign file.
    if (!dash) return std::strlen(p) == 6 ? -1 : 0;
    if (dash == p || std::strlen(dash + 1) != 6) return 0;
    long pid = 0;
    for (const char* q = p; q < dash; ++q) {
        if (*q < '0' || *q > '9') return 0;
        pid = pid * 10 + (*q - '0');
        // The cap stops the number long before it could overflow. ".rova-123-abcdef" gives 123,
        // while a non-digit before the dash gives 0.
        if (pid > 99999999) return 0;
    }
    return pid;
}

// Signal 0 delivers nothing and only checks for the process. EPERM means it exists but belongs to
// another user. The test for pid > 0 matters because kill takes zero and negative numbers as
// process groups.
bool process_alive(long pid) { return pid > 0 && (::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM); }

}  // namespace

// Works in two passes: first the separators, then each element against the directory reached so
// far. "C:\Logs\A.TXT" becomes "/Logs/A.TXT", and then "/logs/a.txt" if only those spellings
// exist. A null path gives "".
std::string dos_to_posix(const char* path) {
    std::string p = path ? path : "";
    // Only the prefix goes, so "C:foo" becomes "foo" and stays relative to the current directory.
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
    // Empty elements add nothing, so "a//b" gives "a/b", while a slash at the end is kept.
    while (i <= p.size()) {
        size_t j = p.find('/', i);
        if (j == std::string::npos) j = p.size();
        std::string elem = p.substr(i, j - i);
        if (!elem.empty()) {
            // `out` is empty or ends in '/' at this point, because a slash is added whenever
            // another one follows in the input; joining needs no separator.
            std::string base = out;
            std::string cand = base + elem;
            // The exact name is tried first, and the directory is read only when that fails. After
            // a lost element there is no directory to search, so the remaining names are copied
            // unchanged.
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

// "C:" and the absolute path with '\' separators, "." and ".." taken out.
std::string dos_absolute_path(const char* path) {
    std::string posix = dos_to_posix(path);
    std::string abs;
    if (!posix.empty() && posix[0] == '/') {
        abs = posix;
    } else {
        char cwd[PATH_MAX];
        // When the current directory cannot be told, relative names are taken from the root.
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
            // This works on the text alone, without following symbolic links. A ".." at the root
            // has nothing to remove, so "/../a" gives "C:\a".
            if (!parts.empty()) parts.pop_back();
        } else if (!e.empty() && e != ".") {
            parts.push_back(e);
        }
        i = j + 1;
    }
    std::string out = "C:";
    for (auto& e : parts) out += "\\" + e;
    // The root itself needs its separator: "C:\" and not "C:".
    if (parts.empty()) out += "\\";
    return out;
}

std::string dos_full_path(const char* path) {
    std::string out = dos_absolute_path(path);
    for (size_t k = 0; k < out.size(); ++k) {
        auto c = static_cast<uint8_t>(out[k]);
        // A trail byte can have the value of a lower-case letter, as in the pair 83h 61h. Skipping
        // pairs whole keeps such a byte from being changed into another character.
        if (sjis_is_lead(c) && k + 1 < out.size() && sjis_is_trail(static_cast<uint8_t>(out[k + 1]))) {
            ++k;
            continue;
        }
        if (c >= 'a' && c <= 'z') out[k] = static_cast<char>(c - 'a' + 'A');
    }
    return out;
}

std::string dos_current_dir() { return dos_full_path("."); }

std::string dos_working_dir() { return dos_absolute_path("."); }

bool dos_change_dir(const char* path) { return ::chdir(dos_to_posix(path).c_str()) == 0; }

// The umask reduces these bits. Only the last directory is made; dos_make_parent_dirs makes the
// ones above it.
bool dos_make_dir(const char* path) { return ::mkdir(dos_to_posix(path).c_str(), 0777) == 0; }

bool dos_remove(const char* path) { return ::unlink(dos_to_posix(path).c_str()) == 0; }

bool dos_rename(const char* from, const char* to) {
    return ::rename(dos_to_posix(from).c_str(), dos_to_posix(to).c_str()) == 0;
}

bool dos_make_parent_dirs(const char* path) {
    const std::string p = dos_to_posix(path);
    // Starts at 1 so that a leading '/' is not taken for a directory to make. For "/a/b/c.txt" the
    // slashes found give "/a" and then "/a/b"; "c.txt" has none after it and is left alone.
    for (std::size_t i = 1; i < p.size(); ++i) {
        if (p[i] != '/') continue;
        const std::string dir = p.substr(0, i);
        struct stat st;
        if (::stat(dir.c_str(), &st) == 0) {
            if (!S_ISDIR(st.st_mode)) return false;
            continue;
        }
        // EEXIST is accepted because another process may have made the directory since the stat
        // above.
        if (::mkdir(dir.c_str(), 0777) != 0 && errno != EEXIST) return false;
    }
    return true;
}

bool dos_stat(const char* path, FileStatus* status) {
    std::string p = dos_to_posix(path);
    struct stat st;
    if (p.empty() || ::stat(p.c_str(), &st) != 0) return false;
    // `status` may be null when only existence matters.
    if (status) fill_status(st, p, status);
    return true;
}

bool dos_same_file(const char* a, const char* b) {
    FileStatus sa, sb;
    return dos_stat(a, &sa) && dos_stat(b, &sb) && dos_same_file(sa, sb);
}

bool dos_is_special(const char* path) {
    FileStatus st;
    return dos_stat(path, &st) && !st.is_dir && !st.is_regular;
}

// Returns the first plain file in PATH order. Execute permission is not looked at.
std::string dos_search_path(const char* name) {
    const char* path = env_get("PATH");
    if (!path) return {};
    std::string all = path;
    size_t i = 0;
    while (i <= all.size()) {
        size_t j = all.find(':', i);
        if (j == std::string::npos) j = all.size();
        std::string dir = all.substr(i, j - i);
        // An empty element is skipped; it does not stand for the current directory here.
        if (!dir.empty()) {
            // Going through dos_to_posix lets a program be found whatever case `name` is written
            // in.
            std::string cand = dos_to_posix((dir + "/" + name).c_str());
            struct stat st;
            if (::stat(cand.c_str(), &st) == 0 && S_ISREG(st.st_mode)) return cand;
        }
        i = j + 1;
    }
    return {};
}

// The file held so far is closed first. Clearing the source's pointer leaves one owner, so the
// FILE is closed once.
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

// Owns `fd` from the call on: it is closed here on failure and by close() otherwise, so callers
// must not close it again.
bool DosFile::attach(int fd, FileMode mode) {
    const char* m = "rb";
    switch (mode) {
        case FileMode::read_binary: case FileMode::read_text: m = "rb"; break;
        // fdopen does not truncate, even with "wb"; any emptying has to be done on the descriptor
        // beforehand.
        case FileMode::write_binary: case FileMode::write_text: m = "wb"; break;
        case FileMode::append_binary: case FileMode::append_text: m = "ab"; break;
        case FileMode::update_binary: case FileMode::update_create_binary: m = "r+b"; break;
    }
    fp_ = ::fdopen(fd, m);
    if (!fp_) {
        ::close(fd);
        return false;
    }
    // Line-end conversion is done by gets and puts according to this flag, not by stdio. Both
    // update modes count as binary.
    text_ = mode == FileMode::read_text || mode == FileMode::write_text || mode == FileMode::append_text;
    eof_ = false;
    return true;
}

// Any file already open is closed first, even if the new open then fails.
bool DosFile::open(const char* path, FileMode mode, OpenCheck check) {
    close();
    not_regular_ = false;
    int flags = O_CLOEXEC;
    bool reading = false;
    switch (mode) {
        case FileMode::read_binary: case FileMode::read_text: flags |= O_RDONLY; reading = true; break;
        case FileMode::write_binary: case FileMode::write_text: flags |= O_WRONLY | O_CREAT | O_TRUNC; break;
        case FileMode::append_binary: case FileMode::append_text: flags |= O_WRONLY | O_CREAT | O_APPEND; break;
        // Counts as reading because the file must already exist, unlike update_create_binary,
        // which makes it when missing.
        case FileMode::update_binary: flags |= O_RDWR; reading = true; break;
        case FileMode::update_create_binary: flags |= O_RDWR | O_CREAT; break;
    }
    if (!reading) ignore_file_size_signal();
    std::string p = dos_to_posix(path);
    if (p.empty()) return false;
    if (reading) {
        struct stat st;
        // POSIX lets a directory be opened read-only, so it has to be turned away before the open.
        if (::stat(p.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return false;
    }
    const bool regular_only = check == OpenCheck::regular;
    // A FIFO opened without O_NONBLOCK waits for its other end; a regular
    // file never blocks either way. O_TRUNC is left until the file is known
    // to be a plain one.
    int open_flags = flags;
    if (regular_only) open_flags = (open_flags | O_NONBLOCK) & ~O_TRUNC;
    int fd;
    do fd = ::open(p.c_str(), open_flags, 0666);
    while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        // A FIFO without a reader refuses a non-blocking writer.
        if (regular_only && errno == ENXIO) not_regular_ = true;
        return false;
    }
    if (regular_only) {
        struct stat st;
        // Checks the descriptor rather than the name, so the answer holds for the very file that
        // was opened.
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
            not_regular_ = true;
            ::close(fd);
            return false;
        }
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
        // Does the truncation held back above, now that the file is known to be a plain one.
        if ((flags & O_TRUNC) && ::ftruncate(fd, 0) != 0) {
            ::close(fd);
            return false;
        }
    }
    return attach(fd, mode);
}

// May be called repeatedly. The result of the last write-out is not reported, so a caller that
// needs to know calls flush() or sync() first.
void DosFile::close() {
    if (fp_) std::fclose(fp_);
    fp_ = nullptr;
}

std::size_t DosFile::read(void* buf, std::size_t n) { return fp_ ? std::fread(buf, 1, n, fp_) : 0; }

bool DosFile::write(const void* buf, std::size_t n) {
    return fp_ && std::fwrite(buf, 1, n, fp_) == n;
}

bool DosFile::seek(int64_t pos) {
    if (!fp_ || ::fseeko(fp_, static_cast<off_t>(pos), SEEK_SET) != 0) return false;
    // Lets gets read again after it stopped at the end or at a 1Ah byte.
    eof_ = false;
    return true;
}

int64_t DosFile::tell() { return fp_ ? static_cast<int64_t>(::ftello(fp_)) : -1; }

// Asks the system, so bytes still in the stdio buffer are not counted until they are flushed.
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
    // Leaves room for the closing zero. A longer line is returned in pieces by successive calls,
    // and only the last piece ends in LF.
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
        // CR is dropped wherever it stands and takes no room: "ab\r\n" is returned as "ab\n".
        if (text_ && c == '\r') continue;
        buf[n++] = static_cast<char>(c);
        if (c == '\n') break;
    }
    buf[n] = 0;
    // A last line without LF is still delivered: "ab" and then the end returns true, and the next
    // call returns false through eof_.
    return n > 0 || (any && !eof_);
}

bool DosFile::puts(const char* text) {
    if (!fp_) return false;
    if (!text_) return write(text, std::strlen(text));
    for (const char* p = text; *p; ++p) {
        // "a\n" is written as 61h 0Dh 0Ah. Text should hold bare LFs, since an existing CR is
        // written as well.
        if (*p == '\n' && std::fputc('\r', fp_) == EOF) return false;
        if (std::fputc(static_cast<unsigned char>(*p), fp_) == EOF) return false;
    }
    return true;
}

bool DosFile::flush() { return fp_ && std::fflush(fp_) == 0; }

// The flush must come first, as fsync knows nothing of data still in the stdio buffer.
bool DosFile::sync() { return flush() && ::fsync(::fileno(fp_)) == 0; }

// Bytes left in the buffer would otherwise be written after the cut and could lengthen the file
// again.
bool DosFile::truncate(int64_t n) { return flush() && ::ftruncate(::fileno(fp_), static_cast<off_t>(n)) == 0; }

// `readable` and `writable` stay false here, because they are checked by name and an open file
// gives none.
bool DosFile::status(FileStatus* status) {
    struct stat st;
    if (!fp_ || ::fstat(::fileno(fp_), &st) != 0) return false;
    if (status) {
        *status = FileStatus{};
        status->is_dir = S_ISDIR(st.st_mode);
        status->is_regular = S_ISREG(st.st_mode);
        status->size = static_cast<int64_t>(st.st_size);
        status->mtime = static_cast<int64_t>(st.st_mtime);
        status->dev = static_cast<uint64_t>(st.st_dev);
        status->ino = static_cast<uint64_t>(st.st_ino);
        status->mode = static_cast<uint32_t>(st.st_mode & 07777);
    }
    return true;
}

bool DosFile::lock() {
    if (!fp_) return false;
    int r;
    // A signal that interrupts the wait starts it again and is not taken for a failure.
    do r = ::flock(::fileno(fp_), LOCK_EX);
    while (r != 0 && errno == EINTR);
    return r == 0;
}

void DosFile::unlock() {
    if (fp_) ::flock(::fileno(fp_), LOCK_UN);
}

bool DosFile::written_elsewhere() {
#ifdef F_SETLEASE
    if (!fp_) return false;
    // A read lease is refused (EAGAIN) while the file is open for writing.
    // It is let go at once; a writer opening the file in between would send
    // SIGIO, which is ignored meanwhile rather than end the program.
    struct sigaction ignore {}, old {};
    // A signal's handling belongs to the whole process, so the old setting is saved here and put
    // back before the return.
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGIO, &ignore, &old);
    const int fd = ::fileno(fp_);
    bool busy = false;
    if (::fcntl(fd, F_SETLEASE, F_RDLCK) == 0)
        ::fcntl(fd, F_SETLEASE, F_UNLCK);
    else
        busy = errno == EAGAIN;
    ::sigaction(SIGIO, &old, nullptr);
    return busy;
#else
    return false;
#endif
}

// Does not report failure itself: ok() is false when no temporary could be made, and must be
// checked before writing.
ReplaceFile::ReplaceFile(const char* target, bool text_mode, const char* mode_from)
    : target_(follow_links(dos_to_posix(target))) {
    ignore_file_size_signal();
    // Taken from the resolved target and not from the link, since a rename works only within one
    // file system.
    dir_ = parent_dir(target_);
    clean_stale_temporaries(dir_.c_str());
    // The permission bits to keep: those of the file replaced (or of
    // mode_from); a new file is made with the umask's.
    struct stat st;
    bool keep = false;
    mode_t bits = 0;
    // With `mode_from` given, the target's own bits play no part; if that file is missing, the
    // umask's bits apply.
    const std::string from = mode_from ? dos_to_posix(mode_from) : target_;
    if (::stat(from.c_str(), &st) == 0) {
        keep = true;
        bits = st.st_mode & 07777;
    }
    int fd = -1;
#ifdef O_TMPFILE
    // Naming the file later needs /proc (linkat of /proc/self/fd/N).
    if (::access("/proc/self/fd", X_OK) == 0) {
        // The umask already applies to this open, so a new file made this way needs no change of
        // bits.
        fd = ::open(dir_.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
        unnamed_ = fd >= 0;
    }
#endif
    if (fd < 0) {
        // The PID lets temp_owner find the process that made the file.
        std::string tmpl = dir_ + "/" + kTempPrefix + std::to_string(static_cast<long>(::getpid())) + "-XXXXXX";
        std::vector<char> name(tmpl.begin(), tmpl.end());
        name.push_back(0);
        fd = ::mkostemp(name.data(), O_CLOEXEC);
        if (fd < 0) return;
        temp_ = name.data();
        // mkostemp makes 0600; a new file takes the umask's bits.
        if (!keep) {
            // The umask can be read only by setting it, so it is put back at once. A mask of 022
            // gives 0644.
            const mode_t mask = ::umask(0);
            ::umask(mask);
            bits = 0666 & ~mask;
            keep = true;
        }
    }
    ::flock(fd, LOCK_EX | LOCK_NB);  // ours while it lives
    // fchmod ignores the umask, so the kept bits arrive exactly.
    if (keep) ::fchmod(fd, bits);
    if (!file_.attach(fd, text_mode ? FileMode::write_text : FileMode::write_binary)) {
        // attach has already closed the descriptor, so only the name is left to remove.
        if (!temp_.empty()) ::unlink(temp_.c_str());
        temp_.clear();
    }
}

// After a successful commit() temp_ is empty and nothing is removed. An unnamed file disappears
// when it is closed.
ReplaceFile::~ReplaceFile() {
    file_.close();
    if (!temp_.empty()) ::unlink(temp_.c_str());
}

// Gives the unnamed file a temporary name beside the target.
bool ReplaceFile::name_temporary() {
    const int fd = ::fileno(file_.fp_);
    const std::string proc = "/proc/self/fd/" + std::to_string(fd);
    for (int attempt = 0; attempt < 100; ++attempt) {
        char suffix[8];
        static unsigned counter = 0;
        // The counter gives different values to files named within the same second by one process.
        const unsigned v = static_cast<unsigned>(::getpid()) * 2654435761u ^ static_cast<unsigned>(std::time(nullptr)) ^
                           (++counter * 40503u);
        static const char digits[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
        unsigned x = v;
        // Six characters, the length temp_owner requires; another length would hide the file from
        // the clean-up.
        for (int k = 0; k < 6; ++k) {
            suffix[k] = digits[x % 62];
            x = x / 62 + 7919u * static_cast<unsigned>(k + attempt);
        }
        suffix[6] = 0;
        const std::string name = dir_ + "/" + kTempPrefix + std::to_string(static_cast<long>(::getpid())) + "-" + suffix;
        // linkat never overwrites: a taken name gives EEXIST and another suffix is tried. The
        // /proc entry is itself a link to the open file, hence AT_SYMLINK_FOLLOW.
        if (::linkat(AT_FDCWD, proc.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
            temp_ = name;
            return true;
        }
        // Any other error would just repeat, so it ends the attempts.
        if (errno != EEXIST) break;
    }
    return false;
}

bool ReplaceFile::commit() {
    // The data must be on disk before the rename, or a crash could leave the target's name on an
    // incomplete file.
    if (!file_.is_open() || !file_.sync()) return false;
    if (unnamed_ && !name_temporary()) return false;
    // From here on the file has a name, so a commit() repeated after a failed rename does not link
    // it again.
    unnamed_ = false;
    if (::rename(temp_.c_str(), target_.c_str()) != 0) return false;
    // The temporary name is gone after the rename; clearing it keeps the destructor from unlinking
    // it.
    temp_.clear();
    file_.close();
    sync_dir(dir_);
    return true;
}

bool ReplaceLock::acquire(const char* path) {
    // A lock still held through the old descriptor would make the new request wait for itself.
    release();
    const std::string p = follow_links(dos_to_posix(path));
    const std::string dir = parent_dir(p);
    // Each round that finds the file replaced starts again; the bound ends this if it never
    // settles.
    for (int attempt = 0; attempt < 1000; ++attempt) {
        struct stat st;
        const bool exists = ::stat(p.c_str(), &st) == 0;
        const int fd = ::open(exists ? p.c_str() : dir.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | (exists ? 0 : O_DIRECTORY));
        if (fd < 0) {
            if (exists && errno == ENOENT) continue;  // removed meanwhile
            return false;
        }
        int r;
        do r = ::flock(fd, LOCK_EX);
        while (r != 0 && errno == EINTR);
        // Is the name still what was locked? Another run may have replaced
        // the file (or made it) while this one waited.
        struct stat held, now;
        const bool now_exists = ::stat(p.c_str(), &now) == 0;
        // A file must still have the device and inode that were locked. If inode 10 was locked
        // while another run renamed inode 11 over it, the lock on 10 is dropped and the next round
        // locks 11. With the directory locked, the file must still be missing.
        const bool same = r == 0 && ::fstat(fd, &held) == 0 &&
                          (exists ? now_exists && held.st_dev == now.st_dev && held.st_ino == now.st_ino : !now_exists);
        if (same) {
            fd_ = fd;
            return true;
        }
        ::close(fd);
    }
    return false;
}

// Closing the descriptor gives up the lock.
void ReplaceLock::release() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

void clean_stale_temporaries_beside(const char* path) {
    clean_stale_temporaries(parent_dir(follow_links(dos_to_posix(path))).c_str());
}

void clean_stale_temporaries(const char* dir) {
    static std::set<std::string> looked_at;
    const std::string d = dir && *dir ? dir : ".";
    // Noted before the directory is opened, so one that cannot be read is not tried again. The
    // spelling is the key: "." and its full path count as two.
    if (!looked_at.insert(d).second) return;
    DIR* h = ::opendir(d.c_str());
    if (!h) return;
    // Names are collected first and removed after the listing is closed, so the directory does not
    // change while it is read.
    std::vector<std::string> stale;
    const std::time_t now = std::time(nullptr);
    while (dirent* e = ::readdir(h)) {
        const long owner = temp_owner(e->d_name);
        if (owner == 0) continue;
        const std::string full = d + "/" + e->d_name;
        struct stat st;
        if (::lstat(full.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        // Its owner, while it runs, holds the lock; a file of a live PID may
        // be between its creation and its lock, unless it is old. Names of
        // earlier versions had no lock: only old ones go.
        const double age = std::difftime(now, st.st_mtime);
        if (owner < 0 && age < 3600) continue;
        // Age alone does not condemn a file: one of a live PID aged 700 seconds goes on to the
        // lock test below and stays if its owner holds the lock.
        if (owner > 0 && process_alive(owner) && age < 600) continue;
        const int fd = ::open(full.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0) continue;
        // Getting the lock without waiting shows that no process holds it.
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) stale.push_back(full);
        ::close(fd);
    }
    ::closedir(h);
    for (const std::string& f : stale) ::unlink(f.c_str());
}

bool dos_list_dir(const char* dir, std::vector<DirEntry>* out) {
    std::string d = dos_to_posix(dir);
    if (d.empty()) d = ".";
    DIR* h = ::opendir(d.c_str());
    if (!h) return false;
    // Cleared only once the directory is open, so a failed call leaves the caller's list as it
    // was.
    out->clear();
    while (dirent* e = ::readdir(h)) {
        if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
        DirEntry de;
        de.name = e->d_name;
        de.hidden = e->d_name[0] == '.';
        std::string full = d + "/" + e->d_name;
        struct stat st;
        // A link without a target fails here and is still listed, with size and time 0 and, by the
        // check below, as read-only.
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
