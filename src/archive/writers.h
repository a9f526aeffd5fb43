// Pieces the export formats share (used by archive_export.cpp, maildir.cpp
// and html_site.cpp only).
#pragma once

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "archive/archive_export.h"
#include "platform/files.h"

namespace rova {

struct ArchiveItem;

// Where a file format writes: standard output, or a file written whole and
// renamed over the old one when the export completes. Bytes are gathered
// and written a megabyte at a time (a title is often a few hundred bytes).
class ByteOutput {
public:
    ByteOutput(const char* path, std::FILE* standard_output);
    bool ok() const { return ok_; }
    const std::string& path() const { return path_; }
    bool write(std::string_view bytes);
    bool finish();

private:
    bool flush();

    std::string path_;
    std::FILE* out_ = nullptr;
    std::unique_ptr<ReplaceFile> file_;
    std::string held_;
    bool ok_ = true;
};

// One title as one line of JSON Lines (with its LF).
std::string json_line(const ArchiveItem& item);

// A line of JSON Lines (or any part of one that holds its "load" field)
// appended to out with the load number set to load_no; a line without the
// field is appended as it is.
void renumber_load(std::string_view line, int load_no, std::string& out);

// The bytes of a file in chunks of a bounded size, in order; false when it
// cannot be opened or take refused a chunk.
bool for_each_piece_chunk(const std::string& path, const std::function<bool(std::string_view)>& take);

// "path/name" with one '/' between them.
std::string join_path(const std::string& dir, const std::string& name);

// Makes dir when it does not exist yet; false when it cannot be made or a
// file is in the way.
bool ensure_dir(const std::string& dir);

std::unique_ptr<ArchiveExport> make_maildir_export(const char* root);
std::unique_ptr<ArchiveExport> make_html_export(const char* dir);

}  // namespace rova
