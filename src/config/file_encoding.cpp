// Deciding the encoding of a configuration or script file and turning a
// UTF-8 one into Shift-JIS, line by line.
#include "config/file_encoding.h"

#include <cstdio>

#include "platform/encoding.h"
#include "platform/sjis.h"
#include "platform/sjis_text.h"
#include "platform/text_codec.h"

namespace rova {
namespace {

// Turns the raw bytes of a file into Shift-JIS text. decode_file_text goes over the lines twice:
// the first pass lets the non-ASCII lines vote on the encoding of the whole file, the second
// converts or copies each line and notes those that did not fit the decision. The notes collect in
// FileFaults, with the number of stored notes limited but the count running on, and
// file_faults_message later turns them into a Shift-JIS message.
constexpr std::string_view kBom = "\xEF\xBB\xBF";
constexpr const char* kNoForm = "・"_sj;

// True for an empty text too. The cast is needed because char may be signed, and bytes from 0x80
// up would then compare as negative.
bool is_ascii(std::string_view s) {
    for (char c : s)
        if (static_cast<uint8_t>(c) >= 0x80) return false;
    return true;
}

bool is_cont(uint8_t c) { return c >= 0x80 && c <= 0xBF; }

std::size_t utf8_length(std::string_view s, std::size_t i) {
    return utf8_sequence_length(reinterpret_cast<const uint8_t*>(s.data()) + i, s.size() - i);
}

// A lead byte followed by a trail byte counts as one character; any other byte, a lead without its
// trail included, counts as one by itself.
std::size_t sjis_chars(std::string_view s) {
    std::size_t n = 0;
    for (std::size_t i = 0; i < s.size(); ++i, ++n)
        if (sjis_is_lead(static_cast<uint8_t>(s[i])) && i + 1 < s.size() &&
            sjis_is_trail(static_cast<uint8_t>(s[i + 1])))
            ++i;
    return n;
}

// Counts the bytes that are not continuation bytes, so a three-byte character adds 1. This is
// right only for well-formed UTF-8.
std::size_t code_points(std::string_view utf8) {
    std::size_t n = 0;
    for (char c : utf8) n += !is_cont(static_cast<uint8_t>(c));
    return n;
}

// Appends well-formed UTF-8 as Shift-JIS. false when a character had no
// Shift-JIS form (it became "・"). The whole run goes through the converter
// at once; only a run that lost characters is done again one by one.
bool append_converted(std::string& out, std::string_view utf8) {
    if (is_ascii(utf8)) {
        out += utf8;
        return true;
    }
    const std::string whole = utf8_to_sjis(utf8);
    // The converter leaves out what it cannot map, so a loss shows as a lower count: three
    // characters of which one has no form give 2 against 3.
    if (sjis_chars(whole) == code_points(utf8)) {
        out += whole;
        return true;
    }
    for (std::size_t i = 0; i < utf8.size();) {
        // The input must be well-formed: a length of 0 would keep i in place and the loop would
        // not end.
        const std::size_t n = utf8_length(utf8, i);
        const std::string one = utf8_to_sjis(utf8.substr(i, n));
        out += one.empty() ? std::string(kNoForm) : one;
        i += n;
    }
    return false;
}

// The well-formed parts of a line, converted; every other byte is left out.
void append_utf8_parts(std::string& out, std::string_view line) {
    std::size_t start = 0, i = 0;
    while (i < line.size()) {
        const std::size_t n = utf8_length(line, i);
        if (n) {
            i += n;
            continue;
        }
        // Byte i fits no sequence: the run before it is converted and the next run starts one byte
        // further on. For a, b, FF, c this appends ab now and c after the loop.
        append_converted(out, line.substr(start, i - start));
        start = ++i;
    }
    append_converted(out, line.substr(start));
}

void note(FileFaults& f, int32_t line, LineFault fault) {
    // Past kKept only the count grows, which lets the message say how many lines are not listed.
    if (f.count < FileFaults::kKept) f.notes[f.count] = {line, fault};
    ++f.count;
}

// The lines of a text, each with its line end when it has one.
template <typename Fn>
void for_each_line(std::string_view text, Fn fn) {
    std::size_t i = 0;
    while (i < text.size()) {
        std::size_t nl = text.find('\n', i);
        // The end includes the newline, so joining the pieces gives the text back. A final newline
        // does not produce an extra empty line.
        const std::size_t end = nl == std::string_view::npos ? text.size() : nl + 1;
        fn(text.substr(i, end - i));
        i = end;
    }
}

const char* fault_text(LineFault f) {
    switch (f) {
        case LineFault::read_as_sjis: return "UTF-8ではないのでShift-JISとして読みました。"_sj;
        case LineFault::read_as_utf8: return "Shift-JISではないのでUTF-8として読みました。"_sj;
        case LineFault::bytes_dropped: return "UTF-8でもShift-JISでもないバイトを除いて読みました。"_sj;
        case LineFault::bytes_kept: return "Shift-JISでもUTF-8でもない文字があります(そのまま読みました)。"_sj;
        case LineFault::unmappable: return "Shift-JISにない文字を「・」にしました。"_sj;
    }
    return "";
}

}  // namespace

DecodedFile decode_file_text(std::string_view raw) {
    DecodedFile d;
    const bool bom = raw.substr(0, kBom.size()) == kBom;
    if (bom) raw.remove_prefix(kBom.size());

    // A line valid in both encodings without Japanese in UTF-8 decides nothing.
    long utf8_lines = 0, other_lines = 0;
    bool plain_sjis = true;  // nothing for the Shift-JIS reading to repair
    for_each_line(raw, [&](std::string_view line) {
        if (is_ascii(line)) return;
        const bool u = looks_utf8(line);
        utf8_lines += u;
        other_lines += !valid_utf8(line);
        // A line that looks like UTF-8 would be converted even in a Shift-JIS file, so it also
        // rules out the plain copy below.
        if (u || !valid_sjis(line)) plain_sjis = false;
    });
    // A byte order mark settles it alone. Otherwise UTF-8 needs a majority: 3 lines against 1 is
    // UTF-8, 2 against 2 stays Shift-JIS.
    d.utf8 = bom || utf8_lines > other_lines;
    if (!d.utf8 && plain_sjis) {
        d.sjis.assign(raw);
        return d;
    }

    d.sjis.reserve(raw.size());
    int32_t number = 0;
    for_each_line(raw, [&](std::string_view line) {
        // Counts ASCII lines as well, from 1, so the number matches what an editor shows.
        ++number;
        if (is_ascii(line)) {
            d.sjis += line;
        } else if (d.utf8 && valid_utf8(line)) {
            if (!append_converted(d.sjis, line)) note(d.faults, number, LineFault::unmappable);
        } else if (!d.utf8 && looks_utf8(line)) {
            // Tested before valid_sjis, as the same bytes may pass for Shift-JIS too. The result
            // is ignored because the line gets a note anyway.
            append_converted(d.sjis, line);
            note(d.faults, number, LineFault::read_as_utf8);
        } else if (valid_sjis(line)) {
            d.sjis += line;
            if (d.utf8) note(d.faults, number, LineFault::read_as_sjis);
        } else if (d.utf8) {
            append_utf8_parts(d.sjis, line);
            note(d.faults, number, LineFault::bytes_dropped);
        } else {
            d.sjis += line;
            note(d.faults, number, LineFault::bytes_kept);
        }
    });
    return d;
}

std::string file_faults_message(const char* path, const FileFaults& faults) {
    if (faults.count == 0) return {};
    // The message is Shift-JIS throughout, so a UTF-8 path has to be converted before it is joined
    // in.
    const std::string name = path_for_display(path ? path : "");
    std::string out;
    const int shown = faults.count < FileFaults::kKept ? faults.count : FileFaults::kKept;
    for (int i = 0; i < shown; ++i) {
        char head[32];
        std::snprintf(head, sizeof head, " %d", faults.notes[i].line);
        if (i) out += '\n';
        out += name + head;
        out += "行目: "_sj;
        out += fault_text(faults.notes[i].fault);
    }
    if (faults.count > shown) {
        char rest[80];
        std::snprintf(rest, sizeof rest, "ほかに %d 行あります。"_sj, faults.count - shown);
        out += '\n';
        out += rest;
    }
    return out;
}

std::string path_for_display(std::string_view path) {
    // A path that is not valid UTF-8 is passed on unchanged.
    return !is_ascii(path) && valid_utf8(path) ? utf8_to_sjis(path) : std::string(path);
}

}  // namespace rova
