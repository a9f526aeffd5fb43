// libFuzzer target: any bytes as ROVA.CFG. The first byte may also set a
// small far-heap budget so that the out-of-memory paths are reached.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "config/config_file.h"
#include "config/settings.h"
#include "platform/heap.h"
#include "platform/hooks.h"

namespace {

const std::string& input_path() {
    static const std::string p =
        (std::filesystem::temp_directory_path() / ("rova-config-fuzz-" + std::to_string(std::random_device{}())))
            .string();
    return p;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    using namespace rova;
    ui_hooks.message = [](const char*) {};
    {
        std::ofstream out(input_path(), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    if (size > 0 && (data[0] & 1)) heap_set_limit(heap_in_use() + data[0] * 8u);
    char path[kConfigPathCap + 1];
    std::snprintf(path, sizeof path, "%s", input_path().c_str());
    load_config(path, sizeof path);
    heap_set_limit(0);
    settings_reset();
    std::filesystem::remove(input_path());
    return 0;
}
