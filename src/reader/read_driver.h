// The reading driver: turns the open log file into TitleRecords.
//
// read_titles is incremental. Each call appends up to `count` more titles
// and returns; a checkpoint keeps the exact place, so the next call goes on
// with the same line as if it had never returned (other code may read the
// log in between: the content view, the output commands). The first call
// of a load may rebuild the titles from the log's title cache instead of
// parsing the log (reader/title_cache_source.h). When the last file ends,
// or 9999 titles are reached, or memory runs out, the load is finished with
// the end-of-data record and the reader does nothing more until the next
// reader_reset.
//
// With start_mode 8 or more the files of the run's list after the open one
// are read on into the same title list.
//
// The reader sits below the screens; what it shows goes through ui_hooks
// (messages, the running counter, the key-ready test) and through
// `reader_ui` below, which the screens install.
#pragma once

#include <cstdint>

namespace rova {

// read_titles modes
constexpr int kReadSilent = 0;
constexpr int kReadGauge = 1;       // a load with the progress gauge
constexpr int kReadBackground = 3;  // returns as soon as a key is waiting

struct ReaderUi {
    void (*gauge_open)(const char* title, bool escapable);  // con_gauge_open
    void (*gauge_update)(long done, long total);            // con_gauge_update
    void (*draw_header)();                                  // con_draw_header
    void (*show_file_number)(int n);  // "%3d" at column 40 of the last screen row, colour 14
    void (*titles_loaded)();          // the title list takes last_title as its last title
};

extern ReaderUi reader_ui;

// Puts the do-nothing defaults back.
void reader_ui_reset();

// Appends up to count further titles (see above). mode: kReadSilent,
// kReadGauge or kReadBackground.
void read_titles(int32_t count, int mode);

// Makes sure n titles are loaded: n >= 9999 reads everything with the
// gauge, otherwise the missing titles silently. Then reader_ui.titles_loaded.
void ensure_titles_loaded(int32_t n);

}  // namespace rova
