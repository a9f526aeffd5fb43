// What the reading driver needs of the title cache file.
//
// The cache file keeps, per log file, a section with one line per title (its
// kind, kept flags, positions, numbers, ID and text). Its format and the
// code that reads it belong to the persistence layer, which installs its
// functions in `title_cache_source`. Until it does, the defaults say "no
// section", and every log is parsed.
//
// The driver's side (when the section is trusted, how the titles rebuilt from
// it are continued, how saved flags go back onto freshly parsed titles) is in
// read_driver.cpp.
#pragma once

namespace rova {

struct TitleCacheSource {
    // Finds the section of the log file `log_path` and stands after its
    // header line. 0 found, -1 no cache file or no section.
    int (*open_section)(const char* log_path);
    // The next line of the section into buf (at most n - 1 bytes, cleaned:
    // no line end). With peek set the line is not consumed. -1 at the end of
    // the section or of the file, else 0.
    int (*read_line)(char* buf, int n, int peek);
    // Builds and appends one TitleRecord from the next record line: 0 more
    // follow, 1 the section ended (after its end-of-data record, or at its
    // end), -1 no memory (reported).
    int (*read_record)();
    // Closes the cache file without changing it.
    void (*close_section)();
};

extern TitleCacheSource title_cache_source;

void title_cache_source_reset();

}  // namespace rova
