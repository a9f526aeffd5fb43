// Loading the script file: version, records, aliases, 'F' and 'P' lines.
#include "config/script_file.h"

#include <cstdio>
#include <cstring>
#include <string_view>

#include "config/config_file.h"
#include "config/file_encoding.h"
#include "config/run_options.h"
#include "platform/files.h"
#include "platform/heap.h"
#include "platform/hooks.h"
#include "platform/sjis_text.h"
#include "platform/text.h"

namespace rova {

char* script_text = nullptr;
ScriptRecord* script_records = nullptr;
ScriptWork* script_work = nullptr;
int16_t script_record_count = 0;
int16_t script_alias_count = 0;
char script_skip_prefix[kSkipPrefixCap + 1];

namespace {

constexpr const char* kMsgScriptVersion = "%sｽｸﾘﾌﾟﾄﾌｧｲﾙの版数が違っています"_sj;

// Without the driver's function the message goes where every message of
// the lower layers goes before the screens are up.
void default_startup_error(const char* text, int) { ui_message(text); }

void report(const char* format, const char* path, int batch) {
    char text[300];
    std::snprintf(text, sizeof text, format, path);
    startup_error_hook(text, batch);
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_line_end(char c) { return c == 0 || c == '\r' || c == '\n'; }

// The data of a line starts at its third byte. A line too short to have
// one gets an empty text (its own line end), never the next line.
const char* line_data(const char* line) {
    if (is_line_end(line[0]) || is_line_end(line[1])) return line + (is_line_end(line[0]) ? 0 : 1);
    return line + 2;
}

// Copies the text up to CR, LF, the end or `stop`, at most n bytes (n is at
// most kSkipPrefixCap) and never half of a double-byte character. Returns
// where the text stopped.
const char* copy_until(char* dst, std::size_t n, const char* src, char stop) {
    std::size_t len = 0;
    while (!is_line_end(src[len]) && src[len] != stop) ++len;
    // One byte past the limit is kept so that a pair at the limit is seen whole.
    char source[kSkipPrefixCap + 2];
    const std::size_t avail = len < n + 1 ? len : n + 1;
    std::memcpy(source, src, avail);
    source[avail] = 0;
    sjis_copy_cut(dst, source, n);
    return src + len;
}

// 'T': up to three numbers of at most six digits, each followed by one
// separator byte that is passed over (a line end is never passed over).
void read_numbers(const char* p, uint16_t (&t)[3]) {
    t[0] = t[1] = t[2] = 0;
    for (uint16_t& v : t) {
        if (!is_digit(*p)) return;
        unsigned long n = 0;
        for (int d = 0; d < 6 && is_digit(*p); ++d) n = n * 10 + static_cast<unsigned>(*p++ - '0');
        v = static_cast<uint16_t>(n);
        if (!is_digit(*p) && !is_line_end(*p)) ++p;
    }
}

void add_alias(const char* data) {
    ScriptAliases& a = script_work->script_aliases;
    char name[kAliasCap + 1];
    const char* after = copy_until(name, kAliasCap, data, '=');
    // Without '=' there is no value: the line is dropped.
    if (!name[0] || *after != '=') return;
    char value[kAliasCap + 1];
    copy_until(value, kAliasCap, after + 1, 0);
    if (!value[0]) return;  // the next 'A' line takes this place
    std::memcpy(a.names[script_alias_count], name, sizeof name);
    std::memcpy(a.values[script_alias_count], value, sizeof value);
    ++script_alias_count;
}

void walk_lines() {
    uint16_t t[3] = {0, 0, 0};
    const char* cond = nullptr;
    const char* p = script_text;
    while (*p && script_record_count < kScriptRecordMax) {
        const char* line = p;
        const char* nl = std::strchr(p, '\n');
        p = nl ? nl + 1 : p + std::strlen(p);
        const char* data = line_data(line);
        char text[kSkipPrefixCap + 1];
        switch (line[0]) {
            case 'T': read_numbers(data, t); break;
            case 'C': cond = data; break;
            case 'S': script_records[script_record_count++] = {t[0], t[1], t[2], cond, data}; break;
            case 'F': {
                copy_until(text, kSkipPrefixCap, data, 0);
                DosFile f;
                if (text[0] && f.open(text, FileMode::read_text))
                    std::memcpy(config_path, text, std::strlen(text) + 1);
                break;
            }
            case 'P':
                copy_until(text, kSkipPrefixCap, data, 0);
                if (text[0]) std::memcpy(script_skip_prefix, text, std::strlen(text) + 1);
                break;
            case 'A':
                if (script_alias_count < kAliasMax) add_alias(data);
                break;
            default: break;
        }
    }
    script_records[script_record_count] = ScriptRecord{};
}

}  // namespace

StartupErrorFn startup_error_hook = default_startup_error;

void startup_error_hook_reset() { startup_error_hook = default_startup_error; }

int load_script(int batch) {
    if (run_options.script_level == 0) return 0;
    script_skip_prefix[0] = 0;
    if (!script_records)
        script_records = static_cast<ScriptRecord*>(far_calloc(sizeof(ScriptRecord) * kScriptRecordRoom));
    if (!script_work) script_work = static_cast<ScriptWork*>(far_calloc(sizeof(ScriptWork)));
    if (!script_records || !script_work) {
        startup_error_hook(kMsgNoMemory, batch);
        return 1;
    }
    const char* path = run_options.script_path;
    DosFile f;
    if (!f.open(path, FileMode::read_binary)) {
        report(kFmtFileCannotOpen, path, batch);
        return 1;
    }
    const int64_t size = f.size();
    far_free(script_text);
    script_text = size >= 0 ? static_cast<char*>(far_calloc(static_cast<std::size_t>(size) + 1)) : nullptr;
    if (!script_text) {
        startup_error_hook(kMsgNoMemory, batch);
        return 1;
    }
    std::size_t len = 0;
    while (len < static_cast<std::size_t>(size)) {
        const std::size_t want = static_cast<std::size_t>(size) - len < 512 ? static_cast<std::size_t>(size) - len : 512;
        const std::size_t got = f.read(script_text + len, want);
        if (got == 0) break;
        len += got;
    }
    f.close();
    // Read as text: a Ctrl-Z ends the file.
    if (char* eof = static_cast<char*>(std::memchr(script_text, 0x1A, len))) {
        *eof = 0;
        len = static_cast<std::size_t>(eof - script_text);
    }
    // A file saved in UTF-8 is read as its Shift-JIS twin. The Shift-JIS
    // text is never longer than the UTF-8 one, so it takes the same block.
    const DecodedFile decoded = decode_file_text(std::string_view(script_text, len));
    if (decoded.sjis != std::string_view(script_text, len)) {
        const std::size_t n = decoded.sjis.size() < len ? decoded.sjis.size() : len;
        std::memcpy(script_text, decoded.sjis.data(), n);
        std::memset(script_text + n, 0, len + 1 - n);
        len = n;
    }

    // "V1.30" and the like: a digit and a '.' from the second byte make a
    // version, which must be 1.30. A text without one is accepted.
    if (len >= 3 && is_digit(script_text[1]) && script_text[2] == '.' &&
        std::strncmp(script_text + 1, "1.30", 4) != 0) {
        far_free(script_text);
        script_text = nullptr;
        report(kMsgScriptVersion, path, batch);
        return 1;
    }

    if (decoded.faults.count) startup_error_hook(file_faults_message(path, decoded.faults).c_str(), batch);

    std::memset(&script_work->script_aliases, 0, sizeof script_work->script_aliases);
    std::memset(script_records, 0, sizeof(ScriptRecord) * kScriptRecordRoom);
    script_record_count = 0;
    script_alias_count = 0;
    walk_lines();
    return 0;
}

void script_clear_text_vars() {
    if (!script_work) return;
    std::memset(script_work->script_text_vars, 0, sizeof script_work->script_text_vars);
    std::memset(script_work->script_num_vars, 0, sizeof script_work->script_num_vars);
}

void script_release() {
    far_free(script_text);
    far_free(script_records);
    far_free(script_work);
    script_text = nullptr;
    script_records = nullptr;
    script_work = nullptr;
    script_record_count = 0;
    script_alias_count = 0;
    script_skip_prefix[0] = 0;
}

}  // namespace rova
