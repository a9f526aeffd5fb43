/*
 * Turns the result of write_default_config into a message and an exit code, and builds the
 * start-up text for a configuration that was not loaded.
 */
#include "driver/write_config.h"

#include "config/config_file.h"
#include "config/default_config.h"
#include "config/file_encoding.h"
#include "platform/files.h"
#include "platform/sjis_text.h"
#include "platform/std_output.h"

namespace rova {

int write_config_main(int argc, char** argv) {
    // argc counts the switch itself: "--write-config a b" gives 3 and stops here before anything
    // is written.
    if (argc > 2) {
        std_errf("usage: rova --write-config [PATH]\n");
        return 2;
    }
    std::string path;
    // Without a PATH, null leaves the choice of file to write_default_config; the messages name it
    // from `path`, which the call receives to fill in.
    switch (write_default_config(argc == 2 ? argv[1] : nullptr, &path)) {
        case WriteConfigResult::written:
            std_out("設定ファイルを書きました / wrote the default configuration: " + path + "\n");
            return 0;
        case WriteConfigResult::exists:
            std_errf("rova: %s はすでにあります。上書きしません / already exists, not overwritten\n", path.c_str());
            return 1;
        case WriteConfigResult::no_directory:
            std_errf("rova: %s のディレクトリを作れません / cannot make its directory\n", path.c_str());
            return 1;
        // Leaves the switch for the failure message and exit code 1 below.
        case WriteConfigResult::write_failed: break;
    }
    std_errf("rova: %s を書けません / cannot write it\n", path.c_str());
    return 1;
}

std::string config_not_found_message() {
    const std::string path = default_config_path();
    // Only the text uses this form; dos_stat needs the unconverted path.
    const std::string shown = path_for_display(path);
    std::string text = kMsgConfigNotFound;
    text += '\n';
    // A file there that was not read is empty or cannot be read.
    if (dos_stat(path.c_str(), nullptr))
        text += shown + " は空か、読めません。"_sj.c_str();
    else
        text += "rova --write-config で既定の設定を "_sj.c_str() + shown + " に書けます。"_sj.c_str();
    return text;
}

}  // namespace rova
