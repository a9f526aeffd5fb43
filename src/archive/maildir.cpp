// The Maildir export: a Maildir++ tree with one folder per forum room, home
// party, patio room, mail box, board or news area (".FMYS.MES03", ".MAIL",
// ".HP.HPBBB002"...), each message delivered as the protocol wants it:
// written whole under tmp/, then renamed into cur/ as seen (":2,S").
//
// A message's file name is the hash of its bytes, so the same message
// exported again replaces its own file instead of adding a copy.
//
// Workers of one run (one log each) deliver into the same tree: a folder
// another one made meanwhile is taken as it is, and a message two of them
// deliver is one file either way.
#include <cstdio>
#include <map>

#include "archive/archive_load.h"
#include "archive/kinds.h"
#include "archive/mail_text.h"
#include "archive/writers.h"
#include "store/title_store.h"

namespace rova {
namespace {

bool make_maildir(const std::string& dir) {
    return ensure_dir(dir) && ensure_dir(join_path(dir, "cur")) && ensure_dir(join_path(dir, "new")) &&
           ensure_dir(join_path(dir, "tmp"));
}

class MaildirExport : public ArchiveExport {
public:
    explicit MaildirExport(const char* root) : root_(root ? root : "") {}

    bool begin() override {
        if (root_.empty()) {
            fail("--output", "maildir needs the directory to write");
        } else if (!make_maildir(root_)) {
            fail(root_, "cannot make the Maildir");
        }
        return !failed();
    }

    void load(const ArchiveLoad& load) override {
        for (std::size_t i = 0; i < load.size() && !failed(); ++i) {
            if (!kind_is_message(load.record(i)->kind)) continue;
            const ArchiveItem it = load.item(i);
            if (it.message) deliver(it);
        }
    }

    bool finish() override { return !failed(); }
    Workers workers() const override { return Workers::shared; }

private:
    // The folder of the item, made when it is new, as the file system's
    // path: the names made below it are used as they are, without looking
    // each one up in a directory that grows with every message.
    std::string folder_dir(const ArchiveItem& it) {
        std::string name;
        for (const std::string& c : it.area.folder) name += "." + c;
        const std::string dir = join_path(root_, name);
        auto found = made_.find(dir);
        if (found != made_.end()) return found->second;
        if (!make_maildir(dir)) {
            fail(dir, "cannot make the folder");
            return {};
        }
        // Maildir++: the file that marks a folder.
        const std::string mark = join_path(dir, "maildirfolder");
        FileStatus st;
        if (!dos_stat(mark.c_str(), &st)) {
            DosFile f;
            if (!f.open(mark.c_str(), FileMode::write_binary)) fail(mark, "cannot be written");
        }
        return made_.emplace(dir, dos_to_posix(dir.c_str())).first->second;
    }

    void deliver(const ArchiveItem& it) {
        const std::string dir = folder_dir(it);
        if (failed()) return;
        const std::string text = message_text(it);
        const std::string name = fnv1a_hex(text) + ".rova";
        const std::string tmp = join_path(join_path(dir, "tmp"), name);
        {
            DosFile f;
            if (!f.open(tmp.c_str(), FileMode::write_binary) || !f.write(text.data(), text.size()) || !f.flush()) {
                fail(tmp, "write failed");
                dos_remove(tmp.c_str());
                return;
            }
        }
        const std::string cur = join_path(join_path(dir, "cur"), name + ":2,S");
        if (std::rename(tmp.c_str(), cur.c_str()) != 0) {
            fail(cur, "cannot be delivered");
            dos_remove(tmp.c_str());
        }
    }

    std::string root_;
    std::map<std::string, std::string> made_;  // folder -> its path as made
};

}  // namespace

std::unique_ptr<ArchiveExport> make_maildir_export(const char* root) { return std::make_unique<MaildirExport>(root); }

}  // namespace rova
