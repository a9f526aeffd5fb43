// The TYPE display: the title through the terminal-safe filter
// (platform/type_filter.h).
#include "screen/type_display.h"

#include <chrono>
#include <thread>

#include "config/settings.h"
#include "platform/hooks.h"
#include "platform/type_filter.h"
#include "reader/log_file.h"
#include "screen/console.h"
#include "screen/keyboard.h"
#include "screen/screen_state.h"
#include "screen/screen_texts.h"
#include "store/title_store.h"

namespace rova {
namespace {

constexpr std::size_t kChunk = 512;  // bytes written at once when there is no pause

// Keys typed while the log runs are dropped; ESC stops it.
bool stop_key(const FmrKey& k) { return !k.pair && k.c == 0x1B; }

}  // namespace

void type_display(TitleRecord* rec) {
    const TitleInfo* info = title_info(rec);
    if (!info) return;
    const uint32_t start = info->start_pos, end = info->end_pos;
    const LineMode mode = con_line_mode();
    const UiHooks saved_hooks = ui_hooks;

    con_clear_screen();
    con_restore(1);
    con_lines_restore(0);
    screen_state.screen_lines = static_cast<int16_t>(con_screen_lines());

    ConsoleDevice& d = con_device();
    const long delay_us = static_cast<long>(settings.type_delay) * settings.type_delay;
    auto put = [&d](const std::string& s) {
        if (!s.empty()) d.write_raw(s.data(), s.size());
    };
    if (title_seek(rec, start) == 0) {
        TypeFilter filter;
        std::string pending;
        char buf[kChunk];
        while (end == 0 || log_tell() < end) {
            std::size_t n = 0;
            // Byte by byte while pausing; otherwise a chunk at a time.
            const std::size_t want = delay_us > 0 ? 1 : kChunk;
            while (n < want && (end == 0 || log_tell() < end)) {
                const int c = log_getc();
                if (c < 0) break;
                buf[n++] = static_cast<char>(c);
            }
            if (n == 0) break;
            put(filter.feed(buf, n));
            if (delay_us > 0) std::this_thread::sleep_for(std::chrono::microseconds(delay_us));
            if (con_key_ready() && stop_key(d.read_key())) {
                put(filter.finish());
                put("\r\n");
                break;
            }
        }
        put(filter.finish());
    }
    // The plain terminal, not the screen, is showing now: the prompt goes
    // on its message line.
    put(kTerminalPlain);
    con_plain_prompt(kPromptPressKey);
    con_wait_key();
    con_setup(1);
    ui_hooks = saved_hooks;
    con_clear_screen();
    // The screen's line mode again, whatever size the terminal has now.
    con_line_mode_restore(mode);
    screen_state.screen_lines = static_cast<int16_t>(con_screen_lines());
}

}  // namespace rova
