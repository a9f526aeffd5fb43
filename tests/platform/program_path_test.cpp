// A bare program name is found as the shell finds it: the first PATH
// directory with an executable regular file of exactly that name.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/env.h"
#include "platform/program_path.h"

namespace rova {
namespace {

namespace fs = std::filesystem;

class ProgramPathTest : public testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/rova-path-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        const char* path = env_get("PATH");
        saved_path_ = path ? path : "";
        saved_cwd_ = fs::current_path();
    }
    void TearDown() override {
        env_set("PATH", saved_path_.c_str());
        fs::current_path(saved_cwd_);
        fs::remove_all(dir_);
    }
    // dir_/sub/name, a file with the given mode bits.
    std::string file(const std::string& sub, const std::string& name, fs::perms mode) {
        fs::create_directories(dir_ / sub);
        const fs::path p = dir_ / sub / name;
        std::ofstream(p) << "#!/bin/sh\n";
        fs::permissions(p, mode);
        return p.string();
    }
    std::string place(const std::string& sub) { return (dir_ / sub).string(); }

    fs::path dir_, saved_cwd_;
    std::string saved_path_;
};

TEST_F(ProgramPathTest, TheFirstExecutableFileOfThatNameInPath) {
    const auto rw = fs::perms::owner_read | fs::perms::owner_write;
    const auto rwx = rw | fs::perms::owner_exec;
    file("plain", "rova", rw);                       // not executable
    fs::create_directories(dir_ / "dir" / "rova");   // a directory
    file("other", "ROVA", rwx);                      // another name
    const std::string want = file("here", "rova", rwx);
    file("later", "rova", rwx);
    const std::string path = "/nonexistent:" + place("plain") + ":" + place("dir") + ":" + place("other") + ":" +
                             place("here") + ":" + place("later");
    env_set("PATH", path.c_str());
    EXPECT_EQ(program_path("rova"), want);
    // A name with a directory in it is the path already; a name found
    // nowhere stays as it is.
    EXPECT_EQ(program_path("./rova"), "./rova");
    EXPECT_EQ(program_path("/usr/bin/rova"), "/usr/bin/rova");
    EXPECT_EQ(program_path("rova-none"), "rova-none");
    // An empty entry is the current directory.
    file("cwd", "tool", rwx);
    fs::current_path(dir_ / "cwd");
    env_set("PATH", (place("plain") + "::" + place("later")).c_str());
    EXPECT_EQ(program_path("tool"), "./tool");
}

}  // namespace
}  // namespace rova
