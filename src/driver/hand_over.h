// Where the driver hands a loaded log to the screens and to log
// organization, and where it asks for a file.
//
// Each is one function pointer in `hand_over`, so the screens and the
// organizer plug in without touching the file loop, and tests can stand in
// for them. hand_over_reset() puts the stand-ins back: their title_list and
// organize say on the screen (or on standard output) that the part is not
// there and return kNotBuilt, which ends the run without changing the read
// state of the log. The program itself calls hand_over_install() first,
// which puts in the title list and everything the screens call in the
// layers above them (screen/list_actions.h).
#pragma once

#include <cstddef>
#include <cstdint>

namespace rova {

constexpr int kNotBuilt = -100;

struct HandOver {
    // The title list for the loaded log, starting at `start` (a count of
    // read items, -1 the first unread, -2 after the last read item). Returns
    // what the list asks for next: 0 or -5 end, -1 load current_log again,
    // -2 the previous file, -3 the next, -4 the same file again, n > 0 file
    // n; or kNotBuilt. The log file is closed when it returns.
    int (*title_list)(int32_t start);
    // Organizes the loaded log into category files: kind 0 major, 1 detailed
    // classification. 0 on success (the log may then be disposed of), another
    // value on failure, or kNotBuilt.
    int (*organize)(int kind);
    // The file to start with when several files were named and the start
    // mode asks for the chooser: 1..file_count, or 0 to end.
    int (*choose_start_file)();
    // The log file prompt: a name, starting with the text in buf (capacity
    // cap, zero included). false when the user cancelled or gave no name.
    bool (*ask_log_file)(char* buf, std::size_t cap);
};

extern HandOver hand_over;

void hand_over_reset();

// The real parts: the title list, and the exit processing for the screens.
// Parts that are not built keep their stand-ins.
void hand_over_install();

// The built-in ones.
int title_list_not_built(int32_t start);
int organize_not_built(int kind);
int choose_first_file();
bool ask_log_file_typed(char* buf, std::size_t cap);

}  // namespace rova
