// Every global of the program back to its start state, one layer at a time:
// what a fixture calls at the start and at the end of each test, so that no
// test sees what another left behind.
//
//   reset_state<Layer::screen>();  // the screens and every layer below them
//
// A layer's state is its records (settings, the title store, the reader
// state, the screen state...), the files and memory it holds, and the hooks
// it fills in, which go back to their defaults. A test program only links
// its own layer and those below: the resets of the layers above it are not
// compiled in.
#pragma once

#include "config/run_options.h"
#include "config/script_file.h"
#include "config/settings.h"
#include "driver/command_line.h"
#include "driver/driver_state.h"
#include "files/file_selector.h"
#include "output/capture_access.h"
#include "output/external_command.h"
#include "output/templates.h"
#include "persist/change_watch.h"
#include "persist/organize.h"
#include "persist/unread_memory.h"
#include "platform/heap.h"
#include "platform/hooks.h"
#include "reader/content.h"
#include "reader/log_file.h"
#include "reader/log_files.h"
#include "reader/read_driver.h"
#include "reader/reader_state.h"
#include "reader/recognizers.h"
#include "reader/title_cache_source.h"
#include "screen/con_hooks.h"
#include "screen/content_view.h"
#include "screen/frame.h"
#include "screen/list_actions.h"
#include "screen/navigation.h"
#include "screen/screen_state.h"
#include "store/title_store.h"
#include "views/views_install.h"

namespace rova {

enum class Layer { platform, match, config, store, reader, screen, views, output, persist, files, archive, driver };

// What one load of a log leaves behind, from layer L down to the store: the
// titles, the reader, the log files of the run, the narrowed views, the
// list's place. The settings, the console and the hooks stay: a test that
// changes the title layout loads again with it.
template <Layer L>
void reset_load() {
    if constexpr (L >= Layer::views) views_reset();
    if constexpr (L >= Layer::screen) {
        clear_highlight_flags();
        list_state_reset();
    }
    if constexpr (L >= Layer::reader) {
        free_content_lines();
        log_close();
        log_access.cur_file = 0;
        log_set_block_size(kLogBlockSize);
        reader_reset();
        log_files_reset();
    }
    if constexpr (L >= Layer::store) {
        release_titles();
        title_store_reset();
    }
}

// Everything, from the top down: a layer may still hold what the ones below
// gave it.
template <Layer L>
void reset_state() {
    if constexpr (L >= Layer::driver) {
        free_log_list();
        driver_state_reset();
    }
    if constexpr (L >= Layer::files) file_selector_reset();
    if constexpr (L >= Layer::persist) {
        unread_memory_reset();
        organize_state_reset();
        log_watch_reset();
    }
    if constexpr (L >= Layer::output) {
        template_values_reset();
        external_command_reset();
        capture_map_reset();
    }
    reset_load<L>();
    if constexpr (L >= Layer::screen) {
        list_actions_reset();
        frame_reset();
        screen_hooks_reset();
        screen_state_reset();
    }
    if constexpr (L >= Layer::reader) {
        reader_ui_reset();
        recognizers_reset();
        title_cache_source_reset();
    }
    if constexpr (L >= Layer::config) {
        startup_error_hook_reset();
        run_options_reset();
        settings_reset();
    }
    ui_hooks_reset();
    heap_set_limit(0);
}

}  // namespace rova
