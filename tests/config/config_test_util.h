// Helpers for the configuration tests: files written as Shift-JIS from
// UTF-8 text, a scratch directory that is also the current directory, and
// a recorder for the messages the loaders report.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "config/config_file.h"
#include "config/run_options.h"
#include "config/script_file.h"
#include "config/settings.h"
#include "platform/encoding.h"
#include "platform/env.h"
#include "platform/heap.h"
#include "platform/hooks.h"

namespace rova::testing {

inline std::string sj(const std::string& utf8) { return utf8_to_sjis(utf8); }
inline std::string u8(const char* sjis) { return sjis_to_utf8(sjis); }

inline void write_file(const std::filesystem::path& p, const std::string& bytes) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << bytes;
}

inline std::vector<std::string>& messages() {
    static std::vector<std::string> m;
    return m;
}

// Each test starts in an empty scratch directory with the defaults in
// place, no configuration reachable through the search, and a hook that
// records messages (as UTF-8).
class ConfigTest : public ::testing::Test {
protected:
    void SetUp() override {
        old_cwd_ = std::filesystem::current_path();
        dir_ = std::filesystem::temp_directory_path() /
               ("rova-config-" + std::to_string(std::random_device{}()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_ / "xdg");
        std::filesystem::current_path(dir_);
        save_env("XDG_CONFIG_HOME", (dir_ / "xdg").string().c_str());
        save_env("PATH", (dir_ / "bin").string().c_str());
        save_env("TEMP", nullptr);
        settings_reset();
        run_options_reset();
        script_release();
        config_path[0] = 0;
        messages().clear();
        ui_hooks.message = [](const char* t) { messages().push_back(sjis_to_utf8(t)); };
        startup_error_hook = [](const char* t, int) { messages().push_back(sjis_to_utf8(t)); };
        heap_base_ = heap_in_use();
    }

    void TearDown() override {
        settings_reset();
        script_release();
        EXPECT_EQ(heap_in_use(), heap_base_) << "far-heap blocks left behind";
        heap_set_limit(0);
        ui_hooks_reset();
        startup_error_hook_reset();
        for (auto it = saved_env_.rbegin(); it != saved_env_.rend(); ++it)
            env_set(it->first.c_str(), it->second.has ? it->second.value.c_str() : nullptr);
        std::filesystem::current_path(old_cwd_);
        std::filesystem::remove_all(dir_);
    }

    void save_env(const char* name, const char* value) {
        const char* old = env_get(name);
        saved_env_.push_back({name, {old != nullptr, old ? old : ""}});
        env_set(name, value);
    }

    // Writes a configuration (UTF-8 text, converted) and loads it.
    int load_text(const std::string& utf8, const char* name = "test.cfg") {
        write_file(dir_ / name, sj(utf8));
        std::string p = (dir_ / name).string();
        std::snprintf(path_, sizeof path_, "%s", p.c_str());
        return load_config(path_, sizeof path_);
    }
    // The same with the version line in front.
    int load(const std::string& body) { return load_text("V1.80 test\n" + body); }

    std::filesystem::path dir_;
    char path_[kConfigPathCap + 1] = {};

private:
    struct Saved {
        bool has;
        std::string value;
    };
    std::filesystem::path old_cwd_;
    std::vector<std::pair<std::string, Saved>> saved_env_;
    std::size_t heap_base_ = 0;
};

}  // namespace rova::testing
