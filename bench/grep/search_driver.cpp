// The in-program search, timed: loads a log as the program does, on the
// headless console, and runs the 検索 filter of the title list (an AND
// search over every title's contents) with a pattern typed as a user types
// it. A second run types ESC at once and tells how soon the search stopped,
// and the longest time between two looks at the keyboard during the first
// run (the most an ESC could wait).
//
// Usage: search_driver LOG PATTERN   (the pattern in UTF-8)
// Prints: titles, seconds of the search, what it found, the longest gap
// between keyboard polls (ms), seconds until ESC stopped the second run.
#include <chrono>
#include <cstdio>
#include <string>

#include "config/run_options.h"
#include "config/settings.h"
#include "platform/console/headless_console.h"
#include "platform/encoding.h"
#include "platform/heap.h"
#include "reader/content.h"
#include "reader/log_file.h"
#include "reader/log_files.h"
#include "reader/read_driver.h"
#include "reader/reader_state.h"
#include "reader/recognizers.h"
#include "reader/title_cache_source.h"
#include "screen/con_hooks.h"
#include "screen/console.h"
#include "screen/frame.h"
#include "screen/list_actions.h"
#include "screen/navigation.h"
#include "screen/screen_state.h"
#include "store/title_store.h"
#include "views/search.h"
#include "views/views_install.h"

namespace {

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

// The headless console, noting when the program looks at the keyboard.
class TimedConsole : public rova::HeadlessConsole {
public:
    Clock::time_point last{};
    double longest_gap = 0;
    bool timing = false;

protected:
    void poll_input(int timeout_ms) override {
        if (timing) {
            const Clock::time_point now = Clock::now();
            const double gap = std::chrono::duration<double>(now - last).count();
            if (gap > longest_gap) longest_gap = gap;
            last = now;
        }
        HeadlessConsole::poll_input(timeout_ms);
    }
};

void type_pattern(TimedConsole& con, const std::string& utf8) {
    for (int k = 0; k <= rova::kSearchHistoryMax; ++k) con.key(rova::TermKey::up);
    con.text(utf8);
    con.key(rova::TermKey::enter);
}

}  // namespace

int main(int argc, char** argv) {
    using namespace rova;
    if (argc != 3) {
        std::fprintf(stderr, "usage: search_driver LOG PATTERN\n");
        return 2;
    }
    static TimedConsole con;
    settings_reset();
    screen_state_reset();
    screen_hooks_reset();
    con_use_device(&con);
    if (con_setup(2) != 1) return 2;
    screen_state.screen_lines = static_cast<int16_t>(con_screen_lines());
    screen_state.start_lines = screen_state.screen_lines;
    settings.use_ems = 0;
    run_options_reset();
    log_files_reset();
    reader_ui_reset();
    recognizers_reset();
    title_cache_source_reset();
    title_store_reset();
    if (title_memory_setup() != 0) return 2;
    reader_reset();
    list_state_reset();
    list_actions_reset();
    views_reset();
    views_install();
    frame_reset();
    frame_install();
    screen_state.screen_mode = 1;
    log_files_set_current(argv[1]);
    log_files.file_count = 1;
    log_files.current_index = 1;
    if (log_open_file(1) != 0) {
        std::fprintf(stderr, "search_driver: cannot open %s\n", argv[1]);
        return 2;
    }
    read_titles(kTitleLimit, kReadSilent);
    load_all_titles();

    // The whole search.
    type_pattern(con, argv[2]);
    con.timing = true;
    con.last = Clock::now();
    Clock::time_point t0 = Clock::now();
    const int built = search_filter(0);
    const double whole = seconds_since(t0);
    con.timing = false;
    const std::string message = con.row_text(screen_state.screen_lines - 1);
    // Back to the whole list for the second run.
    renumber_view(true);
    screen_state.screen_mode = 1;

    // ESC typed at once.
    type_pattern(con, argv[2]);
    con.key(TermKey::esc);
    t0 = Clock::now();
    search_filter(0);
    const double stopped = seconds_since(t0);

    std::printf("titles %d\nsearch_s %.3f\nresult %s (%s)\nlongest_poll_gap_ms %.1f\nesc_stop_s %.4f\n",
                title_store.title_count, whole, built ? "new view" : "nothing found", message.c_str(),
                con.longest_gap * 1000, stopped);
    free_content_lines();
    log_close();
    release_titles();
    con_restore(0);
    con_use_device(nullptr);
    return 0;
}
