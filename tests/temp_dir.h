// A directory of a test's own for its logs, configurations and the files the
// program writes: made under $TMPDIR (else /tmp) and removed with all it
// holds, whatever the test left read-only. Tests type whole paths into the
// program's 50-byte name fields, as the design sizes them: a $TMPDIR of up
// to about 16 bytes leaves them the room they need.
//
//   TempDir tmp;                       // made at once; create() makes a fresh one
//   std::string log = tmp.write("a.log", bytes);
//   EXPECT_EQ(tmp.read("a.log"), bytes);
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>

namespace rova {

class TempDir {
public:
    TempDir() { create(); }
    ~TempDir() { remove(); }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    // A new, empty directory (the one before goes first).
    void create() {
        remove();
        const char* base = std::getenv("TMPDIR");
        std::string tmpl = std::string(base && *base ? base : "/tmp") + "/rova-XXXXXX";
        if (!::mkdtemp(tmpl.data())) {
            ADD_FAILURE() << "cannot make a directory like " << tmpl;
            return;
        }
        path_ = tmpl;
    }
    void remove() {
        if (path_.empty()) return;
        namespace fs = std::filesystem;
        std::error_code ec;
        // Whatever a test made unreadable or read-only is opened up first.
        fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
        for (auto it = fs::recursive_directory_iterator(path_, ec); !ec && it != fs::recursive_directory_iterator();
             it.increment(ec)) {
            if (it->is_directory(ec) && !it->is_symlink(ec))
                fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
        }
        fs::remove_all(path_, ec);
        if (ec) ADD_FAILURE() << "cannot remove " << path_ << ": " << ec.message();
        path_.clear();
    }

    const std::string& path() const { return path_; }
    std::string operator/(const std::string& rel) const { return path_ + "/" + rel; }

    // Writes bytes to rel, making the directories on the way; its path.
    std::string write(const std::string& rel, const std::string& bytes) const {
        const std::string p = *this / rel;
        std::error_code ec;
        std::filesystem::create_directories(std::filesystem::path(p).parent_path(), ec);
        std::ofstream(p, std::ios::binary) << bytes;
        return p;
    }
    std::string read(const std::string& rel) const { return read_file(*this / rel); }

    static std::string read_file(const std::string& p) {
        std::ifstream in(p, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }

private:
    std::string path_;
};

// The current directory is `dir` for as long as it lives: a test that names
// files as a user types them, relative and short, whatever $TMPDIR is (the
// message line cuts a long path).
class InDirectory {
public:
    explicit InDirectory(const std::string& dir) : old_(std::filesystem::current_path()) {
        std::filesystem::current_path(dir);
    }
    ~InDirectory() { std::filesystem::current_path(old_); }
    InDirectory(const InDirectory&) = delete;
    InDirectory& operator=(const InDirectory&) = delete;

private:
    std::filesystem::path old_;
};

}  // namespace rova
