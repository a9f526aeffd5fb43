// User commands 1 to F, their menu and their temporary file.
#include "output/user_commands.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "config/script_file.h"
#include "config/settings.h"
#include "output/export.h"
#include "output/external_command.h"
#include "output/templates.h"
#include "platform/encoding.h"
#include "platform/env.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/sjis.h"
#include "platform/sjis_text.h"
#include "platform/text.h"
#include "reader/content.h"
#include "reader/log_files.h"
#include "screen/console.h"
#include "screen/keyboard.h"
#include "screen/line_editor.h"
#include "screen/list_actions.h"
#include "screen/screen_texts.h"
#include "store/title_store.h"

namespace rova {
namespace {

constexpr const char* kMenuTitle = "起動ｺﾏﾝﾄﾞを選択してください"_sj;
constexpr const char* kMenuFooter = "数字,A～F,↑,↓,ﾘﾀｰﾝ,ESC"_sj;
constexpr const char* kPromptCommand = "コマンド = "_sj;
constexpr const char* kProgressTemp = "ﾃﾝﾎﾟﾗﾘｰﾌｧｲﾙ出力処理中"_sj;

constexpr int kEditMax = 64;             // the command as the message line can edit it
constexpr std::size_t kCommandMax = 1023;  // longer builds are not run

bool is_end(const TitleRecord* r) { return r->kind == title_kind::end_of_data; }
bool has(const TitleRecord* r, uint16_t flag) { return (r->flags & flag) != 0; }

std::string id_text(const char* id8) {
    std::size_t n = 0;
    while (n < 8 && id8[n]) ++n;
    return std::string(id8, n);
}

// The log file's own name (the display name may be cut) and its part before
// the first '.'.
std::string log_name() {
    const std::string path = log_files.current_log;
    std::size_t start = 0;
    for (std::size_t i = 0; i < path.size(); ++i) {
        if (sjis_pair_at(path.c_str(), static_cast<int>(i))) {
            ++i;
            continue;
        }
        if (path[i] == '/' || path[i] == '\\' || path[i] == ':') start = i + 1;
    }
    return path.substr(start);
}
std::string log_stem() {
    const std::string n = log_name();
    return n.substr(0, n.find('.'));
}

// What the macros need of a title and its area header, copied out at once:
// a TitleInfo is only good until the next record is mapped.
struct TitleFacts {
    bool present = false;
    uint16_t kind = 0;
    uint32_t line_no = 0, msg_no = 0, ref_no = 0;
    uint32_t next_line_no = 0;  // the record after it (a separator's line)
    std::string text, id;
    bool has_group = false;
    uint16_t group_kind = 0;
    std::string group_id;
    int group_room = 0;
};

TitleFacts facts_of(TitleRecord* rec) {
    TitleFacts f;
    TitleInfo* i = rec && !is_end(rec) ? title_info(rec) : nullptr;
    if (!i) return f;
    f.present = true;
    f.kind = rec->kind;
    f.line_no = i->line_no;
    f.msg_no = i->msg_no;
    f.ref_no = i->ref_no;
    f.text = i->text;
    f.id = id_text(i->id);
    if (rec->next)
        if (TitleInfo* n = title_info(rec->next)) f.next_line_no = n->line_no;
    if (rec->group)
        if (TitleInfo* g = title_info(rec->group)) {
            f.has_group = true;
            f.group_kind = rec->group->kind;
            f.group_id = id_text(g->id);
            f.group_room = g->room;
        }
    title_map(rec);
    return f;
}

// The copy window of the next value: "$(n)" its first n bytes, "$(s,n)" n
// bytes from byte s. Without one a value is taken whole.
struct Window {
    bool set = false;
    int start = 0, end = 0;
};

// Bytes [start, end) of v, never half a double-byte character, control
// bytes dropped; the window is used up.
std::string through(const std::string& v, Window& w) {
    const int start = w.set ? w.start : 0;
    const int end = w.set ? w.end : static_cast<int>(v.size());
    w.set = false;
    std::string out;
    const int len = static_cast<int>(v.size());
    // From the first whole character at or after start: a character cut in
    // two by the window is left out.
    int i = 0;
    while (i < start && i < len) i += sjis_pair_at(v.c_str(), i) ? 2 : 1;
    for (; i < end && i < len;) {
        if (sjis_pair_at(v.c_str(), i)) {
            if (i + 1 >= end) break;
            out.append(v, static_cast<std::size_t>(i), 2);
            i += 2;
            continue;
        }
        // A lead byte without its second byte would take the command's next
        // character as its own.
        const bool lone_lead_at_end = sjis_is_lead(static_cast<uint8_t>(v[i])) && (i + 1 >= len || i + 1 >= end);
        if (static_cast<uint8_t>(v[i]) >= 0x20 && !lone_lead_at_end) out += v[i];
        ++i;
    }
    return out;
}

// "$(" at t[i]: sets the window and returns the index after the form. An
// invalid form sets none and drops its characters up to and including the
// first one that does not fit.
int parse_window(const char* t, int i, Window& w) {
    int j = i + 2;
    auto digit = [&](int* v) {
        if (t[j] >= '1' && t[j] <= '9') {
            *v = t[j++] - '0';
            return true;
        }
        if (t[j]) ++j;
        return false;
    };
    int a = 0, b = 0;
    if (!digit(&a)) return j;
    if (t[j] == ')') {
        w = {true, 0, a};
        return j + 1;
    }
    if (t[j] != ',') return t[j] ? j + 1 : j;
    ++j;
    if (!digit(&b)) return j;
    if (t[j] != ')') return t[j] ? j + 1 : j;
    w = {true, a - 1, a - 1 + b};
    return j + 1;
}

bool is_prefix(char c) { return c == '#' || c == '%' || c == '&' || c == '@' || c == '~'; }

// A capture variable through its prefix: '#' as it is, '@' without leading
// blanks and zeros, '%' with leading blanks as "0", '&' filled up with
// blanks to its width, '~' through the script's aliases.
std::string variable_value(char prefix, char v, const char* value, int width) {
    std::string s = value;
    switch (prefix) {
        case '@': {
            std::size_t k = 0;
            while (k < s.size() && (s[k] == ' ' || s[k] == '0')) ++k;
            return s.substr(k);
        }
        case '%':
            for (char& c : s) {
                if (c != ' ') break;
                c = '0';
            }
            return s;
        case '&':
            while (static_cast<int>(s.size()) < width && s.size() < 80) s += ' ';
            return s;
        case '~': return Template((std::string("~") + v).c_str()).render(TemplateUse::command);
        default: return s;
    }
}

std::string edit_command(const std::string& command) {
    uint8_t line[kEditMax + 3] = {};
    line[0] = kEditMax;
    line[1] = static_cast<uint8_t>(sjis_copy_cut(reinterpret_cast<char*>(line + 2), command.c_str(), kEditMax));
    con_clear_message_line();
    con_prompt(kPromptCommand);
    con_input_line(line, 0);
    con_clear_message_line();
    const char* text = reinterpret_cast<const char*>(line + 2);
    // ESC, and the cursor keys that end the line editor, give no command.
    if (!text[0] || static_cast<uint8_t>(text[0]) < 0x20) return {};
    return text;
}

int menu_key(int code) {
    if (code >= 0x81 && code <= 0x8A) return code - 0x81;  // digits 1 to 9 and 0
    if (code >= 'A' && code <= 'F') return code - 'A' + 9;
    if (code >= 'a' && code <= 'f') return code - 'a' + 9;
    return -1;
}

// The copy header rules of the output commands: "$O" a header per area,
// "$o" at the start a header before every first message of a thread, "$U"
// a header (or footer) per title; otherwise once.
enum HeaderStyle { kPlain, kGrouped, kRoots };

}  // namespace

// ------------------------------------------------------------ shared helpers

// ------------------------------------------------------------ the command line

std::string build_user_command(int index, TitleRecord* title, const char* temp_name, int line_offset,
                               bool interactive) {
    if (index < 0 || index >= kUserCommandCount) return {};
    const char* t = settings.user_commands[index];
    const TitleFacts f = facts_of(title);
    const bool script = script_work != nullptr;
    std::string out;
    Window win;
    // Log text loses every shell metacharacter; names are single words.
    auto log_value = [&](const std::string& v) { out += command_safe(through(v, win)); };
    auto name_value = [&](const std::string& v) { out += shell_word(through(v, win)); };
    auto plain_value = [&](const std::string& v) { out += through(v, win); };
    auto number = [](const char* fmt, unsigned long n) {
        char buf[24];
        std::snprintf(buf, sizeof buf, fmt, n);
        return std::string(buf);
    };
    for (int i = 0; t[i];) {
        if (sjis_pair_at(t, i)) {
            out.append(t + i, 2);
            i += 2;
            continue;
        }
        const char c = t[i];
        if (c == '$') {
            const char m = t[i + 1];
            if (!m) break;
            if (m == '(') {
                i = parse_window(t, i, win);
                continue;
            }
            i += 2;
            switch (m) {
                case 'A':
                    if (!f.has_group) break;
                    if ((f.group_kind >= title_kind::library_header && f.group_kind <= title_kind::room_search_header) ||
                        f.group_kind == title_kind::forum_board_header)
                        log_value(group_short_id(f.group_id.c_str()));
                    else
                        log_value(f.group_id);
                    break;
                case 'B':
                    if (f.has_group) name_value(room_code(f.group_kind, f.group_room));
                    break;
                case 'C':
                    if (f.present) plain_value(number("%05lu", f.msg_no));
                    break;
                case 'F':
                    if (f.has_group) log_value(f.group_id);
                    break;
                case 'I':
                    if (f.has_group && f.group_kind == title_kind::hp_header) log_value(f.group_id);
                    break;
                case 'H':
                case 'K':
                case 'd': break;  // markers read by run_user_command and below
                case 'P':
                case 'p':
                    if (temp_name) name_value(temp_name);
                    else out += std::string("$") + m;
                    break;
                case 'R':
                    if (f.present && f.ref_no > 0) plain_value(number("%05lu", f.ref_no - 1));
                    break;
                case 'T':
                    if (f.present) log_value(f.text);
                    break;
                case 'X': name_value(log_name()); break;
                case 'b':
                    if (f.has_group && f.group_room >= 0) {
                        const int r = f.group_room;
                        plain_value(std::string(1, static_cast<char>(r <= 9 ? '0' + r : 'A' + (r - 10) % 26)));
                    }
                    break;
                case 'c':
                    if (f.present) plain_value(number("%lu", f.msg_no));
                    break;
                case 'f': name_value(log_files.current_log); break;
                case 'h': name_value(settings.post_file); break;
                case 'i':
                    if (f.present) log_value(f.id);
                    break;
                case 'k': name_value(settings.cut_default_file); break;
                case 'l':
                    if (f.present) {
                        const long base = f.kind == title_kind::separator ? f.next_line_no : f.line_no;
                        char buf[24];
                        std::snprintf(buf, sizeof buf, "%ld", base + line_offset - 1);
                        plain_value(buf);
                    }
                    break;
                case 'm':
                    if (f.has_group) {
                        char buf[16];
                        std::snprintf(buf, sizeof buf, "%02d", f.group_room);
                        plain_value(buf);
                    }
                    break;
                case 'r':
                    if (f.present) plain_value(number("%lu", f.ref_no));
                    break;
                case 't': name_value(settings.title_list_default_file); break;
                case 'x': name_value(log_stem()); break;
                default:
                    if (sjis_pair_at(t, i - 1)) {
                        out.append(t + i - 1, 2);
                        ++i;
                    } else {
                        out += m;
                    }
                    break;
            }
            continue;
        }
        if (is_prefix(c)) {
            const char n = t[i + 1];
            if (n == c) {
                out += c;
                i += 2;
            } else if (!n) {
                if (script) out += c;
                ++i;
            } else if (!script) {
                // Without a script the prefix means nothing: the next
                // character stands for itself.
                ++i;
            } else {
                int width = 0;
                const char* value = capture_variable(n, &width);
                if (value) {
                    log_value(variable_value(c, n, value, width));
                } else if (sjis_pair_at(t, i + 1)) {
                    out.append(t + i, 3);
                    ++i;
                } else {
                    out.append(t + i, 2);
                }
                i += 2;
            }
            continue;
        }
        out += c;
        ++i;
    }
    // A cut command line would run something else than was built.
    if (out.size() > kCommandMax) return {};
    if (interactive && template_has_macro(t, 'd')) return edit_command(out);
    return out;
}

int user_command_menu(TitleRecord* current, int line_offset) {
    std::vector<std::string> lines;
    std::vector<bool> choosable;
    for (int i = 0; i < kUserCommandCount; ++i) {
        const bool defined = settings.user_commands[i][0] != 0;
        const std::string command = defined ? build_user_command(i, current, nullptr, line_offset, false) : "";
        char head[8];
        std::snprintf(head, sizeof head, " %c : ", i < 9 ? '1' + i : 'A' + i - 9);
        lines.push_back(head + command);
        choosable.push_back(defined);
    }
    return choose_from_menu(4, 72, kUserCommandCount, kMenuTitle, kMenuFooter, lines, choosable, menu_key);
}

// ------------------------------------------------------------ the temporary file

std::string user_command_temp_name(TitleRecord* current, bool from_log_name) {
    std::string name;
    if (from_log_name) {
        name = name_for_screen(log_stem());  // as text, like an ID
    } else if (current && current->group) {
        if (TitleInfo* g = title_info(current->group)) name = id_text(g->id);
        title_map(current);
    }
    // The name comes from the log: it names a file in the temporary
    // directory and nothing else.
    name = file_name_safe(name);
    if (name.empty() || name == "." || name == ".." || name.find_first_not_of('_') == std::string::npos) name = "ROVA";
    return env_temp_dir() + "/" + name_from_sjis(name) + ".@_@";
}

int write_user_command_file(TitleRecord* current, std::string* name_out, bool from_log_name, bool with_headers) {
    TitleStore& s = title_store;
    bool auto_selected = false;
    if (s.selected_count == 0) {
        TitleInfo* info = current ? title_info(current) : nullptr;
        if (!info || is_end(current) || info->start_pos == info->end_pos) return 0;
        title_set_mark(current, title_flag::selected, true);
        auto_selected = true;
    }
    auto undo_auto = [&] {
        if (auto_selected && has(current, title_flag::selected)) title_set_mark(current, title_flag::selected, false);
    };
    free_content_lines();
    const std::string name = user_command_temp_name(current, from_log_name);
    *name_out = name;
    // The file belongs to one command; a leftover of an interrupted run
    // would mix old titles in.
    dos_remove(name.c_str());
    OutputFile out;
    if (!open_output_file(name.c_str(), false, &out, output_form())) {
        undo_auto();
        return 0;
    }
    show_progress(kProgressTemp, false);
    auto fail = [&] {
        con_gauge_update(1, 1);
        free_content_lines();
        undo_auto();
        return 0;
    };

    const char* header = with_headers ? settings.copy_header : "";
    const char* footer = with_headers ? settings.copy_footer : "";
    HeaderStyle style = kPlain;
    if (template_has_macro(header, 'O')) style = kGrouped;
    if (header[0] == '$' && header[1] == 'o') style = kRoots;
    const bool header_per_title = template_has_macro(header, 'U');
    const bool footer_per_title = template_has_macro(footer, 'U');
    const Template header_t(header);
    const Template root_t(style == kRoots ? header + 2 : "");
    const Template footer_t(footer);

    const long total = s.selected_count;
    long done = 0;
    TitleRecord* previous_group = nullptr;
    bool first = true;
    for (TitleRecord* r = s.first_title; r && s.selected_count > 0 && !is_end(r); r = r->next) {
        if (!has(r, title_flag::selected)) continue;
        const int n = load_content(r, 0);
        set_title_values(r);
        if (TitleInfo* g = title_info(r->group))
            std::snprintf(current_group_text, sizeof current_group_text, "%s", g->text);
        if (header[0]) {
            bool write = false;
            if (style == kGrouped) write = first || r->group != previous_group;
            else if (style == kPlain) write = first || header_per_title;
            if (write && write_template_line(header_t, out, true) < 0) return fail();
        }
        previous_group = r->group;
        first = false;
        TitleInfo* info = title_info(r);
        if (n == 0) {
            const std::string line = std::string(info->text) + "\n";
            if (write_output_line(line.c_str(), out) < 0) return fail();
        } else {
            if (style == kRoots && r->kind == title_kind::forum_message && info->depth == 0 &&
                write_template_line(root_t, out, true) < 0)
                return fail();
            for (int k = 0; k < n - 1 && content_lines[k]; ++k)
                if (write_output_line(content_lines[k], out) < 0) return fail();
            free_content_lines();
        }
        if (footer_per_title && footer[0] && write_template_line(footer_t, out, true) < 0) return fail();
        title_set_mark(r, title_flag::selected, false);
        con_gauge_update(++done, total);
    }
    current_group_text[0] = 0;
    if (!footer_per_title && footer[0] && write_template_line(footer_t, out, true) < 0) return fail();
    if (!out.close()) {
        char msg[200];
        std::snprintf(msg, sizeof msg, kFmtWriteOutFailed, name.c_str());
        con_message_wait(msg);
        return fail();
    }
    con_gauge_update(1, 1);
    free_content_lines();
    return 1;
}

// ------------------------------------------------------------ running one

int run_user_command(TitleRecord* current, int line_offset, int choice) {
    if (current && !is_end(current)) extract_script_variables(current);
    if (choice < 0) {
        choice = user_command_menu(current, line_offset);
        if (choice < 0) return 0;
    }
    if (choice >= kUserCommandCount) return 0;
    const char* t = settings.user_commands[choice];
    if (!t[0]) return 0;

    const bool with_headers = template_has_macro(t, 'H');
    std::string temp;
    bool made = false;
    if (template_has_macro(t, 'p') || template_has_macro(t, 'P')) {
        if (!write_user_command_file(current, &temp, !template_has_macro(t, 'p'), with_headers)) return 0;
        made = true;
    }
    const std::string command = build_user_command(choice, current, made ? temp.c_str() : "", line_offset, true);
    if (command.empty()) {
        if (made) dos_remove(temp.c_str());
        return 1;
    }

    const std::string dir = dos_working_dir();
    con_child_begin();
    const ProcessResult r = process_run_shell(command.c_str());
    // The plain terminal shows the command's output until a key is pressed;
    // "$K" skips the wait unless the command failed.
    if (!r.started || r.exit_code != 0 || !template_has_macro(t, 'K')) {
        con_write("\n");
        con_write(kPromptPressKey);
        con_wait_key();
    }
    title_mapping_unknown();
    con_child_end();
    dos_change_dir(dir.c_str());

    if (made) dos_remove(temp.c_str());
    const int w = list_actions.check_log_changed();
    return w == 0 && made ? 1 : w;
}

int user_command_action(TitleRecord* rec, int n, int line) {
    return run_user_command(rec, line > 0 ? line : 1, n == 0 ? -1 : n - 1);
}

}  // namespace rova
