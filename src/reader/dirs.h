// Files and current directories in directories that may not exist yet.
//
// The output commands, the title cache and the category files write to
// places the user configured; missing directories on the way are made.
// Paths are DOS-style ('\' or '/' between elements, an optional "X:"
// prefix); there is one drive, so the drive arguments are accepted and
// otherwise ignored.
#pragma once

#include "platform/files.h"

namespace rova {

// Makes every missing directory of path, then opens path with mode into
// *out. false (after "%sﾌｧｲﾙのｵｰﾌﾟﾝに失敗" with the path, shown with a wait)
// when a directory on the way is a file or cannot be made, or the file cannot
// be opened.
bool open_creating_dirs(const char* path, FileMode mode, DosFile* out);

// Remembers the current directory (for leave_dir), makes every missing
// directory of dir and changes to it. 0, or -1 when a directory cannot be
// made or entered; the current directory is then unchanged.
int enter_dir_creating(int drive, const char* dir);

// Back to the directory remembered by enter_dir_creating, then to dir.
void leave_dir(int drive, const char* dir);

}  // namespace rova
