// Files as the rest of the program relies on them: descriptors that no
// child program inherits, special files refused without waiting, whole-file
// replacement that leaves no temporary file behind and keeps permissions,
// and the clean-up of temporaries left by a crash.
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <pwd.h>
#include <utime.h>

#include "platform/env.h"
#include "platform/files.h"
#include "platform/process.h"

namespace rova {
namespace {

class FilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/rova-files-XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
    }
    void TearDown() override {
        ::alarm(0);
        ASSERT_EQ(std::system(("rm -rf '" + dir_ + "'").c_str()), 0);
    }
    std::string path(const std::string& name) const { return dir_ + "/" + name; }
    static void write_file(const std::string& p, const std::string& bytes) {
        std::ofstream(p, std::ios::binary | std::ios::trunc) << bytes;
    }
    static std::string read_file(const std::string& p) {
        std::ifstream in(p, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    std::vector<std::string> names() const {
        std::vector<DirEntry> entries;
        std::vector<std::string> v;
        if (dos_list_dir(dir_.c_str(), &entries))
            for (const DirEntry& e : entries) v.push_back(e.name);
        std::sort(v.begin(), v.end());
        return v;
    }
    static unsigned mode_of(const std::string& p) {
        struct stat st;
        return ::stat(p.c_str(), &st) == 0 ? st.st_mode & 0777 : 0;
    }

    std::string dir_;
};

// A text-mode read ends at a 1Ah byte and drops CRs; a binary read keeps
// both.
TEST_F(FilesTest, TextModeReadingStopsAtTheEndOfFileByte) {
    const std::string p = path("t.txt");
    write_file(p, "one\r\ntwo\r\n\x1a" "three\r\n");
    struct Case {
        FileMode mode;
        std::vector<std::string> lines;
    } cases[] = {
        {FileMode::read_text, {"one\n", "two\n"}},
        {FileMode::read_binary, {"one\r\n", "two\r\n", "\x1a" "three\r\n"}},
    };
    for (const Case& c : cases) {
        DosFile f;
        ASSERT_TRUE(f.open(p.c_str(), c.mode));
        std::vector<std::string> got;
        char buf[64];
        while (f.gets(buf, sizeof buf)) got.push_back(buf);
        EXPECT_EQ(got, c.lines);
    }
}

// A child program (the DOS shell, a user command) sees none of the files
// that ROVA holds open.
TEST_F(FilesTest, NoDescriptorReachesAChildProgram) {
    write_file(path("LOG.TXT"), "x\n");
    DosFile log;
    ASSERT_TRUE(log.open(path("LOG.TXT").c_str(), FileMode::read_binary));
    DosFile out;
    ASSERT_TRUE(out.open(path("OUT.TXT").c_str(), FileMode::append_binary, OpenCheck::regular));
    ReplaceFile rep(path("REP.TXT").c_str());
    ASSERT_TRUE(rep.ok());
    const std::string listing = path("fds");
    const std::string cmd = "ls -l /proc/$$/fd > '" + listing + "' 2>&1";
    ASSERT_TRUE(process_run_shell(cmd.c_str()).started);
    // Only the listing itself (the shell's output) is in the directory.
    std::istringstream seen(read_file(listing));
    for (std::string line; std::getline(seen, line);) {
        if (line.find(dir_) != std::string::npos) {
            EXPECT_EQ(line.substr(line.size() - 4), "/fds") << line;
        }
    }
}

// A FIFO or a device is no log and no output file: the open fails at once
// (it would wait for a writer, or read endless zero bytes), and says why.
TEST_F(FilesTest, SpecialFilesAreRefusedWithoutWaiting) {
    ASSERT_EQ(::mkfifo(path("fifo").c_str(), 0600), 0);
    write_file(path("plain"), "data");
    ::alarm(10);  // a blocking open ends the test instead of hanging it
    struct Case {
        std::string name;
        FileMode mode;
        bool opens;
    };
    const Case cases[] = {
        {path("fifo"), FileMode::read_binary, false},
        {path("fifo"), FileMode::append_binary, false},
        {path("fifo"), FileMode::write_binary, false},
        {"/dev/full", FileMode::update_binary, false},
        {"/dev/null", FileMode::read_binary, false},
        {path("plain"), FileMode::read_binary, true},
        {path("plain"), FileMode::update_binary, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name + " mode " + std::to_string(static_cast<int>(c.mode)));
        DosFile f;
        EXPECT_EQ(f.open(c.name.c_str(), c.mode, OpenCheck::regular), c.opens);
        EXPECT_EQ(f.not_regular(), !c.opens);
        EXPECT_EQ(dos_is_special(c.name.c_str()), !c.opens);
    }
    // Writing a plain file with truncation still truncates it.
    DosFile w;
    ASSERT_TRUE(w.open(path("plain").c_str(), FileMode::write_binary, OpenCheck::regular));
    w.close();
    EXPECT_EQ(read_file(path("plain")), "");
}

// Replacing a file: before commit() no name but the old file is there, after
// it only the new file; without commit() the old file stays and nothing else.
TEST_F(FilesTest, ReplacementLeavesNoTemporaryFile) {
    write_file(path("A.DAT"), "old");
    {
        ReplaceFile r(path("A.DAT").c_str());
        ASSERT_TRUE(r.ok());
        ASSERT_TRUE(r.file().write("new", 3));
        ASSERT_TRUE(r.file().flush());
        EXPECT_EQ(names(), std::vector<std::string>{"A.DAT"});
    }
    EXPECT_EQ(read_file(path("A.DAT")), "old");
    EXPECT_EQ(names(), std::vector<std::string>{"A.DAT"});
    ReplaceFile r(path("A.DAT").c_str());
    ASSERT_TRUE(r.file().write("new", 3));
    ASSERT_TRUE(r.commit());
    EXPECT_EQ(read_file(path("A.DAT")), "new");
    EXPECT_EQ(names(), std::vector<std::string>{"A.DAT"});
}

// The bits of the file replaced stay (or those of the file named as their
// source); a new file gets the umask's bits. A symbolic link stays a link
// and the file it names is the one replaced.
TEST_F(FilesTest, ReplacementKeepsPermissionsAndLinks) {
    const mode_t old_mask = ::umask(077);
    write_file(path("LOG"), "old");
    ::chmod(path("LOG").c_str(), 0640);
    {
        ReplaceFile r(path("LOG").c_str());
        ASSERT_TRUE(r.file().write("new", 3) && r.commit());
    }
    EXPECT_EQ(mode_of(path("LOG")), 0640u);
    {
        ReplaceFile r(path("NEW.DAT").c_str());
        ASSERT_TRUE(r.commit());
    }
    EXPECT_EQ(mode_of(path("NEW.DAT")), 0600u);
    ::umask(022);
    {
        ReplaceFile r(path("NEW2.DAT").c_str());
        ASSERT_TRUE(r.commit());
    }
    EXPECT_EQ(mode_of(path("NEW2.DAT")), 0644u);
    {
        ReplaceFile r(path("LOG.SAV").c_str(), false, path("LOG").c_str());
        ASSERT_TRUE(r.commit());
    }
    EXPECT_EQ(mode_of(path("LOG.SAV")), 0640u);
    ::umask(old_mask);

    ASSERT_EQ(::mkdir(path("real").c_str(), 0755), 0);
    write_file(path("real/TARGET.LOG"), "old");
    ASSERT_EQ(::symlink("real/TARGET.LOG", path("LINK.LOG").c_str()), 0);
    ReplaceFile r(path("LINK.LOG").c_str());
    ASSERT_TRUE(r.file().write("new", 3) && r.commit());
    struct stat st;
    ASSERT_EQ(::lstat(path("LINK.LOG").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(read_file(path("real/TARGET.LOG")), "new");
}

// Temporaries left by a crash go when the directory is next written to;
// one that a running program holds (its lock) stays, and so does a fresh
// one of a live process or of an earlier version.
TEST_F(FilesTest, StaleTemporariesAreRemovedOnlyWhenNobodyOwnsThem) {
    struct Case {
        const char* name;
        bool locked;     // held by a running program
        int age_hours;   // how old the file is
        bool removed;
    };
    const std::string me = std::to_string(static_cast<long>(::getpid()));
    const Case cases[] = {
        {".rova-9999999-abcdef", false, 0, true},    // its process is gone
        {".rova-9999999-lockd1", true, 0, false},    // still held
        {".rova-PID-livefr", false, 0, false},       // a live process, fresh
        {".rova-PID-liveol", false, 2, true},        // its PID was reused long after
        {".rova-a1b2c3", false, 0, false},           // an earlier version's, fresh
        {".rova-d4e5f6", false, 2, true},            // an earlier version's, old
        {".rova-notours.txt", false, 2, false},      // no temporary of ours
        {"LOG.TXT", false, 2, false},
    };
    std::vector<int> held;
    for (const Case& c : cases) {
        std::string n = c.name;
        if (n.find("PID") != std::string::npos) n.replace(n.find("PID"), 3, me);
        const std::string p = path("d/" + n);
        ASSERT_TRUE(dos_make_parent_dirs(p.c_str()));
        write_file(p, "x");
        if (c.age_hours) {
            const std::time_t t = std::time(nullptr) - c.age_hours * 3600;
            const struct utimbuf times = {t, t};
            ::utime(p.c_str(), &times);
        }
        if (c.locked) {
            const int fd = ::open(p.c_str(), O_RDONLY);
            ASSERT_EQ(::flock(fd, LOCK_EX), 0);
            held.push_back(fd);
        }
    }
    clean_stale_temporaries(path("d").c_str());
    for (int fd : held) ::close(fd);
    for (const Case& c : cases) {
        std::string n = c.name;
        if (n.find("PID") != std::string::npos) n.replace(n.find("PID"), 3, me);
        EXPECT_EQ(!dos_stat(path("d/" + n).c_str(), nullptr), c.removed) << c.name;
    }
}

// Two holders of one file take the lock in turn (a child process stands for
// another run).
TEST_F(FilesTest, LockIsSharedWithOtherProcesses) {
    write_file(path("CAT.LOG"), "");
    DosFile f;
    ASSERT_TRUE(f.open(path("CAT.LOG").c_str(), FileMode::update_binary));
    ASSERT_TRUE(f.lock());
    const std::string probe = "flock -n '" + path("CAT.LOG") + "' true";
    EXPECT_NE(process_run_shell(probe.c_str()).exit_code, 0);
    f.unlock();
    EXPECT_EQ(process_run_shell(probe.c_str()).exit_code, 0);
}

// Where ROVA.DAT and ROVA.CFG are looked for when the environment says
// nothing: the user's home from the password database, never the root.
TEST_F(FilesTest, WithoutHomeOrXdgTheUsersFilesStayOutOfTheRoot) {
    std::vector<std::pair<std::string, std::string>> saved;
    for (const char* v : {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME"}) {
        const char* old = env_get(v);
        saved.emplace_back(v, old ? old : std::string(1, '\0'));
    }
    const passwd* pw = ::getpwuid(::getuid());
    const std::string home = pw && pw->pw_dir && std::string(pw->pw_dir) != "/" ? pw->pw_dir : "";
    struct Case {
        const char* home;  // nullptr: unset
        const char* xdg;   // XDG_DATA_HOME and XDG_CONFIG_HOME
    } cases[] = {{nullptr, nullptr}, {"", ""}, {"/", nullptr}, {nullptr, "relative/dir"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.home ? c.home : "(unset)") + " / " + (c.xdg ? c.xdg : "(unset)"));
        env_set("HOME", c.home);
        env_set("XDG_DATA_HOME", c.xdg);
        env_set("XDG_CONFIG_HOME", c.xdg);
        const std::string data = env_data_dir(), config = env_config_dir();
        EXPECT_NE(data.rfind("/.", 0), 0u) << data;  // not "/.local/share/rova"
        EXPECT_NE(config.rfind("/.", 0), 0u) << config;
        if (!home.empty()) {
            EXPECT_EQ(data, home + "/.local/share/rova");
            EXPECT_EQ(config, home + "/.config/rova");
        } else {
            EXPECT_EQ(data.rfind(env_temp_dir() + "/rova-", 0), 0u) << data;
        }
    }
    env_set("XDG_DATA_HOME", "/x/data");
    EXPECT_EQ(env_data_dir(), "/x/data/rova");
    for (auto& [name, value] : saved) env_set(name.c_str(), value[0] ? value.c_str() : nullptr);
}

}  // namespace
}  // namespace rova
