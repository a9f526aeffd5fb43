// User commands: the 15 command lines of the configuration block "利",
// numbered 1 to 9 and A to F, run from the title list and the content view
// with macros for the current title, the log file and the default file
// names, directly (their own keys) or from the user command menu (ﾕｰｻﾞ).
//
// A command whose template holds "$p" or "$P" first gets the selected
// titles (or the current one) written into a temporary file in the
// temporary directory, named after the ID of the title's area ("$p") or
// after the log file ("$P"), with ".@_@"; with "$H" the copy header and
// footer templates are written around them. The macro stands for that
// file's name, and the file is removed after the command.
//
// The command runs through the command processor with the plain terminal;
// afterwards "何かｷｰを押してください" waits for a key so that its output
// can be read, unless the template holds "$K" (and the command succeeded).
// "$d" shows the built command on the message line for editing first. Then
// the change watch looks at the log.
//
// Values taken from the log (title text, IDs, capture variables) enter the
// command line with every shell metacharacter and quote made a blank; file
// names enter as single shell words. The template's own text is the user's
// and passes unchanged, with the macro rules: "$x" macros, "$(a)" and
// "$(s,n)" copy windows, and the capture variable prefixes # % & @ ~ (a
// doubled prefix gives the character itself).
#pragma once

#include <string>

namespace rova {

struct TitleRecord;

// The command for user command `index` (0 to 14) and `title` (may be null:
// the title macros then give nothing). temp_name null is the menu preview,
// where "$p" and "$P" show as themselves. line_offset: 1 in the title list,
// the first line shown in the content view. interactive: "$d" asks for the
// command to be edited (ESC or an empty answer give an empty command).
std::string build_user_command(int index, TitleRecord* title, const char* temp_name, int line_offset,
                               bool interactive);

// The user command menu: the index 0 to 14, or -1 for ESC.
int user_command_menu(TitleRecord* current, int line_offset);

// The temporary file of a user command: ID form (from_log_name false) or
// log form.
std::string user_command_temp_name(TitleRecord* current, bool from_log_name);

// Writes the selected titles (or `current`) into the temporary file, whose
// name goes to *name_out. 1 written, 0 not (nothing to write, or the file
// could not be written: the automatic selection is undone).
int write_user_command_file(TitleRecord* current, std::string* name_out, bool from_log_name, bool with_headers);

// Runs user command `choice` (0 to 14, or -1 for the menu). 0 nothing run
// (menu ESC, empty template, temporary file not written); 1 the built
// command was empty, or it ran and the log is unchanged while a temporary
// file was made; otherwise the change watch: 0 unchanged, -1 changed (load
// the log again), -2 deleted.
int run_user_command(TitleRecord* current, int line_offset, int choice);

// The ﾕｰｻﾞ / user command key of the screens: n 0 the menu, 1 to 15 the
// command; line the content view's first shown line (0 in the list).
int user_command_action(TitleRecord* rec, int n, int line);

}  // namespace rova
