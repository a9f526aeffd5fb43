#include "platform/console/terminal_console.h"

#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/console/terminfo.h"
#include "platform/console/termination.h"

namespace rova {
namespace {

// --- what the signal handlers need, set up before they are installed ------

struct RestoreState {
    volatile sig_atomic_t armed = 0;
    struct termios termios_saved {};
    struct termios termios_raw {};
    char sequence[128] = {};  // leaves the alternate screen, shows the cursor
    size_t sequence_len = 0;
    char enter[256] = {};  // takes the terminal again after a stop
    size_t enter_len = 0;
};
RestoreState g_restore;
int g_wake_pipe[2] = {-1, -1};
volatile sig_atomic_t g_winch = 0;
volatile sig_atomic_t g_continued = 0;

void write_all(int fd, const char* p, size_t n) {
    while (n > 0) {
        ssize_t w = ::write(fd, p, n);
        if (w < 0) {
            if (errno == EINTR) continue;
            return;
        }
        p += w;
        n -= static_cast<size_t>(w);
    }
}

// Async-signal-safe: puts the terminal back as it was found.
void restore_terminal_now() {
    if (!g_restore.armed) return;
    g_restore.armed = 0;
    write_all(STDOUT_FILENO, g_restore.sequence, g_restore.sequence_len);
    ::tcsetattr(STDIN_FILENO, TCSANOW, &g_restore.termios_saved);
}

void wake_key_wait() {
    if (g_wake_pipe[1] >= 0) {
        char b = 1;
        [[maybe_unused]] ssize_t r = ::write(g_wake_pipe[1], &b, 1);
    }
}

void on_winch(int) {
    const int saved = errno;
    g_winch = 1;
    wake_key_wait();
    errno = saved;
}

void on_tstp(int);

void set_tstp_action(void (*handler)(int)) {
    struct sigaction sa {};
    sigemptyset(&sa.sa_mask);
    sa.sa_handler = handler;
    sa.sa_flags = SA_RESTART;
    ::sigaction(SIGTSTP, &sa, nullptr);
}

// A stop from outside (Ctrl-Z is a key while the screens run): the terminal
// is given back while the program is stopped, and taken again and redrawn
// when it continues.
void on_tstp(int) {
    const int saved = errno;
    const bool had_terminal = g_restore.armed;
    restore_terminal_now();
    set_tstp_action(SIG_DFL);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTSTP);
    ::sigprocmask(SIG_UNBLOCK, &set, nullptr);
    ::raise(SIGTSTP);
    // Continued.
    set_tstp_action(on_tstp);
    if (had_terminal) {
        ::tcsetattr(STDIN_FILENO, TCSANOW, &g_restore.termios_raw);
        write_all(STDOUT_FILENO, g_restore.enter, g_restore.enter_len);
        g_restore.armed = 1;
        g_continued = 1;
        g_winch = 1;
        wake_key_wait();
    }
    errno = saved;
}

// The crash signals: give the terminal back, then let the signal do what it
// would have done (the handler was installed with SA_RESETHAND, so the
// default action follows). SIGTERM and SIGHUP are termination.cpp's.
void on_fatal(int sig) {
    restore_terminal_now();
    ::raise(sig);
}

constexpr int kFatalSignals[] = {SIGQUIT, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

void at_exit_restore() { restore_terminal_now(); }

// --- the terminal's key sequences ------------------------------------------

// The modifier number of an xterm-style key name suffix (2..8) as our bits.
uint8_t mods_from_xterm(int m) {
    const int b = m - 1;
    uint8_t mods = 0;
    if (b & 1) mods |= kModShift;
    if (b & 2) mods |= kModAlt;
    if (b & 4) mods |= kModCtrl;
    return mods;
}

// Tells the decoder the key sequences that the terminfo entry announces.
void announce_terminfo_keys(KeyDecoder& decoder) {
    decoder.clear_sequences();
    struct Cap {
        const char* name;
        TermKey key;
        uint8_t mods;
    };
    static const Cap kCaps[] = {
        {"kcuu1", TermKey::up, 0},          {"kcud1", TermKey::down, 0},
        {"kcub1", TermKey::left, 0},        {"kcuf1", TermKey::right, 0},
        {"kri", TermKey::up, kModShift},    {"kind", TermKey::down, kModShift},
        {"kLFT", TermKey::left, kModShift}, {"kRIT", TermKey::right, kModShift},
        {"khome", TermKey::home, 0},        {"kend", TermKey::end, 0},
        {"kHOM", TermKey::home, kModShift}, {"kEND", TermKey::end, kModShift},
        {"kpp", TermKey::page_up, 0},       {"knp", TermKey::page_down, 0},
        {"kPRV", TermKey::page_up, kModShift}, {"kNXT", TermKey::page_down, kModShift},
        {"kich1", TermKey::insert, 0},      {"kIC", TermKey::insert, kModShift},
        {"kdch1", TermKey::del, 0},         {"kDC", TermKey::del, kModShift},
        {"kent", TermKey::enter, 0},        {"kcbt", TermKey::tab, kModShift},
        {"ka1", TermKey::home, 0},          {"kc1", TermKey::end, 0},
        {"ka3", TermKey::page_up, 0},       {"kc3", TermKey::page_down, 0},
    };
    for (const Cap& c : kCaps)
        if (const char* seq = terminfo_string(c.name)) decoder.add_sequence(seq, c.key, c.mods);
    // kf13-kf24 are Shift+F1-F12, then Ctrl, Ctrl+Shift, Alt, Alt+Shift.
    static const uint8_t kGroupMods[] = {0, kModShift, kModCtrl, kModCtrl | kModShift, kModAlt, kModAlt | kModShift};
    for (int n = 1; n <= 63; ++n) {
        const std::string name = "kf" + std::to_string(n);
        if (const char* seq = terminfo_string(name.c_str()))
            decoder.add_sequence(seq, static_cast<TermKey>(static_cast<int>(TermKey::f1) + (n - 1) % 12),
                                 kGroupMods[(n - 1) / 12]);
    }
    // Modified cursor and editing keys are extended names: kUP5 is Ctrl+Up.
    const std::pair<const char*, TermKey> bases[] = {
        {"kUP", TermKey::up},       {"kDN", TermKey::down},       {"kLFT", TermKey::left},
        {"kRIT", TermKey::right},   {"kHOM", TermKey::home},      {"kEND", TermKey::end},
        {"kPRV", TermKey::page_up}, {"kNXT", TermKey::page_down}, {"kIC", TermKey::insert},
        {"kDC", TermKey::del},
    };
    for (auto [base, key] : bases) {
        for (int m = 2; m <= 8; ++m) {
            const std::string name = std::string(base) + std::to_string(m);
            if (const char* seq = terminfo_string(name.c_str())) decoder.add_sequence(seq, key, mods_from_xterm(m));
        }
    }
}

// FM colour order (blue bit 0, red bit 1, green bit 2) to ANSI.
int ansi_colour(uint8_t fm) { return ((fm & 1) << 2) | ((fm & 2) >> 1) | ((fm & 4) >> 1); }

class TerminalConsole final : public ConsoleDevice {
public:
    ~TerminalConsole() override { stop(); }

    bool start() override;
    void stop() override;
    void present() override;
    void write_raw(const char* bytes, size_t n) override {
        if (!n) return;
        write_all(STDOUT_FILENO, bytes, n);
        cursor_known_ = false;
        attr_known_ = false;
    }
    int64_t now_ms() override {
        struct timespec ts;
        ::clock_gettime(CLOCK_MONOTONIC, &ts);
        return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
    }
    int64_t wall_ms() override {
        struct timespec ts;
        ::clock_gettime(CLOCK_REALTIME, &ts);
        return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
    }
    bool keyboard_present() override { return active_ || ::isatty(STDIN_FILENO); }
    void poll_size() override {
        if (active_) check_size();
    }
    const char* start_refusal() const override { return refusal_.empty() ? nullptr : refusal_.c_str(); }

protected:
    void poll_input(int timeout_ms) override;
    void drain_input() override {
        last_quick_poll_ms_ = -1000;  // a flush always reads what was typed
        poll_input(0);
    }
    // Through stdio, so it keeps its order with what the program prints.
    void write_stdout(const std::string& utf8) override {
        std::fwrite(utf8.data(), 1, utf8.size(), stdout);
        std::fflush(stdout);
    }
    void pause_ms(int ms) override { ::poll(nullptr, 0, ms); }
    // A terminal whose description can place the cursor (not TERM=dumb).
    bool stdout_is_terminal() override {
        return ::isatty(STDOUT_FILENO) && terminfo_load() && terminfo_string("cup");
    }

private:
    void install_signals();
    void remove_signals();
    bool terminal_usable();
    void read_available();
    void poll_inactive(int timeout_ms);
    void check_size();
    void draw_too_small(std::string& out);
    // The cursor to a 1-based terminal position, the attribute for what
    // follows: nothing is written when they are in effect already.
    void move_to(std::string& out, int col, int row) {
        if (!cursor_known_ || term_col_ != col || term_row_ != row) write_move(out, col, row);
    }
    void set_sgr(std::string& out, uint8_t attr) {
        if (!attr_known_ || term_attr_ != (attr & 0x3F)) write_sgr(out, attr & 0x3F);
    }
    void write_move(std::string& out, int col, int row);
    void write_sgr(std::string& out, uint8_t attr);
    void draw_unit(std::string& out, int col, int row);

    bool described_ = false;  // the terminfo entry is read and usable
    bool keys_announced_ = false;  // its key sequences are in the decoder
    std::string refusal_;
    struct sigaction old_actions_[sizeof kFatalSignals / sizeof kFatalSignals[0]] {};
    struct sigaction old_winch_ {};
    struct sigaction old_tstp_ {};
    bool signals_installed_ = false;
    int ambiwidth_ = 1;

    // What the terminal shows: the grid last sent, the cursor and attribute.
    std::vector<Cell> sent_;
    int sent_rows_ = 0;
    bool full_redraw_ = true;
    bool showing_too_small_ = false;
    bool cursor_known_ = false;
    int term_col_ = 0, term_row_ = 0;
    bool attr_known_ = false;
    uint8_t term_attr_ = 0;
    int cursor_visible_ = -1;  // -1 unknown
    int64_t last_quick_poll_ms_ = -1000;
    std::string civis_, cnorm_, smkx_, rmkx_, smcup_, rmcup_, modes_;
};

std::string cap_or(const char* name, const char* fallback) {
    const char* s = terminfo_string(name);
    return s ? s : fallback;
}

// The screens need a terminal that places the cursor; TERM=dumb and
// unknown types are refused before anything is drawn.
bool TerminalConsole::terminal_usable() {
    const char* term = std::getenv("TERM");
    const std::string name = term && *term ? term : "(not set)";
    if (!terminfo_load()) {
        refusal_ = "TERM=" + name + " is not a terminal type known here: the screens need a terminal that places the "
                   "cursor (TERM=xterm-256color, tmux-256color ...)";
        return false;
    }
    if (!terminfo_string("cup")) {
        refusal_ = "TERM=" + name + " cannot place the cursor: the screens need a full-screen terminal "
                   "(TERM=xterm-256color, tmux-256color ...)";
        return false;
    }
    return true;
}

bool TerminalConsole::start() {
    if (active_) return true;
    refusal_.clear();
    if (!::isatty(STDIN_FILENO) || !::isatty(STDOUT_FILENO)) return false;

    if (const char* a = std::getenv("ROVA_AMBIWIDTH")) ambiwidth_ = std::strcmp(a, "2") == 0 ? 2 : 1;
    // A lone Esc is told from an escape sequence by this pause.
    const char* delay = std::getenv("ESCDELAY");
    key_decoder().set_esc_delay(delay && *delay ? std::atoi(delay) : 100);

    if (::tcgetattr(STDIN_FILENO, &g_restore.termios_saved) != 0) return false;
    if (g_wake_pipe[0] < 0 && ::pipe2(g_wake_pipe, O_NONBLOCK | O_CLOEXEC) != 0) return false;

    if (!described_) {
        // Only the description is read: nothing is written, no mode is set.
        if (!terminal_usable()) return false;
        civis_ = cap_or("civis", "\x1b[?25l");
        cnorm_ = cap_or("cnorm", "\x1b[?25h");
        smkx_ = cap_or("smkx", "");
        rmkx_ = cap_or("rmkx", "");
        smcup_ = cap_or("smcup", "");
        rmcup_ = cap_or("rmcup", "");
        // The character set and modes a program before us may have left:
        // the G0/G1 sets, attributes (and SI), insert mode.
        modes_ = cap_or("enacs", "") + cap_or("sgr0", "\x1b[m") + cap_or("rmir", "");
        static bool registered = false;
        if (!registered) {
            std::atexit(at_exit_restore);
            registered = true;
        }
        described_ = true;
    }
    termination_install(restore_terminal_now);
    install_signals();

    // Raw input without echo, and output without CR added to LF: each key
    // byte as it comes, and every byte we write as it stands.
    struct termios raw = g_restore.termios_saved;
    raw.c_iflag &= static_cast<tcflag_t>(~(IXON | BRKINT | PARMRK | ICRNL | INLCR | IGNCR));
    raw.c_oflag &= static_cast<tcflag_t>(~(ONLCR | OCRNL | ONLRET));
    raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ISIG | IEXTEN | ECHO | ECHONL));
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    g_restore.termios_raw = raw;
    ::tcsetattr(STDIN_FILENO, TCSADRAIN, &raw);

    // The alternate screen, a scrolling region of the whole screen, clean
    // modes, keypad mode (the keys send what terminfo announces). The
    // first frame clears the screen.
    struct winsize ws {};
    const int rows = ::ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 ? ws.ws_row : 24;
    std::string enter = smcup_ + terminfo_string2("csr", 0, rows - 1) + modes_ + smkx_;
    write_all(STDOUT_FILENO, enter.data(), enter.size());
    if (enter.size() >= sizeof g_restore.enter) enter = smcup_.substr(0, sizeof g_restore.enter - 1);
    std::memcpy(g_restore.enter, enter.data(), enter.size());
    g_restore.enter_len = enter.size();
    std::string seq = "\x1b[0m" + rmkx_ + rmcup_ + cnorm_ + "\r\n";
    if (seq.size() >= sizeof g_restore.sequence) seq = "\x1b[0m\x1b[?25h\r\n";
    std::memcpy(g_restore.sequence, seq.data(), seq.size());
    g_restore.sequence_len = seq.size();
    g_restore.armed = 1;

    active_ = true;
    full_redraw_ = true;
    cursor_known_ = attr_known_ = false;
    cursor_visible_ = -1;
    key_decoder().reset();
    g_winch = 1;  // take the size now
    check_size();
    take_resized();
    return true;
}

void TerminalConsole::stop() {
    if (!active_) return;
    active_ = false;
    // The cursor at the start of the last row, for a terminal without an
    // alternate screen: what follows starts below the frame.
    std::string out = "\x1b[0m" + rmkx_ + cnorm_ + "\x1b[" + std::to_string(term_rows() > 0 ? term_rows() : 1) +
                      ";1H" + rmcup_ + "\r";
    write_all(STDOUT_FILENO, out.data(), out.size());
    g_restore.armed = 0;
    ::tcsetattr(STDIN_FILENO, TCSADRAIN, &g_restore.termios_saved);
    remove_signals();
}

void TerminalConsole::install_signals() {
    if (signals_installed_) return;
    struct sigaction sa {};
    sigemptyset(&sa.sa_mask);
    sa.sa_handler = on_fatal;
    sa.sa_flags = SA_RESETHAND;
    for (size_t i = 0; i < sizeof kFatalSignals / sizeof kFatalSignals[0]; ++i)
        ::sigaction(kFatalSignals[i], &sa, &old_actions_[i]);
    struct sigaction w {};
    sigemptyset(&w.sa_mask);
    w.sa_handler = on_winch;
    w.sa_flags = SA_RESTART;
    ::sigaction(SIGWINCH, &w, &old_winch_);
    // A stop from outside gives the terminal back, unless the stop was
    // inherited as ignored.
    ::sigaction(SIGTSTP, nullptr, &old_tstp_);
    if (old_tstp_.sa_handler != SIG_IGN) set_tstp_action(on_tstp);
    signals_installed_ = true;
}

void TerminalConsole::remove_signals() {
    if (!signals_installed_) return;
    for (size_t i = 0; i < sizeof kFatalSignals / sizeof kFatalSignals[0]; ++i)
        ::sigaction(kFatalSignals[i], &old_actions_[i], nullptr);
    ::sigaction(SIGWINCH, &old_winch_, nullptr);
    ::sigaction(SIGTSTP, &old_tstp_, nullptr);
    signals_installed_ = false;
}

void TerminalConsole::check_size() {
    if (!g_winch) return;
    g_winch = 0;
    char buf[64];
    while (::read(g_wake_pipe[0], buf, sizeof buf) > 0) {
    }
    const bool continued = g_continued;
    g_continued = 0;
    struct winsize ws {};
    if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) {
        if (ws.ws_row != term_rows() || ws.ws_col != term_cols()) {
            set_term_size(ws.ws_row, ws.ws_col);
            full_redraw_ = true;
            return;  // the screens redraw themselves for the new size
        }
    }
    if (continued) {
        // Back from a stop: the terminal shows whatever came meanwhile.
        full_redraw_ = true;
        cursor_visible_ = -1;
        present();
    }
}

// Reads what the terminal has sent so far, without waiting. Input that ends
// or fails means the terminal has gone away.
void TerminalConsole::read_available() {
    char buf[4096];
    for (int round = 0; round < 64; ++round) {
        struct pollfd p {STDIN_FILENO, POLLIN, 0};
        const int r = ::poll(&p, 1, 0);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return;
        if (p.revents & POLLNVAL) {
            termination_request(kTerminalLost);
            return;
        }
        const ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
        if (n > 0) {
            if (!keys_announced_) {
                // Not needed before the first bytes come: the first screen
                // does not wait for it.
                announce_terminfo_keys(key_decoder());
                keys_announced_ = true;
            }
            feed_terminal(std::string_view(buf, static_cast<size_t>(n)));
            if (static_cast<size_t>(n) < sizeof buf) return;
            continue;
        }
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        termination_request(kTerminalLost);  // end of input, EIO
        return;
    }
}

// Before the set-up (a start-up error waiting for a key): one byte from a
// terminal in non-canonical mode, then the mode put back.
void TerminalConsole::poll_inactive(int timeout_ms) {
    if (!::isatty(STDIN_FILENO)) return;
    struct termios saved, t;
    if (::tcgetattr(STDIN_FILENO, &saved) != 0) return;
    t = saved;
    t.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 0;
    ::tcsetattr(STDIN_FILENO, TCSANOW, &t);
    struct pollfd p[2] = {{STDIN_FILENO, POLLIN, 0}, {termination_wake_fd(), POLLIN, 0}};
    if (::poll(p, 2, timeout_ms) > 0 && (p[0].revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL))) {
        char b[16];
        const ssize_t n = ::read(STDIN_FILENO, b, sizeof b);
        if (n > 0) feed_sjis(std::string_view(b, 1));
        else if (n == 0 || (errno != EINTR && errno != EAGAIN)) termination_request(kTerminalLost);
    }
    ::tcsetattr(STDIN_FILENO, TCSANOW, &saved);
}

void TerminalConsole::poll_input(int timeout_ms) {
    if (terminating()) return;
    if (!active_) {
        poll_inactive(timeout_ms);
        return;
    }
    if (timeout_ms == 0) {
        // Long operations ask "is a key waiting?" between items, often
        // thousands of times a second; the terminal is read at most every
        // few milliseconds, which no typist notices.
        const int64_t now = now_ms();
        if (now - last_quick_poll_ms_ < 5) {
            expire_held_input();
            return;
        }
        last_quick_poll_ms_ = now;
    }
    read_available();
    check_size();
    expire_held_input();
    if (!buffer_empty() || resize_pending() || timeout_ms == 0 || terminating()) return;
    const int64_t deadline = timeout_ms < 0 ? -1 : now_ms() + timeout_ms;
    for (;;) {
        int wait = -1;
        if (deadline >= 0) {
            const int64_t left = deadline - now_ms();
            if (left <= 0) return;
            wait = static_cast<int>(left);
        }
        const int due = held_input_due_ms();
        if (due >= 0 && (wait < 0 || due < wait)) wait = due;
        struct pollfd fds[3] = {
            {STDIN_FILENO, POLLIN, 0}, {g_wake_pipe[0], POLLIN, 0}, {termination_wake_fd(), POLLIN, 0}};
        const int r = ::poll(fds, 3, wait);
        if (r < 0 && errno != EINTR) {
            termination_request(kTerminalLost);  // no way to wait for the terminal any more
            return;
        }
        check_size();
        if (resize_pending() || terminating()) return;
        if (r > 0 && fds[0].revents) read_available();
        expire_held_input();
        if (!buffer_empty() || terminating()) return;
    }
}

// --- drawing ---------------------------------------------------------------

// Decimal digits of n (0 <= n < 1000) at p; returns the end.
char* put_number(char* p, int n) {
    if (n >= 100) *p++ = static_cast<char>('0' + n / 100);
    if (n >= 10) *p++ = static_cast<char>('0' + n / 10 % 10);
    *p++ = static_cast<char>('0' + n % 10);
    return p;
}

void TerminalConsole::write_move(std::string& out, int col, int row) {
    char buf[16] = {'\x1b', '['};
    char* p = put_number(buf + 2, row);
    *p++ = ';';
    p = put_number(p, col);
    *p++ = 'H';
    out.append(buf, p);
    cursor_known_ = true;
    term_col_ = col;
    term_row_ = row;
}

void TerminalConsole::write_sgr(std::string& out, uint8_t attr) {
    char buf[16] = {'\x1b', '[', '0'};
    char* p = buf + 3;
    if (attr & 0x08) p = std::copy_n(";7", 2, p);
    if (attr & 0x10) p = std::copy_n(";5", 2, p);
    if (attr & 0x20) p = std::copy_n(";4", 2, p);
    *p++ = ';';
    *p++ = '3';
    *p++ = static_cast<char>('0' + ansi_colour(attr & 7));
    *p++ = 'm';
    out.append(buf, p);
    attr_known_ = true;
    term_attr_ = attr;
}

// One cell, or a double-byte character, at grid position (col,row) 0-based.
void TerminalConsole::draw_unit(std::string& out, int col, int row) {
    const CellGrid& g = grid();
    const Cell& c = g.at(col, row);
    CellText t = cell_glyph(g, col, row);
    move_to(out, col + 1, row + 1);
    set_sgr(out, c.attr);
    if (c.half != CellHalf::left) {
        out += t.utf8;
        ++term_col_;
        return;
    }
    if (t.ambiguous) {
        if (ambiwidth_ == 2) {
            // Blank both cells first: a terminal that draws the glyph narrow
            // still shows a clean second cell.
            out += "  ";
            term_col_ += 2;
            move_to(out, col + 1, row + 1);
            out += t.utf8;
            cursor_known_ = false;
        } else {
            out += t.utf8;
            cursor_known_ = false;
            move_to(out, col + 2, row + 1);
            const char* pad = narrow_ambiguous_pad(t);
            out += pad;
            if (pad[0] == ' ') ++term_col_;
            else cursor_known_ = false;  // the line piece is ambiguous too
        }
        return;
    }
    out += t.utf8;
    if (t.width < 2) out += ' ';  // a half-width form in a double-byte cell
    term_col_ += 2;
}

void TerminalConsole::draw_too_small(std::string& out) {
    out += "\x1b[0m\x1b[H\x1b[2J";
    out += "端末が小さすぎます";  // UTF-8: this goes to the terminal as it stands
    out += "\r\nTerminal too small\r\nneed 80x12, have " + std::to_string(term_cols()) + "x" +
           std::to_string(term_rows());
    cursor_known_ = attr_known_ = false;
}

// In sent_ after the terminal was cleared: a white blank looks the same as
// a cleared cell, so the blanks of a new frame need not be written.
constexpr Cell kClearedCell{' ', 0x07, CellHalf::single};

void TerminalConsole::present() {
    if (!active_) return;
    std::string out;
    if (too_small()) {
        if (!showing_too_small_ || full_redraw_) draw_too_small(out);
        showing_too_small_ = true;
        full_redraw_ = true;  // everything again once it is large enough
        write_all(STDOUT_FILENO, out.data(), out.size());
        return;
    }
    showing_too_small_ = false;
    const CellGrid& g = grid();
    const int rows = g.rows();
    std::string body;
    body.reserve(static_cast<size_t>(rows) * CellGrid::kCols * 4);
    if (full_redraw_ || sent_rows_ != rows) {
        body += "\x1b[0m\x1b[H\x1b[2J";
        cursor_known_ = false;
        attr_known_ = false;
        sent_.assign(static_cast<size_t>(rows) * CellGrid::kCols, kClearedCell);
        sent_rows_ = rows;
        full_redraw_ = false;
    }
    static_assert(sizeof(Cell) == 3, "cells are compared as bytes");
    for (int r = 0; r < rows; ++r) {
        Cell* have_row = &sent_[static_cast<size_t>(r) * CellGrid::kCols];
        const Cell* want_row = &g.at(0, r);
        if (std::memcmp(have_row, want_row, sizeof(Cell) * CellGrid::kCols) == 0) continue;
        for (int c = 0; c < CellGrid::kCols; ++c) {
            const Cell& want = want_row[c];
            Cell& have = have_row[c];
            if (want.half == CellHalf::single && want.code >= 0x20 && want.code < 0x7F) {
                // Plain ASCII, the most of any screen.
                if (have == want) continue;
                move_to(body, c + 1, r + 1);
                set_sgr(body, want.attr);
                body += static_cast<char>(want.code);
                ++term_col_;
                have = want;
                continue;
            }
            if (want.half == CellHalf::left && c + 1 < CellGrid::kCols) {
                Cell& have2 = have_row[c + 1];
                const Cell& want2 = want_row[c + 1];
                if (!(have == want) || !(have2 == want2)) {
                    draw_unit(body, c, r);
                    have = want;
                    have2 = want2;
                }
                ++c;
                continue;
            }
            if (have == want) continue;
            draw_unit(body, c, r);
            have = want;
        }
    }
    if (!body.empty()) {
        // Hide the cursor while drawing, so it does not run over the screen.
        if (cursor_visible_ != 0) out += civis_;
        cursor_visible_ = 0;
        out += body;
    }
    if (cursor_shown()) {
        move_to(out, cursor_col(), cursor_row());
        if (cursor_visible_ != 1) out += cnorm_;
        cursor_visible_ = 1;
    } else if (cursor_visible_ != 0) {
        out += civis_;
        cursor_visible_ = 0;
    }
    if (!out.empty()) write_all(STDOUT_FILENO, out.data(), out.size());
}

}  // namespace

std::unique_ptr<ConsoleDevice> make_terminal_console() { return std::make_unique<TerminalConsole>(); }

}  // namespace rova
