// The HTML export: a static site that needs no script and reads on a phone.
//
//   index.html            the logs of the run, each with its forums and their
//                         rooms, home parties, patios, mail, news and boards
//   L-FOLDER.html         one page per area of load L: for a meeting room,
//                         home party or patio room the comment tree first
//                         (messages in number order, each comment under the
//                         message it comments on), then the messages, each
//                         linked to its parent and to its comments; for any
//                         other area its titles in log order
//   style.css             the one style sheet
//
// Pages are written whole, one at a time, and renamed into place; a title's
// content is read from the log when its article is written.
#include <algorithm>
#include <cstring>
#include <map>
#include <unordered_map>

#include "archive/archive_load.h"
#include "archive/kinds.h"
#include "archive/mail_text.h"
#include "archive/writers.h"
#include "reader/log_files.h"
#include "store/title_store.h"

namespace rova {
namespace {

// The pre-wrap rule keeps the line breaks of the log text and still lets long lines wrap on a
// narrow screen.
constexpr char kStyle[] =
    "html{-webkit-text-size-adjust:100%}\n"
    "body{margin:0 auto;max-width:52em;padding:0 12px 2em;font-family:sans-serif;line-height:1.5;"
    "color:#1d1d1d;background:#fdfdfa;overflow-wrap:anywhere}\n"
    "h1{font-size:1.3em;margin:.6em 0}\n"
    "h2{font-size:1.05em;margin:.4em 0}\n"
    "a{color:#0645ad}\n"
    "nav.tree ul{list-style:none;padding-left:1em;margin:0}\n"
    "nav.tree>ul{padding-left:0}\n"
    "nav.tree li{margin:.15em 0}\n"
    "article{border-top:1px solid #c8c8c0;padding:.5em 0}\n"
    ".meta{color:#555;font-size:.9em;margin:.2em 0}\n"
    "pre{white-space:pre-wrap;overflow-wrap:anywhere;font-family:monospace;font-size:.95em;"
    "background:#f1f1ea;padding:.5em;margin:.4em 0;border-radius:4px}\n"
    ".count{color:#555}\n";

// Text for HTML: & < > " escaped.
std::string esc(std::string_view utf8) {
    // Works byte by byte, which suits UTF-8: the bytes of a multi-byte character are all 80h or
    // above and never equal one of the four escaped characters. With the double quote escaped, the
    // result also fits inside an attribute value.
    std::string out;
    out.reserve(utf8.size());
    for (char c : utf8) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            default: out += c;
        }
    }
    return out;
}

// Converts first, then escapes. The result is ready for the page and must not go through esc
// again, or its entities would show as text.
std::string text_of(const std::string& sjis) { return esc(export_text(sjis)); }

// Joins the components with dots: "FMYS" and "MES03" give "FMYS.MES03". The result identifies a
// page within a load and is also part of its file name. An empty folder gives an empty key.
std::string folder_key(const std::vector<std::string>& folder) {
    std::string k;
    for (const std::string& c : folder) k += (k.empty() ? "" : ".") + c;
    return k;
}

// Inserts title as it stands, so the caller must pass escaped text. The style sheet is linked by a
// relative name because all pages lie in one directory.
std::string page_head(const std::string& title) {
    return "<!DOCTYPE html>\n<html lang=\"ja\">\n<head>\n<meta charset=\"utf-8\">\n"
           "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>" +
           title + "</title>\n<link rel=\"stylesheet\" href=\"style.css\">\n</head>\n<body>\n";
}

// One page of a load, as the index lists it.
struct PageEntry {
    std::string file;
    std::vector<std::string> folder;
    std::string label;   // UTF-8, escaped
    std::string group;   // UTF-8, escaped: the forum, or the folder's first part
    // Set by the page writers, so it is right only after the page has been built; the index shows
    // it.
    std::size_t count = 0;
};

struct LoadEntry {
    std::string file;    // the log, UTF-8, escaped
    std::vector<PageEntry> pages;
};

// A message of a thread page, with where it stands in the tree.
struct ThreadItem {
    std::size_t index;   // in the load
    uint32_t msg_no;
    uint32_t ref_no;
    // A position in the sorted list of thread_page, not an index into the load; -1 marks a message
    // that starts a tree of its own.
    int parent = -1;     // position in the page's message list
    // Positions like parent, in rising message number, since they are appended while the sorted
    // list is walked.
    std::vector<int> children;
};

// Runs as begin(), then load() for each load, then finish(). Each load writes its own pages at
// once and leaves only their names, labels and counts in loads_, from which finish() builds the
// index. Every step looks at failed() first, so after a failure nothing more is written.
class HtmlExport : public ArchiveExport {
public:
    // A null dir becomes an empty one, which begin() then reports; building a std::string from a
    // null pointer would be undefined.
    explicit HtmlExport(const char* dir) : dir_(dir ? dir : "") {}

    bool begin() override {
        if (dir_.empty()) fail("--output", "html needs the directory to write");
        else if (!ensure_dir(dir_)) fail(dir_, "cannot make the directory");
        return !failed();
    }

    void load(const ArchiveLoad& load) override;

    bool finish() override {
        // The index is made last because it needs the pages and counts of every load. A run that
        // failed earlier gets no new index.
        if (failed()) return false;
        write_file("style.css", kStyle);
        write_index();
        return !failed();
    }

private:
    void write_file(const std::string& name, const std::string& text) {
        if (failed()) return;
        const std::string path = join_path(dir_, name);
        ReplaceFile f(path.c_str());
        // The commit comes last in the chain, so it is tried only when the file was opened and the
        // whole text written.
        if (!f.ok() || !f.file().write(text.data(), text.size()) || !f.commit()) fail(path, "cannot be written");
    }
    void write_index();
    std::string article(const ArchiveItem& it, const std::string& anchor, const std::string& links);
    void thread_page(const ArchiveLoad& load, const std::vector<std::size_t>& titles, PageEntry& page);
    void plain_page(const ArchiveLoad& load, const std::vector<std::size_t>& titles, PageEntry& page);

    std::string dir_;
    std::vector<LoadEntry> loads_;
};

// Returns escaped UTF-8. An area whose title line is empty is shown by its folder key instead, so
// that its link in the index has a text.
std::string area_label(const ArchiveArea& a) {
    if (a.kind == 0) return "その他 / other";
    std::string label = text_of(a.text);
    return label.empty() ? esc(folder_key(a.folder)) : label;
}

// The index puts pages together when these strings are equal, so the label is also the grouping
// key. Rooms of one forum must get the same text: forum ID "FMYS" with the name "X" gives "X
// (FMYS)" for each of them. Areas without a forum ID are grouped by their first folder component.
std::string group_label(const ArchiveArea& a) {
    if (!a.forum_id.empty()) {
        std::string g = text_of(a.forum_id);
        if (!a.forum_name.empty()) g = text_of(a.forum_name) + " (" + g + ")";
        return (a.folder.size() > 1 && a.folder[0] == "PATIO" ? "PATIO: " : "") + g;
    }
    return esc(a.folder.empty() ? std::string("OTHER") : a.folder[0]);
}

std::string date_text(const ArchiveItem& it) {
    char b[40];
    if (it.date.has_time())
        std::snprintf(b, sizeof b, "%04d-%02d-%02d %02d:%02d", it.date.year, it.date.month, it.date.day, it.date.hour,
                      it.date.minute);
    else
        std::snprintf(b, sizeof b, "%04d-%02d-%02d", it.date.year, it.date.month, it.date.day);
    std::string s = b;
    // Only a date wholly from the header goes unmarked; one whose year was filled in from the
    // log-in or the file counts as inferred too.
    if (it.date_source != DateSource::header) s += " (推定 / inferred)";
    return s;
}

// anchor and links go in unescaped: callers build them from fixed text and numbers only.
std::string HtmlExport::article(const ArchiveItem& it, const std::string& anchor, const std::string& links) {
    std::string out = "<article id=\"" + anchor + "\">\n<h2>";
    const std::string subject = it.message ? it.fields.subject : it.text;
    // The blank entity must bypass text_of, which would escape its ampersand.
    out += subject.empty() ? "&nbsp;" : text_of(subject);
    out += "</h2>\n<p class=\"meta\">";
    std::string meta;
    if (it.msg_no != 0) meta += "No. " + std::to_string(it.msg_no);
    std::string who = text_of(it.fields.author_name);
    if (!it.author_id.empty()) who += (who.empty() ? "" : " ") + ("(" + text_of(it.author_id) + ")");
    if (!who.empty()) meta += (meta.empty() ? "" : " · ") + who;
    // A title that is not a message shows a date only if its own header had one; a date taken from
    // the log-in or the file is left out.
    if (it.message || it.fields.date.valid()) meta += (meta.empty() ? "" : " · ") + date_text(it);
    meta += (meta.empty() ? "" : " · ") + std::string(kind_name(it.kind));
    out += meta + "</p>\n" + links;
    const std::string body = body_text(it);
    if (!body.empty()) out += "<pre>" + esc(body) + "</pre>\n";  // a title with no text has no box
    out += "</article>\n";
    return out;
}

void HtmlExport::load(const ArchiveLoad& load) {
    if (failed()) return;
    LoadEntry entry;
    std::vector<uint16_t> files;  // the logs of the load (several with -X)
    // Titles by page, pages in the order they first appear.
    std::map<std::string, std::size_t> page_of;
    // Runs parallel to entry.pages: both grow together when a new key appears, and page_of maps
    // the key to their common position.
    std::vector<std::vector<std::size_t>> titles;
    for (std::size_t i = 0; i < load.size(); ++i) {
        TitleRecord* rec = load.record(i);
        if (rec->kind == title_kind::separator) continue;  // the gaps show in the numbers
        const ArchiveArea& a = load.area(i);
        const std::string key = folder_key(a.folder);
        auto it = page_of.find(key);
        if (it == page_of.end()) {
            it = page_of.emplace(key, titles.size()).first;
            titles.emplace_back();
            PageEntry p;
            p.folder = a.folder;
            // loads_ gets this load only at the end of the function, so the first load is numbered
            // 1 here and a page is named, for example, "1-FMYS.MES03.html".
            p.file = std::to_string(loads_.size() + 1) + "-" + key + ".html";
            p.label = area_label(a);
            p.group = group_label(a);
            entry.pages.push_back(std::move(p));
        }
        titles[it->second].push_back(i);
        if (const TitleInfo* info = title_info(rec))
            if (std::find(files.begin(), files.end(), info->file_no) == files.end()) files.push_back(info->file_no);
    }
    // A number without a path adds an empty name; if nothing is left, the index prints a blank
    // heading.
    for (uint16_t f : files) {
        const char* path = log_file_path(f);
        entry.file += (entry.file.empty() ? "" : ", ") + esc(utf8_clean(path ? dos_to_posix(path) : std::string()));
    }
    for (std::size_t p = 0; p < entry.pages.size() && !failed(); ++p) {
        // front() is always there, because a page is created together with its first title. That
        // title's area decides the kind of page for all of them.
        const ArchiveArea& a = load.area(titles[p].front());
        if (a.threads) thread_page(load, titles[p], entry.pages[p]);
        else plain_page(load, titles[p], entry.pages[p]);
    }
    // Must follow the loop above: the writers fill in the counts of entry.pages, and entry is
    // moved away here.
    loads_.push_back(std::move(entry));
}

void HtmlExport::thread_page(const ArchiveLoad& load, const std::vector<std::size_t>& titles, PageEntry& page) {
    // The messages in number order, a repeated number once (the first).
    std::vector<ThreadItem> msgs;
    std::vector<std::size_t> others;
    std::unordered_map<uint32_t, int> by_no;
    for (std::size_t i : titles) {
        TitleRecord* rec = load.record(i);
        const TitleInfo* info = title_info(rec);
        // Messages without a number cannot be linked or sorted, so they go to others and appear
        // after the thread. Header titles are left out of a thread page altogether.
        if (info && kind_is_threaded(rec->kind) && info->msg_no != 0) {
            msgs.push_back(ThreadItem{i, info->msg_no, info->ref_no, -1, {}});
        } else if (!title_kind_is_header(rec->kind)) {
            others.push_back(i);
        }
    }
    // The sort has to be stable: equal numbers stay in log order, and that is how the loop below
    // keeps the first of them.
    std::stable_sort(msgs.begin(), msgs.end(), [](const ThreadItem& a, const ThreadItem& b) { return a.msg_no < b.msg_no; });
    std::vector<ThreadItem> kept;
    for (ThreadItem& m : msgs) {
        if (by_no.count(m.msg_no)) continue;
        // Uses the size before the push, which is the position the message is about to get in
        // kept.
        by_no.emplace(m.msg_no, static_cast<int>(kept.size()));
        kept.push_back(m);
    }
    if (kept.empty()) {
        plain_page(load, titles, page);  // a visit without messages: its pages as they are
        return;
    }
    std::vector<int> roots;
    for (int k = 0; k < static_cast<int>(kept.size()); ++k) {
        ThreadItem& m = kept[static_cast<std::size_t>(k)];
        const auto p = m.ref_no ? by_no.find(m.ref_no) : by_no.end();
        // A parent must stand earlier in number order. That rules out a message commenting on
        // itself and any circle of references, so each message is reached exactly once and the
        // walk below ends. With messages 5, 7 (on 5) and 9 (on 3, absent), 5 and 9 are roots and 7
        // is a child of 5.
        if (p != by_no.end() && p->second < k) {
            m.parent = p->second;
            kept[static_cast<std::size_t>(p->second)].children.push_back(k);
        } else {
            roots.push_back(k);
        }
    }

    std::string html = page_head(page.label);
    html += "<header>\n<p><a href=\"index.html\">索引 / index</a></p>\n<h1>" + page.label + "</h1>\n<p class=\"meta\">" +
            page.group + "</p>\n</header>\n";
    // The tree, iteratively: each entry opens a list item, its comments nest.
    html += "<nav class=\"tree\">\n<h2>コメントツリー / comment tree</h2>\n<ul>\n";
    // Takes the place of a recursive call, so a long chain of comments grows a vector rather than
    // the call stack.
    struct Frame {
        int item;
        std::size_t next_child;
    };
    for (int r : roots) {
        std::vector<Frame> stack{{r, 0}};
        auto open = [&](int k) {
            // Takes the title line from the record, so the tree is built without reading any
            // content from the log. strnlen bounds the copy in case the field is filled to its end
            // without a NUL.
            const ThreadItem& m = kept[static_cast<std::size_t>(k)];
            const TitleInfo* info = title_info(load.record(m.index));
            html += "<li><a href=\"#m" + std::to_string(m.msg_no) + "\">" +
                    (info ? text_of(std::string(info->text, strnlen(info->text, sizeof info->text))) : std::string()) +
                    "</a>";
        };
        open(r);
        while (!stack.empty()) {
            Frame& f = stack.back();
            const ThreadItem& m = kept[static_cast<std::size_t>(f.item)];
            // next_child is 0 only on the first visit to a frame, so the inner list is opened
            // once; it is closed after the last child. For a root 1 with comments 2 and 3 the
            // order is: open 1, open the list, open and close 2, open and close 3, close the list,
            // close 1.
            if (f.next_child == 0 && !m.children.empty()) html += "\n<ul>\n";
            if (f.next_child < m.children.size()) {
                // next_child must be advanced before the push below, which may move the stack's
                // storage and leave f dangling. The continue makes the loop fetch f anew.
                const int c = m.children[f.next_child++];
                open(c);
                stack.push_back({c, 0});
                continue;
            }
            if (!m.children.empty()) html += "</ul>\n";
            html += "</li>\n";
            stack.pop_back();
        }
    }
    html += "</ul>\n</nav>\n<main>\n";
    for (const ThreadItem& m : kept) {
        if (failed()) return;
        // The item lives for one turn of the loop, so the content of only one title is held beside
        // the growing page.
        const ArchiveItem it = load.item(m.index);
        std::string links;
        if (m.ref_no != 0) {
            links += "<p class=\"meta\">コメント先 / comment to: ";
            // The link is made only with a known parent, because only then is there an anchor for
            // it on this page.
            if (m.parent >= 0) links += "<a href=\"#m" + std::to_string(m.ref_no) + "\">No. " + std::to_string(m.ref_no) + "</a>";
            else links += "No. " + std::to_string(m.ref_no) + " (このログにはありません / not in this log)";
            links += "</p>\n";
        }
        if (!m.children.empty()) {
            links += "<p class=\"meta\">コメント / comments:";
            for (int c : m.children) {
                const uint32_t n = kept[static_cast<std::size_t>(c)].msg_no;
                links += " <a href=\"#m" + std::to_string(n) + "\">No. " + std::to_string(n) + "</a>";
            }
            links += "</p>\n";
        }
        html += article(it, "m" + std::to_string(m.msg_no), links);
    }
    for (std::size_t i : others) {
        const ArchiveItem it = load.item(i);
        // Anchors with "t" count titles of the load and those with "m" are message numbers, so the
        // two cannot collide on one page.
        html += article(it, "t" + std::to_string(i + 1), "");
    }
    html += "</main>\n</body>\n</html>\n";
    // Counts the articles actually written: repeated message numbers and header titles are not in
    // it.
    page.count = kept.size() + others.size();
    write_file(page.file, html);
}

void HtmlExport::plain_page(const ArchiveLoad& load, const std::vector<std::size_t>& titles, PageEntry& page) {
    std::string html = page_head(page.label);
    html += "<header>\n<p><a href=\"index.html\">索引 / index</a></p>\n<h1>" + page.label + "</h1>\n<p class=\"meta\">" +
            page.group + "</p>\n</header>\n<main>\n";
    // Every title handed in gets an article, headers included, in the order of the load.
    for (std::size_t i : titles) {
        if (failed()) return;
        const ArchiveItem it = load.item(i);
        html += article(it, "t" + std::to_string(i + 1), "");
    }
    html += "</main>\n</body>\n</html>\n";
    page.count = titles.size();
    write_file(page.file, html);
}

void HtmlExport::write_index() {
    std::string html = page_head("ROVA");
    html += "<header>\n<h1>ログの書庫 / log archive</h1>\n</header>\n<main>\n";
    for (const LoadEntry& l : loads_) {
        html += "<section>\n<h2>" + (l.file.empty() ? std::string("&nbsp;") : l.file) + "</h2>\n<ul>\n";
        // Pages by their group (a forum, a patio, mail...), groups in the
        // order they first appear.
        std::vector<std::string> groups;
        // Pages of one group may lie apart in the log, for example when a forum was visited twice
        // with mail in between. Collecting the groups first and then going through all pages for
        // each brings them under one heading.
        for (const PageEntry& p : l.pages)
            if (std::find(groups.begin(), groups.end(), p.group) == groups.end()) groups.push_back(p.group);
        for (const std::string& g : groups) {
            html += "<li>" + g + "\n<ul>\n";
            for (const PageEntry& p : l.pages) {
                if (p.group != g) continue;
                // Label and group were escaped when the page entry was made, so only the file name
                // is escaped here.
                html += "<li><a href=\"" + esc(p.file) + "\">" + p.label + "</a> <span class=\"count\">(" +
                        std::to_string(p.count) + ")</span></li>\n";
            }
            html += "</ul>\n</li>\n";
        }
        html += "</ul>\n</section>\n";
    }
    html += "</main>\n</body>\n</html>\n";
    write_file("index.html", html);
}

}  // namespace

std::unique_ptr<ArchiveExport> make_html_export(const char* dir) { return std::make_unique<HtmlExport>(dir); }

}  // namespace rova
