// The header line, the clock, the current-title line and the status line,
// and the installation of the frame into the hooks of the lower layers.
#include "screen/frame.h"

#include <cstdio>
#include <cstring>
#include <ctime>

#include "config/settings.h"
#include "config/version.h"
#include "platform/encoding.h"
#include "platform/hooks.h"
#include "platform/sjis.h"
#include "platform/sjis_text.h"
#include "platform/text.h"
#include "reader/log_file.h"
#include "reader/log_files.h"
#include "reader/read_driver.h"
#include "screen/con_hooks.h"
#include "screen/console.h"
#include "screen/keyboard.h"
#include "screen/labels.h"
#include "screen/screen_state.h"
#include "store/title_store.h"

namespace rova {

char filter_id[9] = {};

namespace {

constexpr const char* kModeComment = " ｺﾒﾝﾄ "_sj;
constexpr const char* kModeCommentId = "ｺﾒﾝﾄID"_sj;
constexpr const char* kModeSearch = " 検索 "_sj;
constexpr const char* kModeId = " ＩＤ "_sj;
constexpr const char* kModeNormal = " ﾉｰﾏﾙ "_sj;
// The banner, with the version --version prints.
constexpr const char* kBanner = kProgramBanner;

constexpr const char* kFmtSearchHits = "検索文字:%d件"_sj;
constexpr const char* kFmtFilterId = "ＩＤ:%s"_sj;
constexpr const char* kTextAuto = " 自動表示 (改行ｷｰ:中止　空白ｷｰ:停止) "_sj;
constexpr const char* kTextAutoPaused = " 表示停止 (改行ｷｰ:中止　空白ｷｰ:再開) "_sj;
constexpr const char* kFmtCommentToLong = " %05luへのコメント"_sj;
constexpr const char* kFmtCommentTo = " %03ldへのコメント"_sj;
constexpr const char* kBlankCommentToLong = "　　  　　　　　  "_sj;
constexpr const char* kBlankCommentTo = "　　　　　　　  "_sj;
constexpr const char* kFmtCommentCount = " コメント数：%d"_sj;
constexpr const char* kTextNormal = " 通常 (ESCｷｰ:終了･復帰　空白ｷｰ:選択) "_sj;

constexpr const char* kFmtCounters = " %3d/%3dﾌｧｲﾙ %4d/%4dﾀｲﾄﾙ "_sj;
constexpr const char* kFmtLines = "%3d/%3dﾗｲﾝ "_sj;
constexpr const char* kTextNoLines = " ----- ﾗｲﾝ "_sj;
constexpr const char* kArrowUp = "↑"_sj;
constexpr const char* kArrowDown = "↓"_sj;
constexpr const char* kArrowBlank = "　"_sj;

constexpr int kModeTextColumns = 38;

// What the frame remembers between draws. The current title is kept as a
// copy of the fields the mode text reads: the record itself may be gone
// (released at the end of a file) when the mode text is drawn again.
struct FrameState {
    // Row 2: the group header and the flags drawn last; none after a clear.
    bool title_cached = false;
    const TitleRecord* cached_group = nullptr;
    uint16_t cached_flags = 0;
    // The file shown in the header (0: not chosen yet) and its name.
    int shown_file = 0;
    char shown_name[13] = {};
    // A load with the gauge is running: while it moves through the files of
    // a joined load, the header follows the file being read.
    bool gauge_load = false;
    // The current title.
    bool have_current = false;
    uint16_t cur_kind = 0;
    uint16_t cur_flags = 0;
    uint32_t cur_ref_no = 0;
    uint16_t cur_room = 0;
    uint16_t cur_depth = 0;
    // The clock: the second last shown (-1: never).
    int64_t clock_second = -1;
};

FrameState g_frame;

// Several log files are loaded into one list.
bool joined_load() { return settings.start_mode >= 8 && log_files.file_count > 1; }


// The number of the file in front: in a joined load the one last shown,
// otherwise the file being shown by the driver.
int front_file_no() {
    if (joined_load()) {
        if (g_frame.shown_file > 0) return g_frame.shown_file;
        if (log_access.cur_file > 0) return log_access.cur_file;
    }
    return log_files.current_index > 0 ? log_files.current_index : 1;
}

void update_shown_name() {
    // The name as the file system holds it, in its screen form (a UTF-8
    // name in Shift-JIS); long names are normal here: it is cut to 12 bytes.
    const char* path = joined_load() ? log_file_path(front_file_no()) : log_files.current_log;
    const std::string shown = name_for_screen(path ? dos_base_name(path) : "");
    sjis_copy_cut(g_frame.shown_name, shown.c_str(), 12);
}

// Writes text at (col, row) in colour index, padded with blanks to width
// columns (bytes: a double-byte character takes two columns).
void put_padded(int col, int row, int color, const char* text, int width) {
    char buf[96];
    const std::size_t n = sjis_copy_cut(buf, text, static_cast<std::size_t>(width));
    std::memset(buf + n, ' ', static_cast<std::size_t>(width) - n);
    buf[width] = 0;
    con_locate(col, row);
    con_set_color(color);
    con_put_text(buf);
}

const char* mode_name(int mode) {
    switch (mode) {
    case 2: return kModeComment;
    case 3: return kModeCommentId;
    case 4: return kModeSearch;
    case 5: return kModeId;
    default: return kModeNormal;
    }
}

void draw_clock(bool from_header) {
    const int saved_col = con_col(), saved_row = con_row();
    char text[48];
    const int mode = settings.clock_mode;
    if (mode == 1 || mode == 2) {
        const auto seconds = static_cast<std::time_t>(g_frame.clock_second);
        std::tm tm{};
        if (const std::tm* lt = std::localtime(&seconds)) tm = *lt;
        if (mode == 1) {
            std::snprintf(text, sizeof text, "%02d:%02d:%02d  ", tm.tm_hour, tm.tm_min, tm.tm_sec);
        } else {
            const bool pm = tm.tm_hour >= 12;
            std::snprintf(text, sizeof text, "%02d:%02d:%02d%s", pm ? tm.tm_hour - 12 : tm.tm_hour, tm.tm_min,
                          tm.tm_sec, pm ? "PM" : "AM");
        }
        con_locate(71, 1);
        con_set_color(32);
        con_put_text(text);
    } else {
        con_locate(71, 1);
        con_set_color(from_header ? 2 : 32);
        con_put_text("          ");
    }
    con_normal();
    con_locate(saved_col, saved_row);
}

void tick(int only_if_changed, int idle_kind, bool from_header) {
    const int64_t now = con_time();
    if (only_if_changed && now == g_frame.clock_second) return;
    con_idle_timers(idle_kind);
    g_frame.clock_second = now;
    draw_clock(from_header);
}

// Row 2: "- " and the group header's text, the mark of rec in the second
// column, in the colour of rec's marks.
void draw_title_line(const TitleRecord* group, uint16_t flags) {
    char line[81];
    line[0] = '-';
    line[1] = ' ';
    std::size_t n = 2;
    if (TitleInfo* gi = title_info(const_cast<TitleRecord*>(group))) n += sjis_copy_cut(line + 2, gi->text, 78);
    std::memset(line + n, ' ', 80 - n);
    line[80] = 0;

    const bool del = flags & title_flag::delete_mark;
    const bool sel = flags & title_flag::selected;
    int color = 3;
    if (del && sel) {
        line[1] = '*';
        color = 25;
    } else if (del) {
        line[1] = 'd';
        color = 23;
    } else if (sel) {
        line[1] = '+';
        color = 21;
    } else if (flags & title_flag::read) {
        line[1] = '-';
        color = 29;
    }
    if (flags & title_flag::tagged) color = 27;
    con_locate(1, 2);
    con_set_color(color);
    con_put_text(line);
    con_normal();
}

void draw_counters(int in_view, int title_no, int title_end, int line, int line_count) {
    const int row = screen_state.screen_lines - 1;
    const int count = log_files.file_count > 0 ? log_files.file_count : 1;
    char text[64];
    std::snprintf(text, sizeof text, kFmtCounters, front_file_no(), count,
                  title_no == title_end ? title_no - 1 : title_no, title_end - 1);
    con_locate(39, row);
    con_set_color(14);
    con_put_text(text);
    con_locate(66, row);
    if (in_view) {
        std::snprintf(text, sizeof text, kFmtLines, line, line_count);
        con_put_text(text);
    } else {
        con_put_text(kTextNoLines);
    }
    con_locate(77, row);
    if (line > screen_state.screen_lines - 4) {
        con_set_color(15);
        con_put_text(kArrowUp);
    } else {
        con_set_color(14);
        con_put_text(kArrowBlank);
    }
    con_locate(79, row);
    if (line < (in_view ? line_count : title_end)) {
        con_set_color(16);
        con_put_text(kArrowDown);
    } else {
        con_set_color(14);
        con_put_text(kArrowBlank);
    }
    con_normal();
}

// The reader redraws the header when it opens the next file of a joined
// load; during a load with the gauge the header names the file being read.
void reader_draw_header() {
    if (g_frame.gauge_load && log_access.cur_file > 0) g_frame.shown_file = log_access.cur_file;
    con_draw_header();
}

void reader_gauge_open(const char* title, bool escapable) {
    g_frame.gauge_load = true;
    con_gauge_open(title, escapable);
}

// The reader fills its gauge (1 of 1) on every way out of a load: the gauge
// then goes, so that what follows (the list, a message such as an empty
// log's) is not drawn around its remains.
void reader_gauge_update(long done, long total) {
    con_gauge_update(done, total);
    if (done == 1 && total == 1) con_gauge_close();
}

void titles_counter(long count) { con_show_counter(count); }

}  // namespace

void con_draw_header() {
    update_shown_name();
    put_padded(1, 1, 0, g_frame.shown_name, 12);
    put_padded(13, 1, 1, mode_name(screen_state.screen_mode), 6);
    put_padded(19, 1, 2, kBanner, 52);
    con_normal();
    tick(0, 0, true);
}

const char* header_file_name() {
    update_shown_name();
    return g_frame.shown_name;
}

int header_file_no() { return front_file_no(); }

void con_tick_clock(int only_if_changed, int idle_kind) { tick(only_if_changed, idle_kind, false); }

void con_draw_status(int in_view, TitleRecord* rec, int title_no, int title_end, int line, int line_count) {
    g_frame.gauge_load = false;
    if (rec) {
        const TitleInfo* info = title_info(rec);
        if (info) {
            g_frame.have_current = true;
            g_frame.cur_kind = rec->kind;
            g_frame.cur_flags = rec->flags;
            g_frame.cur_ref_no = info->ref_no;
            g_frame.cur_room = info->room;
            g_frame.cur_depth = info->depth;
            if (joined_load() && info->file_no != g_frame.shown_file) {
                g_frame.shown_file = info->file_no;
                con_draw_header();
            }
        }
        if (!g_frame.title_cached || g_frame.cached_group != rec->group || g_frame.cached_flags != rec->flags) {
            draw_title_line(rec->group, rec->flags);
            g_frame.title_cached = true;
            g_frame.cached_group = rec->group;
            g_frame.cached_flags = rec->flags;
        }
    }
    if (screen_state.message_shown) return;
    con_draw_mode_text();
    draw_counters(in_view, title_no, title_end, line, line_count);
}

void con_draw_mode_text() {
    const ScreenState& ss = screen_state;
    if (ss.message_shown) return;
    char text[96];
    const int jm = ss.jump_mode;
    text[0] = jm == 1 ? '-' : jm == 2 ? '*' : ' ';
    char* body = text + 1;
    const std::size_t room = sizeof text - 1;
    int color = 13;
    const bool tree_title =
        g_frame.have_current &&
        (g_frame.cur_kind == title_kind::forum_message || g_frame.cur_kind == title_kind::separator ||
         g_frame.cur_kind == title_kind::hp_message || (g_frame.cur_flags & title_flag::list_line));
    switch (ss.screen_mode) {
    case 4:
        color = 17;
        std::snprintf(body, room, kFmtSearchHits, g_frame.have_current ? g_frame.cur_depth : 0);
        break;
    case 5: {
        color = 19;
        char id[9];
        std::memcpy(id, filter_id, 8);
        id[8] = 0;
        std::snprintf(body, room, kFmtFilterId, id);
        break;
    }
    case 6: std::snprintf(body, room, "%s", kTextAuto); break;
    case 7: std::snprintf(body, room, "%s", kTextAutoPaused); break;
    case 2:
    case 3:
        if (tree_title) {
            color = 18;
            const bool long_header = g_frame.cur_flags & title_flag::long_header;
            int n;
            if (g_frame.cur_ref_no == 0)
                n = std::snprintf(body, room, "%s", long_header ? kBlankCommentToLong : kBlankCommentTo);
            else if (long_header)
                n = std::snprintf(body, room, kFmtCommentToLong, static_cast<unsigned long>(g_frame.cur_ref_no));
            else
                n = std::snprintf(body, room, kFmtCommentTo, static_cast<long>(g_frame.cur_ref_no));
            std::snprintf(body + n, room - static_cast<std::size_t>(n), kFmtCommentCount, g_frame.cur_room);
            break;
        }
        [[fallthrough]];
    default: std::snprintf(body, room, "%s", kTextNormal); break;
    }
    put_padded(1, ss.screen_lines - 1, color, text, kModeTextColumns);
    con_normal();
}

void con_show_counter(long title_count) {
    if (screen_state.message_shown) return;
    const int saved_col = con_col(), saved_row = con_row();
    char text[24];
    std::snprintf(text, sizeof text, "%4ld", title_count > 0 ? title_count - 1 : 0L);
    con_locate(57, screen_state.screen_lines - 1);
    con_set_color(14);
    con_put_text(text);
    con_normal();
    con_locate(saved_col, saved_row);
}

void con_show_file_number(int n) {
    const int saved_col = con_col(), saved_row = con_row();
    char text[16];
    std::snprintf(text, sizeof text, "%3d", n);
    con_locate(40, screen_state.screen_lines - 1);
    con_set_color(14);
    con_put_text(text);
    con_normal();
    con_locate(saved_col, saved_row);
}

void con_clear_title_cache() { g_frame.title_cached = false; }

void frame_install() {
    screen_hooks.show_key_labels = con_show_key_labels;
    screen_hooks.build_key_labels = con_build_key_labels;
    screen_hooks.tick_clock = con_tick_clock;
    screen_hooks.draw_mode_text = con_draw_mode_text;
    reader_ui.draw_header = reader_draw_header;
    reader_ui.show_file_number = con_show_file_number;
    reader_ui.gauge_open = reader_gauge_open;
    reader_ui.gauge_update = reader_gauge_update;
    ui_hooks.status_counter = titles_counter;
}

void frame_reset() {
    g_frame = FrameState{};
    std::memset(filter_id, 0, sizeof filter_id);
}

}  // namespace rova
