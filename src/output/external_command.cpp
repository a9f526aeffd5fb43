// Child programs with the terminal handed over, and the print files.
#include "output/external_command.h"

#include <random>
#include <cstring>
#include <string>
#include <vector>

#include "config/settings.h"
#include "platform/env.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/text.h"
#include "screen/console.h"
#include "store/title_store.h"

namespace rova {


namespace {

// The print files made during the run, removed at its end. Never
// destroyed: the removal may run from the program's exit handlers.
std::vector<std::string>& print_files() {
    static auto* files = new std::vector<std::string>;
    return *files;
}

}  // namespace

int run_external_command(const char* command, const char* message) {
    const std::string dir = dos_working_dir();
    con_child_begin();
    if (message && message[0]) con_write(message);
    ProcessResult r;
    if (command && command[0]) r = process_run_shell(command);
    else r = process_run({env_shell()});
    // The child may have used expanded memory and moved the current
    // directory: neither is trusted afterwards.
    title_mapping_unknown();
    // Reached whether or not the child started, so each con_child_begin gets its matching end
    // before a failure is reported.
    con_child_end();
    dos_change_dir(dir.c_str());
    if (!r.started) {
        con_message(kMsgNoMemoryForCommand);
        return -1;
    }
    return r.exit_code;
}

std::string shell_quote(const char* text) {
    std::string q = "'";
    for (const char* p = text; p && *p; ++p) {
        // Nothing can be escaped inside single quotes, so a quote closes the string, adds an
        // escaped quote and opens it again: it's becomes 'it'\''s'. Null text gives '', an empty
        // argument.
        if (*p == '\'') q += "'\\''";
        else q += *p;
    }
    q += '\'';
    return q;
}

std::string shell_word(const std::string& name) {
    // An empty name yields no word at all, whereas shell_quote would yield ''.
    if (name.empty()) return {};
    for (unsigned char c : name)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
              std::strchr("/._-+:,@%=", c)))
            return shell_quote(name.c_str());
    return name;
}

bool make_print_temp_name(char* buf, std::size_t cap) {
    if (cap == 0) return false;
    buf[0] = 0;
    static const char kChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::random_device rd;
    std::mt19937 gen(rd());
    // Both bounds are inclusive: sizeof counts 36 characters and the zero, so 37 - 2 = 35 is the
    // last index and the zero is never picked.
    std::uniform_int_distribution<int> pick(0, static_cast<int>(sizeof kChars) - 2);
    const std::string dir = env_temp_dir();
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = dir + "/$PR";
        for (int i = 0; i < 6; ++i) name += kChars[pick(gen)];
        // Checked before the file is created, so a short buffer leaves nothing on disk and the
        // copy below never cuts the name. With /tmp the name has 14 characters and needs a cap of
        // 15.
        if (name.size() + 1 > cap) return false;
        FileStatus st;
        // A name already in use costs one attempt; a failed create ends the search at once.
        if (dos_stat(name.c_str(), &st)) continue;
        DosFile f;
        if (!f.open(name.c_str(), FileMode::write_binary)) return false;
        f.close();
        print_files().push_back(name);
        sjis_copy_cut(buf, name.c_str(), cap - 1);
        return true;
    }
    return false;
}

std::string print_command_in_force() {
    return settings.print_command[0] ? std::string(settings.print_command) : std::string("lpr");
}

int print_file(const char* name) {
    con_clear_message_line();
    // The print command stays unquoted so that it can carry its own arguments. The quotes around
    // the name keep the shell from expanding its "$PR" as a variable.
    const std::string command = print_command_in_force() + " " + shell_quote(name);
    return run_external_command(command.c_str(), kMsgPrinting);
}

void remove_print_files() {
    for (const std::string& f : print_files()) dos_remove(f.c_str());
    // Emptying the list makes a second call harmless.
    print_files().clear();
}

void external_command_reset() { print_files().clear(); }

}  // namespace rova
