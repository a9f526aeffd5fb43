// The file selector on the headless console over a real temporary
// directory, which is also the current directory while a test runs. Times
// are shown in UTC so that a listing line can be written out in full.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <string>
#include <vector>

#include "files/file_selector.h"
#include "persist/unread_memory.h"
#include "platform/env.h"
#include "platform/files.h"
#include "platform/heap.h"
#include "reader/log_files.h"
#include "screen/headless_fixture.h"
#include "screen/list_actions.h"
#include "temp_dir.h"

namespace rova {

// 2024-01-02 03:04:05 UTC, and a day later.
constexpr int64_t kTime = 1704164645;
constexpr int64_t kLater = kTime + 86400;

// The user's shell for one test: a script at `script_path` with `body`,
// put into SHELL; the old value comes back afterwards.
class StandInShell {
public:
    StandInShell(const std::string& script_path, const std::string& body) {
        had_ = env_get("SHELL") != nullptr;
        if (had_) old_ = env_get("SHELL");
        std::ofstream(script_path, std::ios::binary) << "#!/bin/sh\n" << body << "\n";
        ::chmod(script_path.c_str(), 0755);
        env_set("SHELL", script_path.c_str());
    }
    ~StandInShell() { env_set("SHELL", had_ ? old_.c_str() : nullptr); }
    StandInShell(const StandInShell&) = delete;
    StandInShell& operator=(const StandInShell&) = delete;

private:
    bool had_ = false;
    std::string old_;
};

class FilesScreen : public HeadlessScreen {
protected:
    void reset_layers() override { reset_state<Layer::files>(); }
    void SetUp() override {
        HeadlessScreen::SetUp();
        old_tz_ = env_get("TZ") ? env_get("TZ") : "";
        had_tz_ = env_get("TZ") != nullptr;
        env_set("TZ", "UTC");
        tzset();
        tmp_.create();
        dir_ = tmp_.path();
        char cwd[PATH_MAX];
        ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
        old_cwd_ = cwd;
        ASSERT_EQ(chdir(dir_.c_str()), 0);
    }
    void TearDown() override {
        if (chdir(old_cwd_.c_str()) != 0) ADD_FAILURE() << "cannot go back to " << old_cwd_;
        tmp_.remove();
        env_set("TZ", had_tz_ ? old_tz_.c_str() : nullptr);
        tzset();
        HeadlessScreen::TearDown();
    }

    std::string path(const std::string& rel) const { return dir_ + "/" + rel; }
    void make_file(const std::string& rel, const std::string& bytes = "T x\r\n", int64_t mtime = kTime) {
        std::ofstream(path(rel), std::ios::binary) << bytes;
        set_time(rel, mtime);
    }
    void make_dir(const std::string& rel) { ASSERT_EQ(mkdir(path(rel).c_str(), 0755), 0) << rel; }
    // Directories change their time as entries are made: set it last.
    void set_time(const std::string& rel, int64_t mtime = kTime) {
        timespec ts[2] = {{static_cast<time_t>(mtime), 0}, {static_cast<time_t>(mtime), 0}};
        ASSERT_EQ(utimensat(AT_FDCWD, path(rel).c_str(), ts, 0), 0) << rel;
    }
    static std::string read_all(const std::string& dos_path) {
        DosFile f;
        if (!f.open(dos_path.c_str(), FileMode::read_binary)) return "(cannot open)";
        std::string s;
        char buf[256];
        while (std::size_t n = f.read(buf, sizeof buf)) s.append(buf, n);
        return s;
    }

    // The prompt as a caller uses it; "<ESC>" when the user cancelled.
    std::string ask(const std::string& start = "", std::size_t cap = 129) {
        std::vector<char> buf(cap, 0);
        std::copy(start.begin(), start.end(), buf.begin());
        if (!ask_log_file(sj("ﾛｸﾞﾌｧｲﾙ名 = ").c_str(), buf.data(), cap)) return "<ESC>";
        return buf.data();
    }
    void type(const std::string& utf8) {
        con.text(utf8);
        con.key(TermKey::enter);
    }

    // What the screen shows when the script reaches this point.
    struct Shot {
        std::vector<std::string> rows;  // rows 1..26 as UTF-8, index 0 = row 1
        std::vector<std::string> attrs;
        const std::string& operator[](int r) const { return rows[static_cast<std::size_t>(r - 1)]; }
        // The text inside the listing window on row r (columns 17 on).
        std::string in_window(int r, int first_col = 17) const {
            const std::string& s = rows[static_cast<std::size_t>(r - 1)];
            return s.size() > static_cast<std::size_t>(first_col - 1) ? s.substr(static_cast<std::size_t>(first_col - 1))
                                                                    : std::string();
        }
        uint8_t attr(int col, int r) const { return static_cast<uint8_t>(attrs[static_cast<std::size_t>(r - 1)][static_cast<std::size_t>(col - 1)]); }
    };
    void snap() {
        con.action([this] {
            Shot s;
            for (int r = 1; r <= 26; ++r) {
                s.rows.push_back(con.row_text(r));
                std::string a;
                for (int c = 1; c <= 80; ++c) a.push_back(static_cast<char>(con.attr_at(c, r)));
                s.attrs.push_back(a);
            }
            shots_.push_back(s);
        });
    }
    static uint8_t colour(int index) { return settings.color_table[static_cast<std::size_t>(index)]; }

    TempDir tmp_;
    std::string dir_;
    std::string old_cwd_;
    std::string old_tz_;
    bool had_tz_ = false;
    std::vector<Shot> shots_;
};

}  // namespace rova
