// Writing titles out: copy, cut-out and print of the selected titles (or
// the current one), and the title list written to a file.
//
// Copy writes the content of each selected title to a file the user names,
// with the configured header and footer templates around it; cut-out does
// the same and then designates the written titles for deletion (the log
// rewrite at exit drops them); print writes into a temporary print file with
// the print separator after each title and hands it to the print command.
// The name "PRT" at a file-name prompt prints instead of writing a file.
// Title output writes one line per title (its title text).
//
// Output files take the encoding and line ends that "出力文字コード" (or
// --output-encoding) asks for (output_form): by default those of the open
// log, so a Shift-JIS log gives Shift-JIS with CR LF and a UTF-8 log UTF-8
// with its own line ends; "utf-8" gives UTF-8 with LF. The text handed to
// write() is Shift-JIS, as everywhere in the program. A name that
// begins with ">" replaces the file (written under a temporary name and
// renamed over it when complete); any other name appends, and a file that
// ends in the end-of-file byte 1Ah gets the new text in place of that byte.
// Missing directories on the way are made.
//
// The commands leave the content line table empty; the content view loads
// its title again itself.
#pragma once

#include "views/search.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/files.h"
#include "platform/sjis_text.h"
#include "platform/text_codec.h"

namespace rova {

// The values of "出力文字コード": log (the open log's encoding and line
// ends), sjis (CR LF), utf-8, euc-jp (LF).
enum class OutputEncoding : uint8_t { log, sjis, utf8, euc_jp };

// "log" or a name parse_text_encoding takes (any case); false for anything
// else, *out left alone.
bool parse_output_encoding(std::string_view name, OutputEncoding* out);

// What the output files are written in.
struct OutputForm {
    TextEncoding encoding = TextEncoding::sjis;
    bool crlf = true;
};

// The form settings.output_encoding asks for (an empty or unknown value is
// "log"), with the open log's encoding and line ends for "log" (Shift-JIS
// with CR LF when no log is open).
OutputForm output_form();

struct TitleRecord;
class Template;

// The line at which the text appended by the last counted open begins ("1"
// for a new file): "$l" of the after-copy command.
extern char after_copy_line_number[24];

// An output file open for writing.
class OutputFile {
public:
    OutputFile();
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    bool is_open() const;
    // The file's name without a leading ">".
    const std::string& name() const { return name_; }
    // Writes Shift-JIS text in the file's form (each LF as CR LF when its
    // lines end so). false on failure. An appending file
    // keeps the text until the next flush or close, which append it in one
    // piece under the file's lock (another run appending to the same file
    // meanwhile waits): what is written between two flushes (one title)
    // is never torn apart or mixed with another run's text.
    bool write(const char* text);
    // Writes out what was written; false on failure.
    bool flush();
    // Flushes and closes (a replaced file is renamed into place). false when
    // the last bytes could not be written. A replacement that failed on the
    // way (any write or flush) is thrown away: the old file stays whole.
    bool close();

private:
    friend bool open_output_file(const char* name, bool count_lines, OutputFile* out, OutputForm form);
    bool append_pending();

    std::string name_;
    DosFile file_;
    std::unique_ptr<ReplaceFile> replace_;
    std::string pending_;  // appending: the text since the last flush
    bool failed_ = false;  // a write or flush failed since the open
    OutputForm form_;      // taken when the file is opened
};

// The name to offer next time for an answer: without the leading ">", so
// that Return on the offered name appends instead of replacing again.
std::string name_to_offer(const char* answer);

// Opens name for writing as described above. With count_lines the lines
// already in the file are counted into after_copy_line_number. false after
// "%sﾌｧｲﾙのｵｰﾌﾟﾝに失敗" (shown with a wait), or after kFmtNotPlainFile for a
// FIFO or a device, which is never written to (it would block, or never
// end when its lines are counted), or after kFmtIsTheLog for a log of the
// run itself. The text written is put in `form`: the default writes the
// bytes given, each LF as CR LF (category files, which convert their text
// themselves); the output commands pass output_form().
bool open_output_file(const char* name, bool count_lines, OutputFile* out, OutputForm form = OutputForm{});

// A log or an output file that is a FIFO, a device or a socket.
inline constexpr const char* kFmtNotPlainFile = "%sは通常のﾌｧｲﾙではありません。"_sj;
// An output file that is a log of the run, by identity: the same file
// under any name.
inline constexpr const char* kFmtIsTheLog = "%sはﾛｸﾞﾌｧｲﾙなので出力できません。"_sj;
// An output file that could not be written to the end.
inline constexpr const char* kFmtWriteOutFailed = "%sﾌｧｲﾙの書き出し失敗"_sj;

// 0 written; -1 after "%sﾌｧｲﾙの書き出し失敗" (the file is closed).
int write_output_line(const char* text, OutputFile& out);

// Renders the template and writes it (with a LF added when ensure_newline is
// set and the text does not end in one). -1 on failure (the file is closed),
// else the bytes written (0 for an empty rendering, which writes nothing).
int write_template_line(const Template& t, OutputFile& out, bool ensure_newline);

// show_progress (the gauge with "只今、%sです。") comes from views/search.h.

// 切出 / ｺﾋﾟｰ / 印刷 (kind kExportCut, kExportCopy, kExportPrint of the list
// actions) on the selection, or on `current` when nothing is selected.
// 0 nothing done (refused, cancelled, the file could not be opened, or the
// once-only footer failed); 1 done or stopped part-way.
int export_titles(TitleRecord* current, int kind);

// ﾀｲﾄﾙ: the title texts of the view (only the selected ones when there is a
// selection, which is consumed) written to a file. 0 cancelled or the file
// could not be opened; 1 done or stopped.
int export_title_list();

// The after-copy command for the output file `name`: settings'
// after_copy_command with "$f" the file name (quoted for the shell when it
// holds anything but plain name characters), "$l" the after-copy line
// number, "$(a)" / "$(a,b)" copy windows, "$" and any other byte that byte.
std::string build_after_copy_command(const char* name);

}  // namespace rova
