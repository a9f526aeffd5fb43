// One load of the title store as the exports see it: the titles to write,
// in store order, each with its area, its connection and, on demand, its
// content and the fields read from its header.
//
// An ArchiveLoad is made after a load has been read whole. Its survey keeps
// only small things per title (the record, the connection it belongs to,
// the forum header before it) and, for threads, the message numbers and
// what they comment on; the text of a title is read from the log only when
// item() is asked for it, and is gone with the ArchiveItem. Nothing here
// writes to the log, the title store's records or any file.
//
// Message-IDs, folders and dates follow the rules written in docs/export.md:
//   forum and patio messages  <MSG.RR.FORUM@forum.rova.invalid>
//   home-party messages       <MSG.HPNAME@hp.rova.invalid>
//   mails                     <HASH@mail.rova.invalid>  (sender ID and title line
//                             without the list number)
//   board, news, notice, news-flash and information entries
//                             <HASH@CLASS.rova.invalid> (kind class, folder and
//                             title line without its list number)
//   own posts                 <HASH@post.rova.invalid>  (kind, folder, title and content)
// where HASH is the 64-bit FNV-1a hash of those Shift-JIS bytes in 16 hex
// digits, and bytes of names other than letters, digits, '-' and '_' are
// written "=XX".
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "archive/fields.h"

namespace rova {

struct TitleRecord;

// Where the date of an exported message comes from.
enum class DateSource {
    header,             // the message's header, with its year
    header_login_year,  // the header without a year; the year from the log-in date
    header_file_year,   // the header without a year; the year from the file's time
    login,              // the log-in date of the connection
    file,               // the log file's modification time
};
const char* date_source_name(DateSource s);

// The area a title belongs to, from the header its record's group names.
struct ArchiveArea {
    uint16_t kind = 0;          // the header's kind; 0 when the title has none
    std::string id;             // the header's ID field (forum, HP or patio name)
    std::string text;           // the header's title line (Shift-JIS)
    std::string forum_id;       // forum-level areas: the forum (or patio) ID
    std::string forum_name;     // the forum's name from its welcome line (Shift-JIS)
    int room = 0;               // meeting room or library number, 0 none
    std::string room_name;      // Shift-JIS
    std::vector<std::string> folder;  // folder path, ASCII components ("FMYS", "MES03")
    bool threads = false;       // a meeting room, home party or patio room
};

// Everything an export writes about one title.
struct ArchiveItem {
    TitleRecord* rec = nullptr;
    int load_no = 0;            // 1 for the first load of the run
    uint16_t kind = 0;
    uint16_t flags = 0;
    uint16_t number = 0;
    uint16_t file_no = 0;
    std::string file;           // the log's path as the run uses it
    uint32_t line_no = 0, start_pos = 0, end_pos = 0;
    uint32_t msg_no = 0, ref_no = 0;
    uint16_t room_field = 0;    // the record's room / count field
    std::string id;             // the record's ID field (Shift-JIS, up to its first NUL)
    std::string text;           // the title line (Shift-JIS)
    ArchiveArea area;
    bool message = false;       // written to mbox and Maildir

    std::vector<std::string> lines;  // the content: log lines, Shift-JIS, without line ends
    HeaderFields fields;
    std::string author_id;      // Shift-JIS/ASCII; empty when the kind has no author
    std::string user_id;        // the member whose connection this is; empty unknown
    MessageDate date;           // the date written (always valid for messages)
    DateSource date_source = DateSource::file;
    std::string message_id;     // "<...>"; messages only
    std::string parent_id;      // the message commented on; empty none
    std::vector<std::string> references;  // oldest first, ending with parent_id
};

class ArchiveLoad {
public:
    // Surveys the store as it stands (the records from first_title to the
    // end-of-data record). load_no numbers the loads of the run from 1.
    explicit ArchiveLoad(int load_no);

    // The titles to write: every record but hidden ones and the end of data.
    std::size_t size() const { return entries_.size(); }
    TitleRecord* record(std::size_t i) const { return entries_[i].rec; }
    const ArchiveArea& area(std::size_t i) const { return areas_[entries_[i].area]; }

    // The whole item of title i, its content read from the log.
    ArchiveItem item(std::size_t i) const;

private:
    struct Entry {
        TitleRecord* rec;
        uint32_t area;        // index into areas_
        int32_t connection;   // index into connections_, -1 none
    };
    struct Connection {
        MessageDate login;    // month 0: the log has no log-in line for it
        std::string user;
    };

    uint32_t area_for(TitleRecord* header, TitleRecord* forum_rec);
    std::string thread_key(const ArchiveArea& a, uint16_t kind) const;
    MessageDate file_date(uint16_t file_no) const;

    int load_no_;
    std::vector<Entry> entries_;
    std::vector<ArchiveArea> areas_;
    std::unordered_map<const TitleRecord*, uint32_t> area_of_header_;
    std::vector<Connection> connections_;
    // thread key + message number -> the number it comments on
    std::unordered_map<std::string, uint32_t> refs_;
    mutable std::unordered_map<uint16_t, MessageDate> file_dates_;
};

// The content of rec as the content view loads it with the "カ" filters off,
// as whole log lines (Shift-JIS, without line ends). Empty when it has none.
std::vector<std::string> load_content_lines(TitleRecord* rec);

// 64-bit FNV-1a of the bytes, as 16 lowercase hex digits.
std::string fnv1a_hex(std::string_view bytes);

// A name as part of a Message-ID: letters, digits, '-' and '_' stay, every
// other byte is "=XX"; empty gives "_".
std::string id_atom(std::string_view name);

// A name as a folder component: letters, digits, '-' and '_' stay, every
// other byte is "_XX"; empty gives "_".
std::string folder_atom(std::string_view name);

}  // namespace rova
