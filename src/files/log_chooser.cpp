/*
 * Turns the run's log files into lines of text and lets run_list_window pick one. Both
 * choose_start_file and choose_log_file go through choose_from_file_list and differ only in the
 * file the cursor starts on. File numbers count from 1 and list indexes from 0, so they are
 * converted on the way in and out.
 */
#include "files/log_chooser.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "files/file_selector.h"
#include "files/list_window.h"
#include "persist/unread_memory.h"
#include "platform/files.h"
#include "platform/sjis.h"
#include "platform/text.h"
#include "reader/log_files.h"
#include "screen/navigation.h"
#include "store/title_store.h"

namespace rova {


namespace {

constexpr int kChooserCol = 14;
constexpr int kChooserRow = 3;
constexpr int kChooserWidth = 52;

}  // namespace

std::string file_list_line(int n) {
    const char* path = log_file_path(n);
    if (!path) path = "";
    char num[16];
    std::snprintf(num, sizeof num, " %3d: ", n);
    std::string line = num;
    // The name keeps its case: names that differ only in case are
    // different files here.
    const std::string name = name_columns(dos_base_name(path));
    FileStatus st;
    // An empty path, a failed dos_stat and a directory all give the deleted line.
    if (!*path || !dos_stat(path, &st) || st.is_dir) {
        line += name + "       ### deleted ###";
    } else {
        char mark = ' ';
        const int slot = find_unread_line(path, false);
        // A stored line holding " @" gives '*', another stored line gives '+', and a file without
        // one keeps the blank.
        if (slot >= 0) mark = std::strstr(unread_memory.unread_lines[static_cast<std::size_t>(slot)], " @") ? '*' : '+';
        line += mark;
        line += name + " " + size_columns(st.size) + file_date_text(st.mtime);
        line += st.writable ? " _" : " R";
        line += " _ _ A";
    }
    return fit_columns(line, kChooserWidth);
}

int choose_from_file_list(int current) {
    const int count = log_files.file_count;
    if (count < 1) return 0;
    ListPager pager;
    pager.count = count;
    pager.rows = list_window_rows();
    // rows must be set before this call, since the page start is computed from it; a number
    // outside the list is clamped to its ends.
    pager.show_aligned(current - 1);

    // Each file is looked at once, when the window opens.
    std::vector<std::string> lines;
    for (int n = 1; n <= count; ++n) lines.push_back(file_list_line(n));

    ListWindow win;
    win.col = kChooserCol;
    win.row = kChooserRow;
    win.width = kChooserWidth;
    win.title = kChooserTitle;
    win.line = [&lines](int i) { return lines[static_cast<std::size_t>(i)]; };
    const int pick = run_list_window(win, pager);
    return pick < 0 ? 0 : pick + 1;
}

int choose_start_file() { return choose_from_file_list(1); }

int choose_log_file() {
    // current_index stands unless a title is under the cursor and title_info finds its record.
    int current = log_files.current_index;
    if (list_state.current)
        if (const TitleInfo* info = title_info(list_state.current)) current = info->file_no;
    return choose_from_file_list(current);
}

}  // namespace rova
