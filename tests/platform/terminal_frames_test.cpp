// The terminal backend's frames, read back by a small terminal of the test's
// own: a child process draws a long run of random grid changes on a
// pseudo-terminal, frame by frame, now and then the whole grid again after
// a stop and a continue, and after each frame the terminal the test keeps
// from its output must show what the grid holds. What is drawn only where
// something changed, and blanks that a cleared screen already shows are
// never written, so every frame depends on all before it.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "platform/console/cell_grid.h"
#include "platform/console/terminal_console.h"
#include "platform/encoding.h"

namespace rova {
namespace {

// --- what a viewer sees in a cell -------------------------------------------

struct Seen {
    std::string text;  // "" for the second column of a wide character
    int fg = -1, bg = -1;  // -1: the terminal's own colours
    bool underline = false, blink = false;

    bool operator==(const Seen&) const = default;
};

// A blank shows its background only (and an underline); reverse video shows
// the foreground colour as background.
Seen seen(std::string text, int fg, bool reverse, bool underline, bool blink) {
    Seen s{std::move(text), fg, -1, underline, blink};
    if (reverse) {
        s.bg = fg < 0 ? 7 : fg;
        s.fg = -2;  // the terminal's background as foreground
    }
    if (s.text == " " && !s.underline) {
        s.fg = -3;
        s.blink = false;
    }
    return s;
}

std::string describe(const Seen& s) {
    return "'" + s.text + "' fg " + std::to_string(s.fg) + " bg " + std::to_string(s.bg) + (s.underline ? " ul" : "") +
           (s.blink ? " blink" : "");
}

bool wide(char32_t u) {
    return (u >= 0x1100 && u <= 0x115F) || (u >= 0x2E80 && u <= 0xA4CF) || (u >= 0xAC00 && u <= 0xD7A3) ||
           (u >= 0xF900 && u <= 0xFAFF) || (u >= 0xFE30 && u <= 0xFE4F) || (u >= 0xFF00 && u <= 0xFF60) ||
           (u >= 0xFFE0 && u <= 0xFFE6);
}

// Splits UTF-8 into characters with the columns each takes.
std::vector<std::pair<std::string, int>> characters(const std::string& s) {
    std::vector<std::pair<std::string, int>> out;
    for (size_t i = 0; i < s.size();) {
        const auto c = static_cast<uint8_t>(s[i]);
        const size_t n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        char32_t u = n == 1 ? c : c & (0x7F >> n);
        for (size_t k = 1; k < n && i + k < s.size(); ++k) u = (u << 6) | (static_cast<uint8_t>(s[i + k]) & 0x3F);
        out.emplace_back(s.substr(i, n), wide(u) ? 2 : 1);
        i += n;
    }
    return out;
}

// --- the test's terminal: the sequences the backend writes ------------------

class Terminal {
public:
    explicit Terminal(int rows) : rows_(rows), cells_(static_cast<size_t>(rows) * 80) { clear(); }

    void feed(const std::string& bytes) {
        for (char ch : bytes) byte(static_cast<uint8_t>(ch));
    }
    const Seen& at(int col, int row) const { return cells_[static_cast<size_t>(row) * 80 + col]; }
    std::string fault;  // the first thing the backend should not have sent

private:
    void clear() {
        for (Seen& s : cells_) s = seen(" ", -1, false, false, false);
    }
    Seen& cell(int col, int row) { return cells_[static_cast<size_t>(row) * 80 + col]; }

    void byte(uint8_t c) {
        if (state_ == 1) {  // after ESC
            if (c == '[') {
                state_ = 2;
                params_.clear();
            } else {
                state_ = (c == '(' || c == ')') ? 3 : 0;
            }
            return;
        }
        if (state_ == 3) {  // the character set of ESC ( or ESC )
            state_ = 0;
            return;
        }
        if (state_ == 2) {
            if (c >= 0x40 && c <= 0x7E) {
                state_ = 0;
                csi(static_cast<char>(c));
            } else {
                params_ += static_cast<char>(c);
            }
            return;
        }
        if (c == 0x1B) {
            state_ = 1;
            return;
        }
        if (c < 0x20) {
            if (c == '\r') col_ = 0;
            else if (c == '\n') row_ = std::min(row_ + 1, rows_ - 1);
            else if (c != 0x0F && c != 0x0E && fault.empty()) fault = "control byte " + std::to_string(c);
            return;
        }
        text_ += static_cast<char>(c);
        const size_t need = static_cast<uint8_t>(text_[0]) < 0x80 ? 1 : static_cast<uint8_t>(text_[0]) < 0xE0 ? 2
                            : static_cast<uint8_t>(text_[0]) < 0xF0                                    ? 3
                                                                                                      : 4;
        if (text_.size() < need) return;
        put(characters(text_)[0]);
        text_.clear();
    }

    void put(const std::pair<std::string, int>& ch) {
        if (col_ + ch.second > 80 || row_ >= rows_) {
            if (fault.empty()) fault = "text beyond the row at " + std::to_string(row_ + 1);
            return;
        }
        for (int k = 0; k < ch.second; ++k) unpair(col_ + k);
        cell(col_, row_) = seen(ch.first, fg_, reverse_, underline_, blink_);
        if (ch.second == 2) {
            Seen second = seen("", fg_, reverse_, underline_, blink_);
            second.fg = -3;
            cell(col_ + 1, row_) = second;
        }
        col_ += ch.second;
    }

    // Writing over one half of a wide character blanks its other half.
    void unpair(int col) {
        if (col + 1 < 80 && cell(col + 1, row_).text.empty()) cell(col + 1, row_) = seen(" ", -1, false, false, false);
        if (cell(col, row_).text.empty() && col > 0) cell(col - 1, row_) = seen(" ", -1, false, false, false);
    }

    void csi(char final) {
        if (params_ == "?1049" && final == 'h') clear();  // a fresh alternate screen
        if (!params_.empty() && (params_[0] == '?' || params_[0] == '=')) return;  // modes
        std::vector<int> p;
        size_t i = 0;
        while (i <= params_.size()) {
            const size_t j = params_.find(';', i);
            const std::string part = params_.substr(i, j == std::string::npos ? std::string::npos : j - i);
            p.push_back(part.empty() ? 0 : std::atoi(part.c_str()));
            if (j == std::string::npos) break;
            i = j + 1;
        }
        switch (final) {
        case 'H':
            row_ = (p.size() > 0 && p[0] > 0 ? p[0] : 1) - 1;
            col_ = (p.size() > 1 && p[1] > 0 ? p[1] : 1) - 1;
            break;
        case 'J':
            if (p[0] == 2) clear();
            break;
        case 'm':
            for (int v : p) {
                if (v == 0) fg_ = -1, reverse_ = underline_ = blink_ = false;
                else if (v == 7) reverse_ = true;
                else if (v == 4) underline_ = true;
                else if (v == 5) blink_ = true;
                else if (v >= 30 && v <= 37) fg_ = v - 30;
            }
            break;
        case 'r':  // the scrolling region
        case 'l':  // modes
        case 'h':
        case 't':  // window operations (xterm's smcup and rmcup)
            break;
        default:
            if (fault.empty()) fault = std::string("unexpected sequence CSI ") + params_ + final;
        }
    }

    int rows_;
    std::vector<Seen> cells_;
    int col_ = 0, row_ = 0, fg_ = -1;
    bool reverse_ = false, underline_ = false, blink_ = false;
    int state_ = 0;
    std::string params_, text_;
};

// --- what the grid holds, as a viewer should see it ------------------------

int ansi(uint8_t fm) { return ((fm & 1) << 2) | ((fm & 2) >> 1) | ((fm & 4) >> 1); }

std::vector<Seen> expected_row(const CellGrid& g, int row) {
    std::vector<Seen> out;
    for (int c = 0; c < CellGrid::kCols;) {
        const Cell& cell = g.at(c, row);
        const CellText t = cell_glyph(g, c, row);
        std::string text = t.utf8;
        int cols = 1;
        if (cell.half == CellHalf::left) {
            cols = 2;
            if (t.ambiguous) text += narrow_ambiguous_pad(t);  // drawn one column wide, then the pad
            else if (t.width < 2) text += " ";
        }
        const uint8_t a = cell.attr;
        for (const auto& [ch, w] : characters(text)) {
            out.push_back(seen(ch, ansi(a & 7), a & 0x08, a & 0x20, a & 0x10));
            if (w == 2) {
                Seen second = seen("", ansi(a & 7), a & 0x08, a & 0x20, a & 0x10);
                second.fg = -3;
                out.push_back(second);
            }
        }
        c += cols;
    }
    return out;
}

// --- the random changes, made the same way on both sides -------------------

void change(CellGrid& g, std::mt19937& rng) {
    static const uint8_t kAttrs[] = {0x07, 0x07, 0x06, 0x02, 0x0F, 0x0E, 0x27, 0x17, 0x3F, 0x00};
    static const uint8_t kBytes[] = {' ', ' ', 0x00, 'A', 'z', 0xB1, 0xDF, 0x1C, 0x1F, 0x80};
    static const uint8_t kPairs[][2] = {
        {0x8A, 0xBF},  // 漢
        {0x81, 0x40},  // the ideographic space
        {0x84, 0x9F},  // ─ (ambiguous, continued by its line)
        {0x81, 0x9B},  // ○ (ambiguous, padded by a blank)
        {0x85, 0x41},  // an FM-R half-width form
        {0x85, 0xE3},  // an FM-R voiced form (two half-width characters)
        {0x86, 0x40},  // no character
    };
    const int rows = g.rows();
    const uint8_t attr = kAttrs[rng() % std::size(kAttrs)];
    const int row = static_cast<int>(rng() % rows), col = static_cast<int>(rng() % CellGrid::kCols);
    switch (rng() % 6) {
    case 0:
    case 1:
        g.put_byte(col, row, kBytes[rng() % std::size(kBytes)], attr);
        break;
    case 2:
    case 3: {
        const auto& p = kPairs[rng() % std::size(kPairs)];
        g.put_pair(col, row, p[0], p[1], attr);
        break;
    }
    case 4:
        g.fill(row, col, std::min(CellGrid::kCols - 1, col + static_cast<int>(rng() % 30)), attr);
        break;
    default:
        if (rng() % 40 == 0) g.clear(attr);
        break;
    }
}

constexpr int kFrames = 400;
constexpr unsigned kSeed = 1995;
// Written by the child straight to the terminal after each frame; a mode
// sequence, so the terminal ignores it.
constexpr char kFrameEnd[] = "\x1b[?7777l";

// The child: the backend on the pseudo-terminal, one frame per byte from the
// parent, each followed by the frame's end mark.
[[noreturn]] void draw_frames(int slave, int from_parent) {
    ::setsid();
    ::dup2(slave, STDIN_FILENO);
    ::dup2(slave, STDOUT_FILENO);
    ::ioctl(STDIN_FILENO, TIOCSCTTY, 0);
    ::setenv("TERM", "xterm-256color", 1);
    ::unsetenv("ROVA_AMBIWIDTH");
    auto con = make_terminal_console();
    if (!con->start()) ::_exit(3);
    std::mt19937 rng(kSeed);
    for (int f = 0; f <= kFrames; ++f) {
        char b = 0;
        if (::read(from_parent, &b, 1) != 1) ::_exit(4);
        if (b == 'r') {
            // A stop and a continue (the stop itself does not happen: this
            // process group has no shell to continue it): the terminal is
            // given back, taken again and drawn whole at the next key wait.
            ::raise(SIGTSTP);
            con->wait_key(1);
        }
        if (f > 0) {
            const int n = 1 + static_cast<int>(rng() % 25);
            for (int k = 0; k < n; ++k) change(con->grid(), rng);
        }
        con->present();
        if (::write(STDOUT_FILENO, kFrameEnd, sizeof kFrameEnd - 1) < 0) ::_exit(5);
    }
    char b = 0;
    if (::read(from_parent, &b, 1) != 1) ::_exit(4);
    con->stop();
    ::_exit(0);
}

// What the terminal got up to the next frame end mark (10 s at most).
std::string read_frame(int fd) {
    std::string out;
    char buf[65536];
    for (int waits = 0; waits < 1000;) {
        const size_t end = out.find(kFrameEnd);
        if (end != std::string::npos) return out.substr(0, end);
        struct pollfd p {fd, POLLIN, 0};
        if (::poll(&p, 1, 10) <= 0) {
            ++waits;
            continue;
        }
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n <= 0) break;
        out.append(buf, static_cast<size_t>(n));
    }
    return "\x01no frame end";
}

TEST(TerminalFramesTest, EveryFrameShowsTheGrid) {
    int master = -1, slave = -1;
    struct winsize ws {};
    ws.ws_row = 26;
    ws.ws_col = 80;
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, &ws), 0);
    int down[2];
    ASSERT_EQ(::pipe(down), 0);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        ::close(master);
        ::close(down[1]);
        draw_frames(slave, down[0]);
    }
    ::close(slave);
    ::close(down[0]);

    const int rows = 26;  // 25 text lines and the label line
    CellGrid want(rows);
    Terminal term(rows);
    std::mt19937 rng(kSeed);
    size_t written = 0;
    for (int f = 0; f <= kFrames; ++f) {
        // Now and then the whole grid is drawn again on a cleared screen.
        const char go = f % 37 == 36 ? 'r' : 1;
        ASSERT_EQ(::write(down[1], &go, 1), 1);
        if (f > 0) {
            const int n = 1 + static_cast<int>(rng() % 25);
            for (int k = 0; k < n; ++k) change(want, rng);
        }
        const std::string bytes = read_frame(master);
        written += bytes.size();
        term.feed(bytes);
        ASSERT_EQ(term.fault, "") << "frame " << f;
        for (int r = 0; r < rows; ++r) {
            const std::vector<Seen> row = expected_row(want, r);
            ASSERT_EQ(row.size(), 80u) << "row " << r + 1;
            for (int c = 0; c < 80; ++c)
                ASSERT_EQ(term.at(c, r), row[c]) << "frame " << f << ", row " << r + 1 << ", column " << c + 1 << ": shows "
                                                  << describe(term.at(c, r)) << ", the grid holds "
                                                  << describe(row[c]);
        }
    }
    const char go = 1;
    ASSERT_EQ(::write(down[1], &go, 1), 1);
    ::close(down[1]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    ::close(master);
    // Blank parts of a cleared screen cost nothing: far fewer bytes than a
    // frame of every cell would take.
    EXPECT_LT(written, static_cast<size_t>(kFrames) * 80 * 26);
}

}  // namespace
}  // namespace rova
