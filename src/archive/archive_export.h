// The exports of a run: JSON Lines, mbox (mboxrd), Maildir and a static
// HTML site, written from the loads of the run one after another.
//
// An ArchiveExport is begun once, given each load as an ArchiveLoad (after
// the load has been read whole), and finished once. It streams: each
// title's content is read from the log, written and dropped; only the
// index of the HTML site is kept from one load to the next. The first
// failure (a file that cannot be made or written) is kept as a message that
// names the file, and nothing more is written.
#pragma once

#include <cstdio>
#include <memory>
#include <string>

namespace rova {

class ArchiveLoad;

enum class ExportFormat { jsonl, mbox, maildir, html };

// "jsonl", "mbox", "maildir" or "html"; false for anything else.
bool parse_export_format(const char* name, ExportFormat* out);

// Whether the format writes a directory (and so needs an output path).
bool export_format_is_directory(ExportFormat f);

class ArchiveExport {
public:
    virtual ~ArchiveExport() = default;
    // Opens or makes what the export writes to; false on failure.
    virtual bool begin() = 0;
    // Writes every title of the load.
    virtual void load(const ArchiveLoad& load) = 0;
    // Completes the output; false when anything failed.
    virtual bool finish() = 0;

    // How workers (processes of their own, one log each) can share the
    // export: not at all; each writes a piece that join_piece adds to this
    // output in order; or each writes into the same place itself.
    enum class Workers { none, pieces, shared };
    virtual Workers workers() const { return Workers::none; }
    // Adds the piece file a worker wrote (one load, numbered 1 there) as
    // load load_no of this run; false (and the error kept) on failure.
    virtual bool join_piece(const std::string& path, int load_no);

    bool failed() const { return !error_.empty(); }
    // "PATH: what failed", UTF-8; empty when all went well.
    const std::string& error() const { return error_; }

protected:
    void fail(const std::string& path, const char* what);

private:
    std::string error_;
};

// The export of a format. output is the file or directory to write (the
// file formats write to `standard_output` when it is null or empty; the
// directory formats need it).
std::unique_ptr<ArchiveExport> make_archive_export(ExportFormat format, const char* output,
                                                   std::FILE* standard_output);

// The version of the JSON Lines field set (the "format" field).
constexpr int kJsonlFormatVersion = 1;

}  // namespace rova
