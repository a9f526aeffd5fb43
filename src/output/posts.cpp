// The post command: reply texts in a post file, the quote file, the editor.
#include "output/posts.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "config/settings.h"
#include "output/export.h"
#include "output/external_command.h"
#include "output/templates.h"
#include "output/user_commands.h"
#include "platform/env.h"
#include "platform/encoding.h"
#include "platform/files.h"
#include "platform/sjis.h"
#include "platform/sjis_text.h"
#include "platform/text.h"
#include "reader/content.h"
#include "reader/log_files.h"
#include "screen/console.h"
#include "screen/list_actions.h"
#include "store/title_store.h"

namespace rova {
namespace {

constexpr const char* kPromptPost1 = "発言先ﾌｧｲﾙ名 = "_sj;
constexpr const char* kPromptPost2 = "発言２先ﾌｧｲﾙ名 = "_sj;
constexpr const char* kMsgTooMany = "選択件数が多すぎます。別発言操作をしてください。"_sj;
constexpr const char* kMenuTitle = "発言ﾓｰﾄﾞを選択してください"_sj;
constexpr const char* kMenuFooter = "数字,A,↑,↓,ﾘﾀｰﾝ,ESC"_sj;

constexpr int kQuoteColumns = 77;
constexpr std::size_t kPostNameCap = 51;  // 50 characters and the zero

bool is_end(const TitleRecord* r) { return r->kind == title_kind::end_of_data; }
bool is_selected(const TitleRecord* r) { return (r->flags & title_flag::selected) != 0; }
bool pad_set() { return settings.pad_command && settings.pad_command[0]; }

int g_editor_runs = 0;  // editor runs of the post command in progress

// Where the name part of a path begins: after the last '\', '/' or ':'
// (the trail byte of a double-byte character is no separator).
std::size_t name_start(const std::string& path) {
    std::size_t start = 0;
    for (std::size_t i = 0; i < path.size(); ++i) {
        if (sjis_pair_at(path.c_str(), static_cast<int>(i))) {
            ++i;
            continue;
        }
        if (path[i] == '\\' || path[i] == '/' || path[i] == ':') start = i + 1;
    }
    return start;
}

// The text before the last '.' (the whole text when it has none).
std::string stem(const std::string& name, std::string* after = nullptr) {
    const std::size_t dot = name.rfind('.');
    if (after) *after = dot == std::string::npos ? std::string() : name.substr(dot + 1);
    return dot == std::string::npos ? name : name.substr(0, dot);
}

bool menu_names_present() {
    for (const char* n : settings.post_templates[1].mode_names)
        if (n[0]) return true;
    return false;
}

// The pattern for a title: a menu choice stays; the second set with a
// skeleton file always uses pattern 1 (which the skeleton menu filled);
// otherwise the first pattern whose kind number is the title's kind. -1:
// none.
int pattern_for(int mode, const TitleRecord* t, int menu_choice) {
    if (menu_choice >= 0) return menu_choice;
    if (mode == 1 && pad_set()) return 0;
    const PostTemplateSet& set = settings.post_templates[mode];
    for (int i = 0; i < kPostEntries; ++i)
        if (set.entries[i].number != 0 && set.entries[i].number == t->kind) return i;
    return -1;
}

void set_counter_texts(long n) {
    std::snprintf(post_values.counter, sizeof post_values.counter, "%ld", n);
    std::snprintf(post_values.counter3, sizeof post_values.counter3, "%03ld", n);
}

// The selected titles from t on go into the message-number list ("12-15,20")
// and lose their selection, so that they get no reply of their own; t keeps
// its selection. A title is taken only when the list with it (its pending
// run closed) still fits in limit bytes: the first that does not fit ends
// the walk with "選択件数が多すぎます。別発言操作をしてください。", and it and
// the titles after it stay selected for replies of their own. So every title
// taken is named in the list the header shows.
std::string take_message_numbers(TitleRecord* t, long limit) {
    std::string list;  // without the pending run's end
    unsigned long prev = 0;
    bool any = false, run = false;
    auto closed = [&](const std::string& l, bool r, unsigned long p) { return r ? l + "-" + std::to_string(p) : l; };
    for (TitleRecord* r = t; r && !is_end(r) && title_store.selected_count > 0; r = r->next) {
        if (!is_selected(r)) continue;
        const unsigned long n = title_info(r)->msg_no;
        std::string next_list = list;
        bool next_run = run;
        if (n != 0) {
            if (!any) {
                next_list = std::to_string(n);
            } else if (n == prev + 1) {
                next_run = true;
            } else {
                next_list = closed(list, run, prev) + "," + std::to_string(n);
                next_run = false;
            }
        }
        const unsigned long next_prev = n != 0 ? n : prev;
        if (r != t && static_cast<long>(closed(next_list, next_run, next_prev).size()) > limit) {
            con_message(kMsgTooMany);
            break;
        }
        title_set_mark(r, title_flag::selected, false);
        if (n == 0) continue;
        list = next_list;
        run = next_run;
        prev = next_prev;
        any = true;
    }
    title_set_mark(t, title_flag::selected, true);
    return closed(list, run, prev);
}

// Where a quoted piece is cut: after `at` bytes, one byte later when that
// would split a double-byte character.
std::size_t cut_point(const std::string& s, std::size_t at) {
    std::size_t i = 0;
    while (i < at && i < s.size()) i += sjis_pair_at(s.c_str(), static_cast<int>(i)) ? 2 : 1;
    return i < s.size() ? i : s.size();
}

// The body of a reply from the content lines (count lines): unchanged
// without a quote prefix, nothing when the prefix holds "$d" or "$z",
// otherwise each piece after the prefix, re-wrapped to 77 columns unless the
// prefix holds "$Z". false after a write failure (the file is closed).
bool write_body(OutputFile& out, const PostTemplateEntry* e, int count) {
    if (!e || !e->message[0]) {
        for (int k = 0; k < count && content_lines[k]; ++k)
            if (write_output_line(content_lines[k], out) < 0) return false;
        return true;
    }
    if (template_has_macro(e->message, 'd') || template_has_macro(e->message, 'z')) return true;
    if (count == 0) return true;
    const std::string prefix = Template(e->message).render();
    if (write_output_line(prefix.c_str(), out) < 0) return false;
    bool first_piece = true;
    auto piece = [&](const std::string& s) {
        if (!first_piece && write_output_line(prefix.c_str(), out) < 0) return false;
        first_piece = false;
        return write_output_line(s.c_str(), out) == 0;
    };
    if (template_has_macro(e->message, 'Z')) {
        bool after_line_end = false;
        for (int k = 0; k < count && content_lines[k]; ++k) {
            const std::string line = content_lines[k];
            if (after_line_end && write_output_line(prefix.c_str(), out) < 0) return false;
            if (write_output_line(line.c_str(), out) < 0) return false;
            after_line_end = !line.empty() && line.back() == '\n';
        }
        return true;
    }
    // A prefix as wide as the line still leaves room for one character per
    // piece, so the wrapping always comes to an end.
    const std::size_t w = prefix.size();
    const std::size_t room = w + 1 < kQuoteColumns ? kQuoteColumns - w : 1;
    std::string carry;
    for (int k = 0; k < count && content_lines[k]; ++k) {
        std::string s = carry + content_lines[k];
        carry.clear();
        for (;;) {
            if (s.size() > room) {
                const std::size_t c = cut_point(s, room);
                carry = s.substr(c);
                s = s.substr(0, c) + "\n";
                if (!piece(s)) return false;
                if (carry == "\n" || carry.empty()) {
                    carry.clear();
                    break;
                }
                s = carry;
                carry.clear();
                continue;
            }
            if (s.find('\n') != std::string::npos) {
                if (!piece(s)) return false;
            } else {
                carry = s;  // a wrapped piece waits for the rest of its line
            }
            break;
        }
    }
    // A last line without its line end is not lost.
    if (!carry.empty() && !piece(carry + "\n")) return false;
    return true;
}

// The text replied to, unchanged, appended to the quote file. false when it
// could not be written.
bool write_quote_file(TitleRecord* t, int count, const std::string& name) {
    OutputFile q;
    if (!open_output_file(name.c_str(), false, &q, output_form())) return false;
    if (count == 0) {
        const std::string line = std::string(title_info(t)->text) + "\n";
        if (write_output_line(line.c_str(), q) < 0) return false;
    } else {
        for (int k = 0; k < count && content_lines[k]; ++k)
            if (write_output_line(content_lines[k], q) < 0) return false;
    }
    if (!q.close()) {
        char msg[160];
        std::snprintf(msg, sizeof msg, kFmtWriteOutFailed, name.c_str());
        con_message_wait(msg);
        return false;
    }
    return true;
}

bool close_post_file(OutputFile& out) {
    const std::string name = out.name();
    if (out.close()) return true;
    char msg[160];
    std::snprintf(msg, sizeof msg, kFmtWriteOutFailed, name.c_str());
    con_message_wait(msg);
    return false;
}

void run_editor(const std::string& post, const std::string& quote, unsigned long first_line) {
    const std::string command = build_editor_command(post, quote, first_line);
    ++g_editor_runs;
    run_external_command(command.c_str(), "");
}

int post_menu_key(int code) {
    if (code >= 0x81 && code <= 0x8A) return code - 0x81;  // digits 1 to 9 and 0
    if (code == 'A' || code == 'a') return 9;
    return -1;
}

}  // namespace

std::string quote_file_name() { return env_temp_dir() + "/ROVA.@_@"; }

int post_mode_menu() {
    const PostTemplateSet& set = settings.post_templates[1];
    std::vector<std::string> lines;
    std::vector<bool> choosable;
    for (int i = 0; i < kPostEntries; ++i) {
        char line[64];
        std::snprintf(line, sizeof line, " %c : %s", i < 9 ? '1' + i : 'A', set.mode_names[i]);
        lines.push_back(line);
        choosable.push_back(set.mode_names[i][0] != 0);
    }
    const int k = choose_from_menu(25, 30, kPostEntries, kMenuTitle, kMenuFooter, lines, choosable, post_menu_key);
    return k < 0 ? 0 : k + 1;
}

std::string build_editor_command(const std::string& post_name, const std::string& quote_name,
                                 unsigned long first_line_no) {
    const std::string editor = settings.editor_command[0] ? std::string(settings.editor_command) : env_editor();
    if (!template_has_macro(editor.c_str(), 'p')) {
        std::string c = editor;
        if (!quote_name.empty()) c += " " + shell_word(quote_name);
        return c + " " + shell_word(post_name);
    }
    const char* t = editor.c_str();
    std::string out;
    for (int i = 0; t[i];) {
        if (sjis_pair_at(t, i)) {
            out.append(t + i, 2);
            i += 2;
            continue;
        }
        if (t[i] != '$') {
            out += t[i++];
            continue;
        }
        const char m = t[i + 1];
        if (!m) break;
        switch (m) {
            case 'L': out += std::to_string(first_line_no); break;
            case 'f': out += shell_word(log_files.current_log); break;
            case 'l': out += after_copy_line_number; break;
            case 'p': out += shell_word(post_name); break;
            case 'z': out += shell_word(quote_name); break;
            default: out += m; break;
        }
        i += 2;
    }
    return out;
}

int post_titles(TitleRecord* current, int mode) {
    TitleStore& s = title_store;
    PostTemplateSet& set = settings.post_templates[mode];
    bool auto_selected = false;
    if (s.selected_count == 0) {
        if (!current || is_end(current)) return 0;
        title_set_mark(current, title_flag::selected, true);
        auto_selected = true;
    }
    auto cancel = [&] {
        if (auto_selected && is_selected(current)) title_set_mark(current, title_flag::selected, false);
        free_content_lines();
        return 0;
    };
    free_content_lines();

    // The first selected title in the order shown decides the pattern and
    // the proposed name; its own content gives the values for them.
    TitleRecord* first = nullptr;
    for (TitleRecord* r = s.view_first; r && !is_end(r) && !first; r = r->next)
        if (r->number != 0 && is_selected(r)) first = r;
    for (TitleRecord* r = s.first_title; r && !is_end(r) && !first; r = r->next)
        if (is_selected(r)) first = r;
    if (!first) return cancel();
    const unsigned long first_line = title_info(first)->line_no;
    load_content(first, 0);
    extract_script_variables(first);
    set_title_values(first);

    int menu_choice = -1;
    if (mode == 1 && menu_names_present() && !pad_set()) {
        const int c = post_mode_menu();
        if (c == 0) return cancel();
        menu_choice = c - 1;
    }
    const int p = pattern_for(mode, first, menu_choice);
    if (p >= 0) set_counter_texts(set.running[p] + 1L);

    char proposed[kPostNameCap] = {};
    sjis_copy_cut(proposed, settings.post_file, kPostNameCap - 1);
    if (p >= 0 && set.entries[p].file[0]) {
        const std::string post_file = settings.post_file;
        const std::string name = post_file.substr(0, name_start(post_file)) +
                                 Template(set.entries[p].file).render(TemplateUse::file_name);
        sjis_copy_cut(proposed, name.c_str(), kPostNameCap - 1);
    }
    free_content_lines();
    char answer[kPostNameCap];
    std::memcpy(answer, proposed, sizeof answer);
    if (!list_actions.ask_file_name(mode == 0 ? kPromptPost1 : kPromptPost2, answer, sizeof answer) || !answer[0])
        return cancel();

    if (p >= 0) {
        int16_t& counter = set.running[p];
        // Compared as the prompt showed them: the answer is a name of the
        // file system, the offer partly a text.
        const std::string typed = name_for_screen(answer), offered = name_for_screen(proposed);
        const std::string typed_name = typed.substr(name_start(typed));
        const std::string offered_name = offered.substr(name_start(offered));
        if (typed_name == offered_name) {
            if (counter < 32767) ++counter;
        } else {
            std::string digits;
            const std::string typed_stem = stem(typed_name, &digits);
            if (typed_name.find('.') != std::string::npos && typed_stem == stem(offered_name) && !digits.empty() &&
                digits[0] >= '0' && digits[0] <= '9') {
                long n = 0;
                for (std::size_t i = 0; i < digits.size() && digits[i] >= '0' && digits[i] <= '9'; ++i) {
                    n = n * 10 + (digits[i] - '0');
                    if (n > 32767) n = 32767;
                }
                counter = static_cast<int16_t>(n);
            }
        }
        set_counter_texts(counter);
    }

    // The post file: a leading ">" replaces it, and only at the first open;
    // an editor run per title appends the next reply after the one already
    // edited instead of wiping it.
    const bool per_title = settings.post_per_title != 0;
    const std::string post_path = answer[0] == '>' ? answer + 1 : answer;
    const std::string quote = quote_file_name();
    dos_remove(quote.c_str());  // a leftover of an interrupted run
    bool opened_once = false;
    OutputFile out;
    auto open_post = [&] {
        const bool ok = open_output_file(opened_once ? post_path.c_str() : answer, true, &out, output_form());
        if (ok && !opened_once && answer[0] == '>') std::snprintf(after_copy_line_number, sizeof after_copy_line_number, "1");
        opened_once = true;
        return ok;
    };
    if (!per_title && !open_post()) return cancel();

    std::string quote_written;
    for (TitleRecord* t = s.first_title; t && s.selected_count > 0 && !is_end(t); t = t->next) {
        if (!is_selected(t)) continue;
        if (per_title && !open_post()) return cancel();
        const int tp = pattern_for(mode, t, menu_choice);
        const PostTemplateEntry* e = tp >= 0 ? &set.entries[tp] : nullptr;
        free_content_lines();
        const int loaded = load_content(t, 0);
        const int count = loaded > 0 ? loaded - 1 : 0;
        extract_script_variables(t);
        set_title_values(t);
        if (e && e->header[0]) {
            const Template header(e->header);
            if (template_has_macro(e->header, 'k')) {
                post_values.message_numbers[0] = 0;
                const long limit = kTemplateMax - 12 - static_cast<long>(header.render().size());
                const std::string list = take_message_numbers(t, limit);
                sjis_copy_cut(post_values.message_numbers, list.c_str(), kTemplateMax);
            }
            if (write_template_line(header, out, true) < 0) return cancel();
        }
        if (!write_body(out, e, count)) return cancel();
        quote_written = write_quote_file(t, count, quote) ? quote : std::string();
        if (e && e->footer[0] && write_template_line(Template(e->footer), out, true) < 0) return cancel();
        free_content_lines();
        title_set_mark(t, title_flag::selected, false);
        if (per_title) {
            if (!close_post_file(out)) return cancel();
            run_editor(post_path, quote_written, first_line);
            dos_remove(quote.c_str());
        }
    }
    if (out.is_open()) {
        if (!close_post_file(out)) return cancel();
        run_editor(post_path, quote_written, first_line);
        dos_remove(quote.c_str());
    }
    free_content_lines();
    sjis_copy_cut(settings.post_file, name_to_offer(answer).c_str(), sizeof settings.post_file - 1);
    return 1;
}

int post_command(TitleRecord* rec, int mode) {
    if (title_store.selected_count == 0 && (!rec || is_end(rec))) return 0;
    if (mode == 2 && pad_set()) {
        char code[9] = {};
        if (rec && rec->group)
            if (TitleInfo* g = title_info(rec->group)) std::memcpy(code, g->id, 8);
        if (skeleton_menu(code) < 0) return 0;
    }
    g_editor_runs = 0;
    const int r = post_titles(rec, mode == 2 ? 1 : 0);
    // The editor is another program: the log may have changed meanwhile.
    if (g_editor_runs > 0) {
        const int w = list_actions.check_log_changed();
        if (w < 0) return w;
    }
    return r;
}

}  // namespace rova
