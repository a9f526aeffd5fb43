// The survey of one load and the items made from it (see archive_load.h).
#include "archive/archive_load.h"

#include <cstdio>
#include <cstring>
#include <unordered_set>

#include "archive/kinds.h"
#include "config/settings.h"
#include "platform/files.h"
#include "platform/sjis_text.h"
#include "reader/content.h"
#include "reader/log_files.h"
#include "store/title_store.h"

namespace rova {
namespace {

using namespace title_kind;

constexpr const char* kFullOpen = "＜"_sj;
constexpr const char* kFullClose = "＞"_sj;
constexpr int kReferenceMax = 20;          // ancestors named in References

// A field that is full to its last byte has no NUL after it, so the search stops at max.
std::string field_text(const char* bytes, std::size_t max) {
    return std::string(bytes, strnlen(bytes, max));
}

bool ends_with(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

bool starts_with(const std::string& s, const char* head) { return s.compare(0, std::strlen(head), head) == 0; }

// "＜ＦＭ初心者フォーラム＞ FMYS" -> "ＦＭ初心者フォーラム".
std::string forum_name_of(const std::string& text, const std::string& id) {
    std::string s = trim_blanks(text);
    // The ID stands after the closing bracket, so it has to go first, with the blanks before it;
    // only then is the bracket at the end. The brackets are two bytes each in Shift-JIS, hence the
    // 2 below.
    if (!id.empty() && ends_with(s, id)) s = trim_blanks(std::string_view(s).substr(0, s.size() - id.size()));
    if (starts_with(s, kFullOpen)) s = s.substr(2);
    if (ends_with(s, kFullClose)) s.resize(s.size() - 2);
    return trim_blanks(s);
}

// The room's name after "):" in "- FMYS  MES(03):雑談の部屋".
std::string room_name_of(const std::string& text) {
    for (std::size_t i = 0; i + 1 < text.size();) {
        if (text[i] == ')' && text[i + 1] == ':') return trim_blanks(std::string_view(text).substr(i + 2));
        const auto c = static_cast<uint8_t>(text[i]);
        // A Shift-JIS lead byte takes the byte after it along, so the walk goes by whole
        // characters.
        i += (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC) ? 2 : 1;
    }
    return {};
}

std::string two_digits(int n) {
    char b[16];
    std::snprintf(b, sizeof b, "%02d", n);
    return b;
}

bool known_id(const std::string& id) { return !id.empty() && id != "ID"; }

// The date of "LOG IN  95/01/02 12:00  LOG OUT ..." in a log-off page.
MessageDate login_date(const std::vector<std::string>& lines) {
    for (const std::string& l : lines) {
        const std::size_t at = l.find("LOG IN");
        if (at == std::string::npos) continue;
        MessageDate d;
        // The year is required because item() completes other dates from this one; a line whose
        // date has none is passed over. With no usable line the result is a default MessageDate,
        // the same that item() uses for a title without a connection.
        if (scan_date(std::string_view(l).substr(at + 6), &d) && d.year != 0) return d;
    }
    return {};
}

// The list number and the blanks around it at the start of a row.
std::string_view without_list_number(std::string_view t) {
    // The number of a row depends on the listing, so it is kept out of the hashed IDs: " 12 ABC"
    // and "  3 ABC" both give "ABC".
    std::size_t i = 0;
    while (i < t.size() && (t[i] == ' ' || (t[i] >= '0' && t[i] <= '9'))) ++i;
    return t.substr(i);
}

// The class goes into the message ID twice, in the hashed bytes and after the @, so another name
// here would give the same entry a new ID. Forum news and general news share a class; the folder
// in the hashed bytes tells them apart.
const char* entry_class(uint16_t kind) {
    switch (kind) {
        case news_entry:
        case forum_news_entry: return "news";
        case board_entry:
        case forum_board_entry: return "board";
        case notice_entry: return "notice";
        case news_flash_entry: return "flash";
        default: return "info";
    }
}

bool authored(uint16_t kind) {
    switch (kind) {
        case hp_message:
        case mail:
        case forum_message:
        case board_entry:
        case forum_board_entry:
        case library_entry:
        case room_list_line:
        case library_list_line: return true;
        default: return false;
    }
}

bool own_post(uint16_t kind) {
    return kind == own_hp_post || kind == own_room_post || kind == own_mail_post || kind == own_other_post;
}

}  // namespace

const char* date_source_name(DateSource s) {
    switch (s) {
        case DateSource::header: return "header";
        case DateSource::header_login_year: return "header+login-year";
        case DateSource::header_file_year: return "header+file-year";
        case DateSource::login: return "login";
        case DateSource::file: return "file";
    }
    return "file";
}

// 64-bit FNV-1a: xor, then multiply, the product wrapping modulo 2^64. The cast keeps a byte of
// 0x80 or more from being sign-extended into the high bits. The result is padded to 16 digits, so
// b needs 17 bytes. Message IDs are made from it, so any change here gives the same log new IDs.
std::string fnv1a_hex(std::string_view bytes) {
    uint64_t h = 0xcbf29ce484222325ull;
    for (char c : bytes) {
        h ^= static_cast<uint8_t>(c);
        h *= 0x100000001b3ull;
    }
    char b[17];
    std::snprintf(b, sizeof b, "%016llx", static_cast<unsigned long long>(h));
    return b;
}

namespace {
bool plain_byte(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
}
std::string escaped(std::string_view name, char mark) {
    std::string out;
    for (char c : name) {
        if (plain_byte(c)) {
            out += c;
        } else {
            char b[4];
            // The mark, two hex digits and the NUL fill b. The cast keeps high bytes at two
            // digits: 0x83 gives "=83".
            std::snprintf(b, sizeof b, "%c%02X", mark, static_cast<unsigned>(static_cast<uint8_t>(c)));
            out += b;
        }
    }
    return out;
}
}  // namespace

// "=" is not a plain byte, so it comes out as "=3D" and every "=" in the result starts an escape.
// An empty name gives "_", so that this part of an ID is not empty.
std::string id_atom(std::string_view name) { return name.empty() ? "_" : escaped(name, '='); }

// The parts of a folder are joined with dots, so no dot may be left in one: "A.B" gives "A_2EB".
std::string folder_atom(std::string_view name) { return name.empty() ? "_" : escaped(name, '_'); }

// Returns the lines as the log has them, without their LF, by joining the pieces that were
// wrapped. It works through the shared content_lines and settings, frees the one and restores the
// other before it returns, so two calls must not overlap.
std::vector<std::string> load_content_lines(TitleRecord* rec) {
    std::vector<std::string> lines;
    const int16_t ka = settings.ka_mode;
    settings.ka_mode = 0;  // the exports show the content whole
    const int n = load_content(rec, 0);
    settings.ka_mode = ka;
    std::string pending;
    bool open = false;
    for (int i = 0; i + 1 < n && content_lines[i]; ++i) {
        const char* s = content_lines[i];
        const std::size_t len = std::strlen(s);
        // A piece without its LF was wrapped at 80 columns: the log line goes on.
        if (len > 0 && s[len - 1] == '\n') {
            pending.append(s, len - 1);
            lines.push_back(std::move(pending));
            pending.clear();
            open = false;
        } else {
            pending.append(s, len);
            open = true;
        }
    }
    // The last line of a content may have no LF; without this step it would be lost.
    if (open) lines.push_back(std::move(pending));
    free_content_lines();
    return lines;
}

// Walks the titles of the store once and gathers what item() needs: the entries to export, their
// areas, the connections and the comment links. An entry holds its connection by index, because
// the user and the log-in time may be learnt only from the log-off page, after the titles they
// apply to.
ArchiveLoad::ArchiveLoad(int load_no) : load_no_(load_no) {
    // Forum and patio headers by their ID, as the store has met them so far.
    std::unordered_map<std::string, TitleRecord*> forum_headers;
    TitleRecord* last_hp = nullptr;  // the home party being visited
    connections_.push_back({});
    for (TitleRecord* rec = title_store.first_title; rec; rec = rec->next) {
        if (rec->kind == end_of_data) break;
        const TitleInfo* info = title_info(rec);
        if (!info) continue;
        const std::string id = field_text(info->id, sizeof info->id);
        const auto conn = static_cast<int32_t>(connections_.size() - 1);
        // Noted before the hidden test, so a hidden header still names its forum. A later header
        // with the same ID replaces the earlier one.
        if (rec->kind == forum_header || rec->kind == patio_header) forum_headers[id] = rec;
        if (rec->kind == hp_header) last_hp = rec;
        if (title_kind_is_header(rec->kind) && rec->kind != hp_header && rec->kind != hp_title_list) last_hp = nullptr;
        if ((rec->kind == opening_message || rec->kind == logoff_header) && known_id(id))
            connections_.back().user = id;

        if (!(rec->flags & title_flag::hidden)) {
            TitleRecord* header = rec->group;
            // A home party's title list and the messages read after it
            // belong to the home party.
            if (header && header->kind == hp_title_list && last_hp) header = last_hp;
            TitleRecord* forum = nullptr;
            if (header) {
                const TitleInfo* hi = title_info(header);
                if (hi) {
                    const auto it = forum_headers.find(field_text(hi->id, sizeof hi->id));
                    if (it != forum_headers.end()) forum = it->second;
                }
            }
            const uint32_t a = area_for(header, forum);
            entries_.push_back({rec, a, conn});
            info = title_info(rec);
            if (kind_is_threaded(rec->kind) && info && info->msg_no != 0) {
                std::string key = thread_key(areas_[a], rec->kind);
                key += '#';
                key += std::to_string(info->msg_no);
                // emplace keeps the first entry when a number comes twice. Message 12 in room 3 of
                // FMYS, a comment on 9, is stored as "FFMYS/3#12" with the value 9.
                refs_.emplace(std::move(key), info->ref_no);
            }
        }
        if (rec->kind == logoff_header) {
            // The log-off page belongs to the connection it ends, and is read even when hidden;
            // the titles after it belong to the new one.
            connections_.back().login = login_date(load_content_lines(rec));
            connections_.push_back({});
        }
        if (rec == title_store.last_title) break;
    }
}

// Each header gets one area, made at the first call and found by its pointer afterwards, so the
// forum_rec of that first call decides the forum name. A null header is a key too and leads to
// OTHER. An index is returned, not a reference, because areas_ may move as it grows.
uint32_t ArchiveLoad::area_for(TitleRecord* header, TitleRecord* forum_rec) {
    const auto found = area_of_header_.find(header);
    if (found != area_of_header_.end()) return found->second;
    ArchiveArea a;
    const TitleInfo* info = header ? title_info(header) : nullptr;
    if (!info) {
        a.folder = {"OTHER"};
    } else {
        a.kind = header->kind;
        a.id = field_text(info->id, sizeof info->id);
        a.text = field_text(info->text, sizeof info->text);
        const int room = info->room;
        bool in_patio = false;
        if (const TitleInfo* fi = forum_rec ? title_info(forum_rec) : nullptr) {
            in_patio = forum_rec->kind == patio_header;
            const std::string ftext = field_text(fi->text, sizeof fi->text);
            a.forum_name = in_patio ? trim_blanks(ftext) : forum_name_of(ftext, a.id);
        }
        // Room 3 of FMYS gives the parts FMYS and MES03; in a patio, PATIO comes before them.
        auto forum_level = [&](const char* sub) {
            a.forum_id = a.id;
            if (in_patio) a.folder.push_back("PATIO");
            a.folder.push_back(folder_atom(a.id));
            if (sub) a.folder.push_back(sub);
        };
        switch (a.kind) {
            case forum_header: forum_level(nullptr); break;
            case room_header:
            case room_list_header:
            case room_search_header:
                a.room = room;
                a.room_name = room_name_of(a.text);
                forum_level(("MES" + two_digits(room)).c_str());
                a.threads = a.kind == room_header;
                break;
            case library_header:
                a.room = room;
                a.room_name = room_name_of(a.text);
                forum_level(("LIB" + two_digits(room)).c_str());
                break;
            case rtc_header: forum_level("RTC"); break;
            case forum_news_header: forum_level("NEWS"); break;
            case forum_board_header: forum_level("BBS"); break;
            case forum_library_list: forum_level("LIB"); break;
            case forum_room_list: forum_level("MES"); break;
            case option_settings: forum_level("OPT"); break;
            case hp_header:
                a.folder = {"HP", folder_atom(a.id)};
                a.threads = true;
                break;
            case hp_title_list: a.folder = {"HP", "TITLES"}; break;
            case patio_header:
                a.forum_id = a.id;
                a.forum_name = trim_blanks(a.text);
                a.folder = {"PATIO", folder_atom(a.id)};
                break;
            case mail_header: a.folder = {"MAIL"}; break;
            case centre_mail_header: a.folder = {"MAIL", "CENTRE"}; break;
            case sysop_mail_header: a.folder = {"MAIL", "SYSOP"}; break;
            case news_header: a.folder = {"NEWS"}; break;
            case board_header: a.folder = {"BBS"}; break;
            case cb_header: a.folder = {"CB"}; break;
            case notice_header: a.folder = {"NOTICES"}; break;
            case billing_header: a.folder = {"BILLING"}; break;
            case logoff_header: a.folder = {"LOGOFF"}; break;
            case news_flash_header: a.folder = {"FLASH"}; break;
            case member_info_header: a.folder = {"MEMBERS"}; break;
            case info_service_header: a.folder = {"INFO"}; break;
            case opening_message: a.folder = {"OPENING"}; break;
            case top_menu: a.folder = {"TOP"}; break;
            case joined_forums: a.folder = {"FORUMS"}; break;
            case clipboard_header:
                a.room = room;
                a.folder = {"CLIP", two_digits(room)};
                break;
            default: a.folder = {"OTHER"}; break;
        }
    }
    const auto index = static_cast<uint32_t>(areas_.size());
    areas_.push_back(std::move(a));
    area_of_header_.emplace(header, index);
    return index;
}

// The constructor stores links under this key and item() looks them up by it, so both must get it
// from here. The letter keeps a home party and a forum with the same ID apart.
std::string ArchiveLoad::thread_key(const ArchiveArea& a, uint16_t kind) const {
    if (kind == hp_message) return "H" + a.id;
    return "F" + a.forum_id + "/" + std::to_string(a.room);
}

MessageDate ArchiveLoad::file_date(uint16_t file_no) const {
    const auto it = file_dates_.find(file_no);
    if (it != file_dates_.end()) return it->second;
    // The date of second 0 stands in when the file has no path or status. It is cached like a real
    // one, so each file is asked for once.
    MessageDate d = date_from_epoch(0);
    FileStatus st;
    const char* path = log_file_path(file_no);
    if (path && dos_stat(path, &st)) d = date_from_epoch(st.mtime);
    file_dates_.emplace(file_no, d);
    return d;
}

// Makes the item afresh on each call and reads its content from the log; i must be below the
// number of entries. The order matters: the header fields are parsed from the lines, and the
// author and the date are chosen from those fields.
ArchiveItem ArchiveLoad::item(std::size_t i) const {
    const Entry& e = entries_[i];
    ArchiveItem it;
    it.rec = e.rec;
    it.load_no = load_no_;
    it.kind = e.rec->kind;
    it.flags = e.rec->flags;
    it.number = e.rec->number;
    it.area = areas_[e.area];
    if (const TitleInfo* info = title_info(e.rec)) {
        it.file_no = info->file_no;
        it.line_no = info->line_no;
        it.start_pos = info->start_pos;
        it.end_pos = info->end_pos;
        it.msg_no = info->msg_no;
        it.ref_no = info->ref_no;
        it.room_field = info->room;
        it.id = field_text(info->id, sizeof info->id);
        it.text = field_text(info->text, sizeof info->text);
    }
    // The name as the file system has it (the run upper-cases the names it
    // is given, and finds the files whatever their case).
    if (const char* path = log_file_path(it.file_no)) it.file = dos_to_posix(path);
    if (e.connection >= 0) it.user_id = connections_[static_cast<std::size_t>(e.connection)].user;

    it.lines = load_content_lines(e.rec);
    it.fields = parse_header_fields(it.kind, it.text, it.id, it.lines);
    it.message = kind_is_message(it.kind) && !(it.flags & title_flag::list_line);
    // What the user wrote has the user of the connection as its author, whatever the id field
    // holds.
    if (own_post(it.kind) || it.fields.outgoing) {
        it.author_id = it.user_id;
    } else if (authored(it.kind) && known_id(it.id)) {
        it.author_id = it.id;
    }

    // The date: the header's, its year completed from the connection or the
    // file; else the log-in date; else the file's time.
    const MessageDate login =
        e.connection >= 0 ? connections_[static_cast<std::size_t>(e.connection)].login : MessageDate{};
    // A working copy that complete_year can change, while it.fields.date keeps the date as the
    // header gave it. A header with its year is taken as it is; one without is tried against the
    // log-in first and then against the file's time.
    MessageDate d = it.fields.date;
    if (d.valid() && d.year != 0) {
        it.date = d;
        it.date_source = DateSource::header;
    } else if (d.valid() && complete_year(&d, login)) {
        it.date = d;
        it.date_source = DateSource::header_login_year;
    } else if (d.valid() && complete_year(&d, file_date(it.file_no))) {
        it.date = d;
        it.date_source = DateSource::header_file_year;
    } else if (login.valid()) {
        it.date = login;
        it.date_source = DateSource::login;
    } else {
        it.date = file_date(it.file_no);
        it.date_source = DateSource::file;
    }

    if (!it.message) return it;
    // FMYS and NEWS give "FMYS.NEWS.". It is part of the hashed bytes below, so that equal text in
    // two folders gets two IDs.
    const std::string folder_key = [&] {
        std::string k;
        for (const std::string& c : it.area.folder) k += c + ".";
        return k;
    }();
    // The chain of comments, as far as this load knows it: the parent first
    // while walking up, the oldest first in the header.
    auto thread = [&](const std::string& tail) {
        it.message_id = "<" + std::to_string(it.msg_no) + tail;
        std::vector<std::string> chain;
        // Since it holds the message's own number from the start, seen ends the walk at a comment
        // on itself or at a circle of references.
        std::unordered_set<uint32_t> seen{it.msg_no};
        const std::string key = thread_key(it.area, it.kind) + "#";
        // If 12 comments on 9 and 9 on 4, the chain is 9, 4 and the references become 4, 9, with 9
        // as the parent. A number this load does not have is still named, and the walk ends there.
        for (uint32_t k = it.ref_no; k != 0 && seen.insert(k).second && chain.size() < kReferenceMax;) {
            chain.push_back("<" + std::to_string(k) + tail);
            const auto r = refs_.find(key + std::to_string(k));
            k = r == refs_.end() ? 0 : r->second;
        }
        it.references.assign(chain.rbegin(), chain.rend());
    };
    if (it.kind == forum_message) {
        const bool patio = !it.area.folder.empty() && it.area.folder[0] == "PATIO";
        thread("." + two_digits(it.area.room) + "." + id_atom(it.area.forum_id) + (patio ? "@patio" : "@forum") +
               ".rova.invalid>");
    } else if (it.kind == hp_message) {
        thread("." + id_atom(it.area.id) + "@hp.rova.invalid>");
    } else if (it.kind == mail) {
        // The body takes no part: the same id and the same row text give the same ID, whatever
        // number the row had.
        it.message_id = "<" + fnv1a_hex(it.id + "\n" + std::string(without_list_number(it.text))) + "@mail.rova.invalid>";
    } else if (own_post(it.kind)) {
        std::string bytes = std::to_string(it.kind) + "\n" + folder_key + "\n" + it.text;
        // Every line is hashed, so two posts of the user that differ only in their body get
        // different IDs.
        for (const std::string& l : it.lines) bytes += "\n" + l;
        it.message_id = "<" + fnv1a_hex(bytes) + "@post.rova.invalid>";
    } else {
        const char* cls = entry_class(it.kind);
        it.message_id = "<" + fnv1a_hex(std::string(cls) + "\n" + folder_key + "\n" +
                                        std::string(without_list_number(it.text))) +
                        "@" + cls + ".rova.invalid>";
    }
    if (!it.references.empty()) it.parent_id = it.references.back();
    return it;
}

}  // namespace rova
