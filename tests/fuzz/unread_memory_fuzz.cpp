// ROVA.DAT over arbitrary bytes: loading it, looking logs up, a run's lines
// put in, and saving it again (the merge under the lock that keeps the
// lines of other runs).
//
// The first byte's bit 0 sets a small far-heap budget, so that the load
// runs out of memory; the file must then be left exactly as it was. Else
// the saved file must give this run's lines back, hold no line the program
// could not have written, and keep no more lines than the file had plus the
// run's own.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "persist/unread_memory.h"
#include "platform/files.h"
#include "platform/heap.h"
#include "platform/hooks.h"
#include "fuzz_check.h"

using namespace rova;

namespace {

std::string read_all(const std::string& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

std::size_t count_lines(const std::string& s) {
    std::size_t n = 0;
    for (char c : s) n += c == '\n';
    return n + (!s.empty() && s.back() != '\n');
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    ui_hooks.message = ui_hooks.message_wait = ui_hooks.error_wait = [](const char*) {};
    static const std::string dir = [] {
        std::string d = (std::filesystem::temp_directory_path() / ("rova-unread-fuzz-" + std::to_string(getpid()))).string();
        dos_make_dir(d.c_str());
        return d;
    }();
    const std::string dat = dir + "/ROVA.DAT";
    const std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    {
        std::ofstream out(dat, std::ios::binary | std::ios::trunc);
        out << bytes;
    }

    unread_memory_reset();
    const bool short_of_memory = data[0] & 1;
    if (short_of_memory) heap_set_limit(heap_in_use() + (data[0] >> 1) * 16u);
    const int loaded = load_unread_memory(dat.c_str());
    heap_set_limit(0);

    // Lookups of what the file may hold, and this run's lines.
    const char* logs[] = {"C:\\A.LOG", "C:\\LOGS 01\\B.LOG", "C:\\C"};
    for (const char* l : logs) {
        const int slot = find_unread_line(l, false);
        check(slot >= -1 && slot < kUnreadSlots);
        unread_start_value(slot);
    }
    // As the driver does it: the log's line (if any) is replaced.
    const int own = find_unread_line("/logs/NEW.LOG", true);
    unread_memory.unread_position = 12;
    update_unread_line(own);
    const std::string new_key = unread_memory.unread_key_path;
    put_unread_line("C:\\CAT\\K.LOG", "@3");
    drop_unread_line("C:\\A.LOG");

    const int saved = save_unread_memory(dat.c_str());
    if (loaded != 0) {
        // A table that is not the whole file never replaces it.
        check(saved != 0 && read_all(dat) == bytes);
    } else if (saved == 0) {
        const std::string after = read_all(dat);
        check(count_lines(after) <= count_lines(bytes) + 2);
        std::istringstream lines(after);
        for (std::string line; std::getline(lines, line);) {
            check(!line.empty() && line.back() == '\r');
            line.pop_back();
            check(line.size() <= static_cast<std::size_t>(kUnreadLineMax));
            for (char c : line) check(static_cast<uint8_t>(c) >= 0x20);
            check(line.find(' ') != std::string::npos);
        }
        unread_memory_reset();
        check(load_unread_memory(dat.c_str()) == 0);
        const int slot = find_unread_line("/logs/NEW.LOG", true);
        check(slot >= 0 && unread_start_value(slot) == 12);
        check(find_unread_line("C:\\CAT\\K.LOG", false) >= 0);
    }
    unread_memory_reset();
    return 0;
}
