// The DOS-style command line and the run's list of log files.
//
// A switch is an argument of exactly two characters starting with '-'; the
// switches -l -L -a -A -D -d -J take the next argument as their value (a
// value switch that is the last argument is taken as absent). Every other
// argument names a log file. The first pass, before ROVA.CFG is read, takes
// the script file and the batch mode; the second pass, after it, takes the
// rest, so those switches win over the file.
//
// The list of log files is built in the order "ソート２" (file_list_sort_mode)
// asks for and then moved into log_files.file_list, numbered from 1.
#pragma once

#include <cstdint>
#include <cstdio>

#include "platform/files.h"
#include "platform/sjis_text.h"

namespace rova {

// argv[0] is the program; long options are already taken out.
void command_line_first_pass(int argc, char** argv);
void command_line_second_pass(int argc, char** argv);

// True for an argument that is a switch; true for a switch followed by a value.
bool is_switch(const char* arg);
bool switch_takes_value(const char* arg);

// Looks the name up: 0 no such file, a directory or another file that is not
// a plain one (a FIFO, a device), or a name too long to be used; -1 an empty
// file; 1 a file with data. The name is kept as it was given: it is the name
// every open, rename and delete uses (DOS upper-cased it; here a file
// "log.txt" beside "LOG.TXT" is another file). Only the unread memory key
// and the display name are upper-cased (dos_full_path, log_files).
int check_log_name(const char* name);

// One file of the list being built.
struct LogFileEntry {
    LogFileEntry* next;
    LogFileEntry* prev;
    FileStatus status;
    char base[256];  // the name after the last '\', '/' or ':'
    char* path;      // far-heap copy of the name as given, or nullptr
};

struct LogFileList {
    LogFileEntry* head = nullptr;
    LogFileEntry* tail = nullptr;
    int16_t count = 0;
};

extern LogFileList log_file_list;

// Adds one file in its sorted place. 0 added, -1 no memory, -2 no status,
// -3 an empty file.
int add_log_file(const char* path);

// Frees every node (the paths have been moved out by then, or are freed too).
void free_log_list();

// Moves the paths into log_files.file_list in list order and frees the list;
// returns file_count. With a single file it becomes current_log.
int move_log_list();

// The base names compared as the sort wants: a double-byte character is one
// 16-bit code. <0, 0, >0.
int compare_log_names(const char* a, const char* b);

enum class FileListResult {
    ready,   // file_count and current_log are set (no_file_named may be set)
    prompt,  // nothing usable among several names: file prompt, or end in batch runs
    end,     // the list file failed: the run ends (the message has been shown)
};

// Builds the file list from the file arguments or the list file (-a),
// showing the errors with show_error_wait.
FileListResult build_file_list(int argc, char** argv);

// Shift-JIS texts of the command-line errors.
inline constexpr const char* kMsgListNotOpened = "指定ﾌｧｲﾙﾘｽﾄがｵｰﾌﾟﾝできません。"_sj;
inline constexpr const char* kMsgNoFiles = "指定ﾌｧｲﾙがありません。"_sj;

}  // namespace rova
