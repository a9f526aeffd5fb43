// The headless console: the cell grid in memory and a script of keys, for
// tests. A screen test drives exactly the code a user drives; it reads rows
// of the grid as UTF-8 and their attributes instead of a terminal.
//
// The script is consumed as the program waits for keys: one key is "typed"
// each time the program looks at an empty keyboard buffer, so typing ahead
// and flushing behave as for a user who types after each prompt; bytes()
// items are what a terminal sends, in one burst, read through the key
// decoder (what it holds back expires when the next item is no more bytes).
// Time is
// virtual: a wait with nothing left to type advances the clock by its
// timeout, and idle() items let the clock run at a chosen point. A program
// that waits for a key with the script used up fails the test (an
// exception) instead of hanging it.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <stdexcept>
#include <string>

#include "platform/console/console_device.h"

namespace rova {

class HeadlessConsole : public ConsoleDevice {
public:
    explicit HeadlessConsole(int rows = 26);

    bool start() override;
    void stop() override;
    void present() override { ++presents_; }
    void write_raw(const char* bytes, size_t n) override { raw_.append(bytes, n); }
    int64_t now_ms() override { return clock_ms_; }
    int64_t wall_ms() override { return wall_base_ * 1000 + clock_ms_; }

    // The script.
    void key(TermKey k, uint8_t mods = 0);
    void text(const std::string& utf8);        // each character one key
    void sjis(const std::string& bytes);       // Shift-JIS bytes typed in one burst
    void bytes(const std::string& terminal);   // terminal input bytes, one burst
    void idle(int64_t ms);                     // the user waits this long
    void action(std::function<void()> fn);     // runs when reached
    void resize(int rows, int cols = 80);
    // The terminal has this size from the start, as if the program had
    // been started in it (no resize is reported).
    void start_size(int rows, int cols = 80) {
        set_term_size(rows, cols);
        take_resized();
    }
    // The terminal takes this size now, in the middle of whatever runs (an
    // action of the script, a hook of a test).
    void resize_now(int rows, int cols = 80) { set_term_size(rows, cols); }
    bool script_done() const { return script_.empty(); }

    // What the program showed and wrote.
    std::string row_text(int row) const;       // 1-based row, trailing blanks cut
    std::string row_attrs(int row) const { return grid().row_attrs(row - 1); }
    uint8_t attr_at(int col, int row) const { return grid().at(col - 1, row - 1).attr; }
    const Cell& cell(int col, int row) const { return grid().at(col - 1, row - 1); }
    std::string screen_text() const;           // every row, one per line
    const std::string& raw_output() const { return raw_; }
    const std::string& stdout_text() const { return stdout_; }
    void clear_output() { raw_.clear(); stdout_.clear(); }
    int presents() const { return presents_; }

    // The wall clock reads `seconds` now.
    void set_wall_time(int64_t seconds) { wall_base_ = seconds - clock_ms_ / 1000; }
    // Virtual milliseconds a wait may idle with nothing left in the script
    // before the test is failed.
    void set_idle_limit(int64_t ms) { idle_limit_ = ms; }

protected:
    void poll_input(int timeout_ms) override;
    void drain_input() override {}
    void write_stdout(const std::string& utf8) override { stdout_ += utf8; }
    void pause_ms(int ms) override { clock_ms_ += ms; }
    // A test of a screen that does not leave on ESC fails instead of ending
    // the test program.
    void unwinding_stuck() override {
        throw std::runtime_error("headless console: the screens do not leave while the run ends");
    }

private:
    struct Item {
        enum Kind { key, sjis, terminal, idle, action, resize } kind;
        TermKeyEvent ev;
        std::string bytes;
        int64_t ms = 0;
        std::function<void()> fn;
        int rows = 0, cols = 0;
    };
    std::deque<Item> script_;
    std::string raw_, stdout_;
    int64_t clock_ms_ = 0;
    int64_t wall_base_ = 1700000000;
    int64_t idle_total_ = 0;
    int64_t idle_limit_ = 24LL * 3600 * 1000;
    int presents_ = 0;
};

}  // namespace rova
