// libFuzzer target: any bytes as the script file. The first byte may also
// set a small far-heap budget so that the out-of-memory paths are reached.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "config/config_file.h"
#include "config/run_options.h"
#include "config/script_file.h"
#include "platform/heap.h"

namespace {

const std::string& input_path() {
    static const std::string p =
        (std::filesystem::temp_directory_path() / ("rova-script-fuzz-" + std::to_string(std::random_device{}())))
            .string();
    return p;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    using namespace rova;
    startup_error_hook = [](const char*, int) {};
    {
        std::ofstream out(input_path(), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    run_options_reset();
    run_options.script_level = 1;
    std::snprintf(run_options.script_path, sizeof run_options.script_path, "%s", input_path().c_str());
    if (size > 0 && (data[0] & 1)) heap_set_limit(heap_in_use() + data[0] * 128u);
    if (load_script(0) == 0) {
        // The table must end within its room, and every record text must lie
        // inside the loaded text.
        int n = 0;
        while (script_records[n].t1 != 0 || n < script_record_count) {
            const ScriptRecord& r = script_records[n];
            if (r.pattern < script_text || r.pattern > script_text + size) __builtin_trap();
            if (++n >= kScriptRecordRoom) __builtin_trap();
        }
    }
    heap_set_limit(0);
    script_release();
    config_path[0] = 0;
    std::filesystem::remove(input_path());
    return 0;
}
