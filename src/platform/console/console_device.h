// The console device: the screen, the cursor and the keyboard buffer that the
// console layer drives, with two backends behind it (terminal and headless).
//
// The device holds the cell grid of the text rows plus one more row below
// them, the system line that carries the function-key labels. Two line modes
// stand for the FM-R's 20 and 25 lines: the full mode uses every terminal row
// but the last for text, the 20-line mode 20 rows (fewer on a short
// terminal). The text line count is kept between kMinTextLines and
// kMaxTextLines whatever the terminal's size; a terminal too small for the
// screen is told so by the backend instead of drawing a broken one.
//
// Standard output of the program (cursor placement, line erase, the line
// mode switches, colours) goes through write_console(), which interprets the
// FM-R console escape sequences against the grid; they never reach the
// terminal as they are. write_raw() sends the user's own configured strings
// to the terminal unchanged.
//
// Keyboard input arrives either as the bytes a terminal sends, read whole
// into keys by the key decoder (feed_terminal), or as key events (feed).
// Keys typed ahead are all kept. Once the run must end (a termination
// signal, the terminal gone: platform/console/termination.h), every key read
// returns ESC, so that the screens leave through their own ways out.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "platform/console/cell_grid.h"
#include "platform/console/fmr_keys.h"
#include "platform/console/key_decoder.h"

namespace rova {

enum class LineMode : uint8_t { full, twenty };

constexpr int kMinTextLines = 11;
constexpr int kMaxTextLines = 100;
constexpr int kMinTermCols = 80;
constexpr int kMinTermRows = 12;

class ConsoleDevice {
public:
    ConsoleDevice();
    virtual ~ConsoleDevice();
    ConsoleDevice(const ConsoleDevice&) = delete;
    ConsoleDevice& operator=(const ConsoleDevice&) = delete;

    // Takes the terminal (raw keys, own screen) / hands it back as found.
    // start() returns false when there is no terminal to take.
    virtual bool start() = 0;
    virtual void stop() = 0;
    bool active() const { return active_; }

    // Shows the grid (the terminal writes what changed since last time).
    virtual void present() = 0;
    // Sends bytes to the terminal as they are.
    virtual void write_raw(const char* bytes, size_t n) = 0;

    // Milliseconds on a monotonic clock, and the wall clock in milliseconds
    // since 1970.
    virtual int64_t now_ms() = 0;
    virtual int64_t wall_ms() = 0;
    // False when no key can ever arrive (no terminal on standard input and
    // the device not set up): waits for a key then return at once.
    virtual bool keyboard_present() { return true; }
    // Why start() refused a terminal that is there (it cannot place the
    // cursor: TERM=dumb, an unknown type), as a sentence for the user;
    // nullptr when it did not.
    virtual const char* start_refusal() const { return nullptr; }

    // Geometry.
    int text_lines() const { return text_lines_; }
    LineMode line_mode() const { return mode_; }
    void set_line_mode(LineMode mode);
    int term_rows() const { return term_rows_; }
    int term_cols() const { return term_cols_; }
    bool too_small() const { return term_cols_ < kMinTermCols || term_rows_ < kMinTermRows; }
    // True once after the terminal changed its size.
    bool take_resized();
    // Whether a new size waits to be taken, without taking it; poll_size
    // first looks whether the terminal has one (a long operation that reads
    // no keys asks so).
    bool resize_waiting() const { return resized_; }
    virtual void poll_size() {}

    CellGrid& grid() { return grid_; }
    const CellGrid& grid() const { return grid_; }

    // The visible cursor, 1-based.
    void set_cursor(int col, int row);
    int cursor_col() const { return cur_col_; }
    int cursor_row() const { return cur_row_; }
    void show_cursor(bool on) { cursor_on_ = on; }
    bool cursor_shown() const { return cursor_on_; }

    // Standard output of the program. While the device is not active the
    // text goes to the process's standard output as UTF-8 (only colour
    // changes kept), so messages before the set-up still reach the user.
    void write_console(const char* bytes, size_t n);
    void write_console(const std::string& s) { write_console(s.data(), s.size()); }
    uint8_t console_attr() const { return con_attr_; }
    // Text on the plain terminal (before the set-up, or while it is handed
    // back for the TYPE display), placed where the screens' layout puts it:
    // Shift-JIS text at a 1-based column and row in an attribute byte, the
    // row blanked first when erase_row is set. Output that is no terminal
    // gets the text alone on a line.
    void write_plain_at(int col, int row, std::string_view sjis, uint8_t attr, bool erase_row);
    // The plain terminal's cursor to a 1-based position (what follows, the
    // shell's prompt after the run, starts there); nothing elsewhere.
    void plain_cursor_to(int col, int row);

    // Keyboard buffer.
    KeyDefinitions& key_definitions() { return defs_; }
    bool key_ready();
    // True when an entry is already in the buffer, without looking for more
    // input: a byte that arrived together with the one just read.
    bool buffered() const { return !buffer_empty() && !terminating(); }
    // The shift state held with the next entry; 0 when nothing waits.
    uint8_t shift_state();
    // Waits until an entry is in the buffer, at most timeout_ms (negative:
    // no limit). False on a timeout or when the wait was cut short by a
    // resize.
    bool wait_key(int timeout_ms);
    // The next entry; waits as long as it takes.
    FmrKey read_key();
    // The next byte as a character read would return it: FFh and the code
    // byte of a PF key, both bytes of a double-byte character, nothing for
    // keys without a character.
    uint8_t read_byte();
    // Drops everything typed ahead.
    void flush_input();
    // Queues a key event as if it had been typed (both backends use it),
    // or Shift-JIS bytes as typed characters.
    void feed(const TermKeyEvent& ev);
    void feed_sjis(std::string_view sjis);
    // Bytes as the terminal sent them, through the key decoder.
    void feed_terminal(std::string_view bytes);
    KeyDecoder& key_decoder() { return decoder_; }

    // The run must end (termination_pending): every key read is ESC.
    bool terminating() const;

protected:
    // Moves typed input into the buffer (through feed()), waiting at most
    // timeout_ms for it (negative: no limit). Returns early when the
    // terminal changed its size.
    virtual void poll_input(int timeout_ms) = 0;
    // Takes in whatever has been typed so far, for flush_input() to drop.
    virtual void drain_input() { poll_input(0); }
    // Called when the terminal reports a new size.
    void set_term_size(int rows, int cols);
    // The bytes write_console() produces while inactive.
    virtual void write_stdout(const std::string& utf8) = 0;
    // Whether write_stdout reaches a terminal that places the cursor.
    virtual bool stdout_is_terminal() { return true; }
    // Sleeps (headless: lets the clock run).
    virtual void pause_ms(int ms) = 0;
    // The screens keep reading keys long after the run was asked to end:
    // some wait cannot be left. The default gives up and ends the process.
    virtual void unwinding_stuck();

    // Milliseconds until bytes held back by the key decoder are due to
    // become keys (0: now); -1 when none are held.
    int held_input_due_ms();
    // Turns held-back bytes into keys once their wait is over.
    void expire_held_input();

    bool buffer_empty() const { return queue_.empty() && bytes_.empty(); }
    bool resize_pending() const { return resized_; }
    bool active_ = false;

private:
    void recompute_lines();
    void console_text_byte(uint8_t c);
    void console_escape(char final, const std::string& params, bool equals);
    void console_newline();

    CellGrid grid_;
    LineMode mode_ = LineMode::full;
    int term_rows_ = 26;
    int term_cols_ = 80;
    int text_lines_ = 25;
    bool resized_ = false;

    int cur_col_ = 1, cur_row_ = 1;
    bool cursor_on_ = true;

    // Console output state: SGR attribute, line wrap, escape parser.
    uint8_t con_attr_ = 0x07;
    bool wrap_ = true;
    int esc_state_ = 0;  // 0 text, 1 after ESC, 2 in CSI, 3 in ESC intermediates
    std::string esc_params_;
    int pending_lead_ = -1;
    int saved_col_ = 1, saved_row_ = 1;

    // The key read while the run ends: ESC, slower and slower if the
    // screens do not get out.
    FmrKey unwinding_key();

    KeyDefinitions defs_;
    std::deque<FmrKey> queue_;
    std::deque<uint8_t> bytes_;  // bytes left over from a multi-byte entry
    KeyDecoder decoder_;
    int64_t last_input_ms_ = 0;  // when the terminal's last bytes came
    int unwinding_keys_ = 0;
};

}  // namespace rova
