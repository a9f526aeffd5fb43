// Template expansion over arbitrary bytes: the output templates (text,
// command and file-name uses), the category name templates of log
// organization and the user command lines.
//
// The input is: one byte of flags, then the values the log gives (title
// text, ID, subject, area word, second ID, poster), separated by 01h bytes,
// a 00h byte, and the template bytes.
//
// Flag bit 0 clear: the template bytes are a template as they stand; every
// expansion must stay within its room and a template scanned once must
// render as one expanded in one go. Bit 0 set: each template byte picks a
// macro that stands for a value from the log (or a copy window): a file
// name made of them never holds a path separator or a "." / ".." element,
// and a command line made of them no shell metacharacter.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "config/settings.h"
#include "output/templates.h"
#include "output/user_commands.h"
#include "persist/organize.h"
#include "platform/hooks.h"
#include "platform/sjis.h"
#include "reader/log_files.h"
#include "store/title_store.h"
#include "reset_state.h"
#include "fuzz_check.h"

using namespace rova;

namespace {

void set(char* dst, std::size_t cap, const std::string& v) {
    const std::size_t n = v.size() < cap - 1 ? v.size() : cap - 1;
    std::memcpy(dst, v.data(), n);
    dst[n] = 0;
}

// The shell's own characters (those that command_safe blanks in values).
bool shell_special(uint8_t c) {
    return c < 0x20 || c == 0x7F || std::strchr("|&;<>()$`\\\"'*?[]#~!{}", c) != nullptr;
}

// No single byte of `s` (outside double-byte characters) matches `bad`;
// for a command, not the trail byte of a pair either (the shell reads bytes).
template <typename Bad>
bool clean(const std::string& s, Bad bad, bool trail_counts) {
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (i + 1 < s.size() && sjis_pair_at(s.c_str(), static_cast<int>(i))) {
            if (trail_counts && bad(static_cast<uint8_t>(s[i + 1]))) return false;
            ++i;
            continue;
        }
        if (bad(static_cast<uint8_t>(s[i]))) return false;
    }
    return true;
}

bool separator(uint8_t c) { return c == '/' || c == '\\'; }

const char* const kValueMacros[] = {"$t", "$i", "$s", "$m", "$F", "$I", "$h", "$c", "$O", "$N", "$(3)", "$(2,4)"};
const char* const kCategoryMacros[] = {"$N", "$A", "$F", "$I", "$h", "$i", "$C", "$(3)", "$(2,3)"};
const char* const kCommandMacros[] = {"$T", "$i", "$F", "$A", "$I", "$(3)", "$(2,3)"};

template <std::size_t N>
std::string from_tokens(const char* const (&tokens)[N], const std::string& picks) {
    std::string t;
    for (unsigned char c : picks) t += tokens[c % N];
    return t;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    ui_hooks.message = ui_hooks.message_wait = ui_hooks.error_wait = [](const char*) {};
    const uint8_t flags = data[0];
    std::string rest(reinterpret_cast<const char*>(data + 1), size - 1);
    const std::size_t zero = rest.find('\0');
    const std::string values = zero == std::string::npos ? rest.substr(0, rest.size() / 2) : rest.substr(0, zero);
    std::string tmpl = zero == std::string::npos ? rest.substr(rest.size() / 2) : rest.substr(zero + 1);
    tmpl = tmpl.c_str();
    if (tmpl.size() > 255) tmpl.resize(255);

    std::vector<std::string> v(6);
    for (std::size_t i = 0, k = 0; i < values.size() && k < v.size(); ++i) {
        if (values[i] == '\x01') ++k;
        else v[k] += values[i];
    }
    reset_state<Layer::output>();
    TitleValues& tv = title_values;
    set(tv.title_text, sizeof tv.title_text, v[0]);
    set(tv.id, sizeof tv.id, v[1]);
    set(tv.subject, sizeof tv.subject, v[2]);
    set(tv.area_word, sizeof tv.area_word, v[3]);
    set(tv.second_id, sizeof tv.second_id, v[4]);
    set(tv.poster, sizeof tv.poster, v[5]);
    set(tv.number_text, sizeof tv.number_text, v[1]);
    set(tv.room_text, sizeof tv.room_text, v[3]);
    set(current_group_text, sizeof current_group_text, v[2]);
    OrganizeValues& ov = organize_values;
    ov = OrganizeValues{};
    set(ov.title_id, sizeof ov.title_id, v[1]);
    set(ov.forum_id, sizeof ov.forum_id, v[3]);
    set(ov.last_header_id, sizeof ov.last_header_id, v[4]);
    set(ov.hp_room_id, sizeof ov.hp_room_id, v[5]);
    set(ov.other_area_id, sizeof ov.other_area_id, v[0]);
    set(ov.group_short_id, sizeof ov.group_short_id, v[2]);
    set(ov.number_text, sizeof ov.number_text, v[1]);
    log_files_set_current("/logs/FUZZ.LOG");

    // A title of the log for the user command macros: its text and ID, and
    // its area header's ID.
    if (title_memory_setup() != 0) return 0;
    TitleRecord* header = title_alloc(0);
    TitleRecord* rec = title_alloc(0);
    if (!header || !rec) return 0;
    header->kind = 139;
    header->group = header;
    header->next = rec;
    rec->prev = header;
    rec->kind = 4;
    rec->group = header;
    set(title_info(header)->id, sizeof title_info(header)->id, v[3]);
    TitleInfo* ri = title_info(rec);
    set(ri->text, sizeof ri->text, v[0]);
    set(ri->id, sizeof ri->id, v[1]);

    const bool values_only = flags & 1;
    const std::string output_tmpl = values_only ? from_tokens(kValueMacros, tmpl) : tmpl;
    const std::string category_tmpl = values_only ? from_tokens(kCategoryMacros, tmpl) : tmpl;
    const std::string command_tmpl = values_only ? from_tokens(kCommandMacros, tmpl) : tmpl;

    for (TemplateUse use : {TemplateUse::text, TemplateUse::command, TemplateUse::file_name}) {
        const Template t(output_tmpl.c_str());
        char buf[kTemplateMax + 1];
        const std::time_t before = std::time(nullptr);
        const int n = t.render(buf, use);
        // ("^@" makes a zero byte: the text may end early, never late.)
        check(n >= 0 && n <= kTemplateMax && buf[n] == 0);
        char again[kTemplateMax + 1];
        const int m = expand_template(output_tmpl.c_str(), again, use);
        // The date macros ($S seconds and the like) read the clock at each
        // rendering: the two agree when the clock did not move between them.
        if (std::time(nullptr) == before) check(m == n && std::memcmp(buf, again, n) == 0);
        if (!values_only) continue;
        const std::string out(buf, n);
        if (use == TemplateUse::file_name) check(clean(out, separator, false) && out != "." && out != "..");
        if (use == TemplateUse::command) check(clean(out, shell_special, true));
    }

    char name[kCategoryNameMax + 1];
    const int n = expand_category_name(category_tmpl.c_str(), name);
    check(n >= 0 && n <= kCategoryNameMax && std::strlen(name) == static_cast<std::size_t>(n));
    if (values_only) {
        const std::string out(name, n);
        check(clean(out, separator, false) && out != "." && out != "..");
    }

    set(settings.user_commands[0], sizeof settings.user_commands[0], command_tmpl);
    const std::string command = build_user_command(0, rec, "/tmp/F.@_@", 1, false);
    if (values_only) check(clean(command, shell_special, true));

    title_free(rec);
    title_free(header);
    release_titles();
    settings_reset();
    return 0;
}
