// Shared pieces of the driver tests: a scratch directory with small files,
// an argument vector the code may change in place, and every layer back to
// its start state before and after each test.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "config/run_options.h"
#include "config/settings.h"
#include "driver/command_line.h"
#include "driver/driver_state.h"
#include "persist/unread_memory.h"
#include "platform/env.h"
#include "platform/heap.h"
#include "reader/log_files.h"
#include "reset_state.h"
#include "temp_dir.h"

namespace rova::testing {

namespace fs = std::filesystem;

// argv as the program gets it: writable copies, argv[0] first.
class Args {
public:
    Args(std::initializer_list<std::string> args) : Args(std::vector<std::string>(args)) {}
    explicit Args(std::vector<std::string> args) : store_(std::move(args)) {
        store_.insert(store_.begin(), "rova");
        for (auto& s : store_) ptrs_.push_back(s.data());
        ptrs_.push_back(nullptr);
    }
    int argc() const { return static_cast<int>(store_.size()); }
    char** argv() { return ptrs_.data(); }

private:
    std::vector<std::string> store_;
    std::vector<char*> ptrs_;
};

class DriverTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Short (some settings that hold paths have room for 50 bytes).
        dir_ = tmp_.path();
        // Nothing of the user's own configuration or data is read or written.
        for (const char* v : {"XDG_CONFIG_HOME", "XDG_DATA_HOME"}) {
            const char* old = env_get(v);
            saved_env_.emplace_back(v, old ? std::optional<std::string>(old) : std::nullopt);
        }
        env_set("XDG_CONFIG_HOME", (dir_ / "config").string().c_str());
        env_set("XDG_DATA_HOME", (dir_ / "share").string().c_str());
        reset_state<Layer::driver>();
    }
    void TearDown() override {
        reset_state<Layer::driver>();
        for (auto& [name, value] : saved_env_) env_set(name.c_str(), value ? value->c_str() : nullptr);
    }

    // A file in the scratch directory; mtime in seconds since 1970 (0: now).
    std::string file(const std::string& name, const std::string& text = "data\n", int64_t mtime = 0) {
        fs::path p = dir_ / name;
        fs::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << text;
        if (mtime) {
            auto now_sys = std::chrono::system_clock::now();
            auto now_file = fs::file_time_type::clock::now();
            auto want = std::chrono::system_clock::time_point(std::chrono::seconds(mtime));
            fs::last_write_time(p, now_file + std::chrono::duration_cast<fs::file_time_type::duration>(want - now_sys));
        }
        return p.string();
    }
    std::string path(const std::string& name) const { return (dir_ / name).string(); }

    static std::string read_file(const std::string& p) {
        std::ifstream in(p, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }

    // The paths of the run's list relative to dir_.
    std::vector<std::string> list_names() const {
        std::vector<std::string> out;
        std::string prefix = dir_.string() + "/";
        for (int i = 1; i <= log_files.file_count; ++i) {
            std::string p = log_files.file_list[i] ? log_files.file_list[i] : "";
            if (p.rfind(prefix, 0) == 0) p = p.substr(prefix.size());
            out.push_back(p);
        }
        return out;
    }
    static std::string upper(std::string s) {
        for (char& c : s)
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        return s;
    }

    TempDir tmp_;
    fs::path dir_;
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_env_;
};

}  // namespace rova::testing
