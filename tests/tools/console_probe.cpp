// console_probe: a fixed screen drawn through the console layer, for
// checking a terminal by eye and for the end-to-end test.
//
// Rows 4 to 9 each end with the marker "|END" at column 40, after
// double-byte text, half-width katakana, the FM-R half-width forms,
// ambiguous-width symbols, mixed attributes and bytes that are not text:
// on a terminal that keeps the columns, the markers line up. Every key
// pressed shows its key code and key name, and the codes so far are listed
// on row 12. c runs "stty -a" as a child program (into $PROBE_CHILD_OUT)
// with the terminal handed back. q, F10 or the digit 0 (PF10) end the probe;
// SIGTERM and SIGHUP end it through the same way out, then as the signal
// would (a lost terminal: exit code 129).
//
// Options: -20 starts in the 20-line mode.
#include <cstdio>
#include <cstring>
#include <string>

#include "config/settings.h"
#include "platform/console/termination.h"
#include "platform/encoding.h"
#include "screen/con_hooks.h"
#include "screen/console.h"
#include "screen/keyboard.h"
#include "screen/screen_state.h"

#include <unistd.h>

namespace {

using namespace rova;

std::string g_history;
std::string g_last;

// Writes `text` (UTF-8 in this source, Shift-JIS on the screen) at (col,row).
void put(int col, int row, const std::string& sjis, int colour_index) {
    con_locate(col, row);
    con_set_color(colour_index);
    con_put_text(sjis.c_str());
    con_normal();
}

std::string sj(const char* utf8) { return utf8_to_sjis(utf8); }

// A row that ends with the marker at column 40.
void marked_row(int row, const std::string& sjis, uint8_t attr) {
    con_locate(1, row);
    con_set_attr(attr);
    con_put_text(sjis.c_str());
    con_normal();
    while (con_col() < 40) con_put_char(' ');
    con_put_text("|END");
}

void draw() {
    const int lines = con_screen_lines();
    con_clear_screen();
    con_locate(1, 1);
    con_fill_line(0);
    put(1, 1, "CONSOLE PROBE " + sj("ＲＯＶＡ ｺﾝｿｰﾙ試験"), 0);
    char pid[32];
    std::snprintf(pid, sizeof pid, "pid=%ld lines=%d", static_cast<long>(::getpid()), lines);
    put(1, 2, pid, 6);

    marked_row(4, sj("漢字の表示: 日本語テキスト"), 0x07);
    marked_row(5, sj("半角: ｱｲｳｴｵ ﾊﾟﾋﾟﾌﾟ ｶﾞｷﾞ"), 0x06);
    marked_row(6, "FM-R: \x85\x60\x85\x61\x85\x62 \x85\x9F\x85\xA0", 0x05);  // A B C ｡ ｢
    marked_row(7, sj("記号: ○●☆★→←↑↓※§"), 0x07);
    marked_row(8, sj("罫線: ─│┌┐└┘┼ ΑΒΓ"), 0x0F);
    marked_row(9, std::string("bytes: \x81 \xE0 \xFD\x1b x"), 0x07);

    put(1, 10, "RED", 38);
    con_set_attr(0x04);
    con_put_text(" GREEN");
    con_set_attr(0x0E);
    con_put_text(" YELLOW-REV");
    con_set_attr(0x21);
    con_put_text(" BLUE-UL");
    con_normal();

    put(1, 11, "keys: press any key; q, F10 or 0 quits", 6);
    put(1, 12, "codes:" + g_history, 6);
    put(1, 13, g_last, 6);
    con_locate(1, lines - 1);
    con_fill_line(14);
    put(1, lines - 1, sj("ステータス行"), 14);
    con_system_line(1, (sj("  1 ﾍﾙﾌﾟ 2 ﾄｯﾌﾟ 3 ﾗｽﾄ  4 終了")).c_str(), settings.color_table[35] & 7);
}

}  // namespace

int main(int argc, char** argv) {
    const bool twenty = argc > 1 && std::strcmp(argv[1], "-20") == 0;
    if (con_setup(2) != 1) {
        std::fprintf(stderr, "console_probe: standard input and output must be a terminal\n");
        return 2;
    }
    con_cursor_off();
    screen_state.start_lines = static_cast<int16_t>(con_screen_lines());
    if (twenty) con_write("\x1b[=3l");
    screen_state.screen_lines = static_cast<int16_t>(con_screen_lines());
    screen_hooks.redraw = draw;
    draw();

    for (;;) {
        const int code = con_read_command_key(0);
        if (con_terminating()) break;
        char buf[80];
        const char* name = key_name(static_cast<uint8_t>(code));
        std::snprintf(buf, sizeof buf, " %02X", code);
        g_history += buf;
        if (g_history.size() > 72) g_history.erase(0, g_history.size() - 72);
        std::snprintf(buf, sizeof buf, "key %02X %-12s", code, name ? name : "(no name)");
        g_last = buf;
        put(1, 12, "codes:" + g_history, 6);
        put(1, 13, g_last + std::string(20, ' '), 6);
        if (code == 'q' || code == 0x8A) break;
        if (code == 'c') {
            // A child program gets the terminal as the user's shell has it.
            con_run_child("stty -a >\"${PROBE_CHILD_OUT:-/dev/null}\"");
            draw();
        }
    }

    con_clear_screen();
    con_lines_restore(screen_state.start_lines);
    con_restore(0);
    return termination_finish(0);
}
