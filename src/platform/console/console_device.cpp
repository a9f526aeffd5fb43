/*
 * Stands between a program that writes Shift-JIS with escape sequences and reads FM-R keys, and a
 * modern terminal. Output enters through write_console, which splits text from escape sequences;
 * an active device draws both into the cell grid, an inactive one sends UTF-8 to standard output.
 * Terminal input runs through the decoder to key events and then into queue_, from which read_key
 * and read_byte take it, with bytes_ holding the rest of a key handed out in part. Cursor
 * positions count from 1 and grid positions from 0. Once termination is pending, the reading
 * methods answer with ESC keys so that the screens unwind.
 */
#include "platform/console/console_device.h"

#include <cstdlib>

#include "platform/console/termination.h"
#include "platform/encoding.h"
#include "platform/sjis.h"

namespace rova {
namespace {

// ANSI colour numbers have red in bit 0 and blue in bit 2; FM order has
// blue in bit 0 and red in bit 1.
uint8_t fm_colour_from_ansi(int ansi) {
    // Red, ANSI 1, becomes 2; blue, 4, becomes 1; yellow, 3, becomes 6.
    return static_cast<uint8_t>(((ansi & 1) << 1) | ((ansi & 2) << 1) | ((ansi & 4) >> 2));
}

// An omitted number is kept as -1, so "5;;3" gives 5, -1, 3 and an empty string gives a single -1.
// Values stop at 9999, which keeps a long run of digits from overflowing.
std::vector<int> parse_params(const std::string& p) {
    std::vector<int> out;
    int value = -1;
    for (char ch : p) {
        if (ch >= '0' && ch <= '9') {
            value = (value < 0 ? 0 : value) * 10 + (ch - '0');
            if (value > 9999) value = 9999;
        } else if (ch == ';') {
            out.push_back(value);
            value = -1;
        }
    }
    out.push_back(value);
    return out;
}

// A missing or omitted number takes the default, but a written 0 stays 0.
int param(const std::vector<int>& v, size_t i, int def) {
    return i < v.size() && v[i] >= 0 ? v[i] : def;
}

// While the run ends, ESC keys come as fast as the screens read them; a
// screen that does not leave on ESC gets them more slowly after a while,
// and after about a minute the run is given up.
constexpr int kUnwindFreeKeys = 500;
constexpr int kUnwindPauseMs = 10;
// The 6000 paused keys at 10 ms each make up the minute.
constexpr int kUnwindMaxKeys = kUnwindFreeKeys + 6000;

}  // namespace

ConsoleDevice::ConsoleDevice() { recompute_lines(); }
ConsoleDevice::~ConsoleDevice() = default;

// One terminal row is kept out of the text area, yet the grid gets it as an extra last row: 25
// terminal rows give 24 text lines and 25 grid rows, if the limits allow. A changed line count
// clears the whole grid, so its content must be drawn again.
void ConsoleDevice::recompute_lines() {
    int full = term_rows_ - 1;
    if (full < kMinTextLines) full = kMinTextLines;
    if (full > kMaxTextLines) full = kMaxTextLines;
    // Twenty-line mode is an upper bound: a terminal with fewer usable lines keeps its smaller
    // count.
    int lines = mode_ == LineMode::full ? full : (full < 20 ? full : 20);
    if (lines != text_lines_ || grid_.rows() != lines + 1) {
        text_lines_ = lines;
        grid_.resize(lines + 1);
        grid_.clear(0x07);
        if (cur_row_ > lines) cur_row_ = lines;
    }
}

void ConsoleDevice::set_line_mode(LineMode mode) {
    mode_ = mode;
    recompute_lines();
}

// The flag is raised for a change of width too, even though the grid then stays as it is. The grid
// is adjusted first, so whoever sees the flag finds the new line count.
void ConsoleDevice::set_term_size(int rows, int cols) {
    if (rows == term_rows_ && cols == term_cols_) return;
    term_rows_ = rows;
    term_cols_ = cols;
    recompute_lines();
    resized_ = true;
}

// Reading the flag clears it. Until someone does, wait_key returns false at once.
bool ConsoleDevice::take_resized() {
    bool r = resized_;
    resized_ = false;
    return r;
}

// Positions are clamped, not refused. The last grid row is out of reach, and a column of 81, left
// by a full row, comes back to 80.
void ConsoleDevice::set_cursor(int col, int row) {
    if (col < 1) col = 1;
    if (col > CellGrid::kCols) col = CellGrid::kCols;
    if (row < 1) row = 1;
    if (row > text_lines_) row = text_lines_;
    cur_col_ = col;
    cur_row_ = row;
}

// --- standard output -------------------------------------------------------

void ConsoleDevice::write_console(const char* bytes, size_t n) {
    std::string plain;  // what an inactive device passes on
    for (size_t i = 0; i < n; ++i) {
        auto c = static_cast<uint8_t>(bytes[i]);
        // esc_state_ is 0 in text, 1 after ESC, 2 while the parameters of ESC [ are collected and
        // 3 while intermediate bytes are skipped. It is a member, so a sequence split between two
        // calls goes on where it stopped.
        if (esc_state_ == 1) {
            if (c == '[') {
                esc_state_ = 2;
                esc_params_.clear();
            } else if (c >= 0x20 && c <= 0x2F) {
                esc_state_ = 3;  // intermediate bytes up to a final byte
            } else {
                esc_state_ = 0;  // a two-byte sequence: nothing we show
            }
            continue;
        }
        if (esc_state_ == 3) {
            // In ESC ( B, for example, the "(" led here and the "B" ends the sequence.
            if (c < 0x20 || c > 0x2F) esc_state_ = 0;
            continue;
        }
        if (esc_state_ == 2) {
            if (c >= 0x40 && c <= 0x7E) {
                esc_state_ = 0;
                bool equals = !esc_params_.empty() && (esc_params_[0] == '=' || esc_params_[0] == '>' ||
                                                       esc_params_[0] == '?');
                // An inactive device has no screen of its own to draw: colours are passed on, line
                // mode and wrapping are remembered, and other sequences are dropped.
                if (active_) {
                    console_escape(static_cast<char>(c), esc_params_, equals);
                } else if (c == 'm' && !equals) {
                    plain += "\x1b[" + esc_params_ + "m";
                } else if (equals && (c == 'l' || c == 'h')) {
                    console_escape(static_cast<char>(c), esc_params_, equals);  // mode state only
                }
            } else if (esc_params_.size() < 32) {
                // Parameters beyond 32 bytes are discarded, but the sequence still runs to its
                // final byte, so none of it turns up as text.
                esc_params_.push_back(static_cast<char>(c));
            }
            continue;
        }
        if (c == 0x1B) {
            if (pending_lead_ >= 0 && !active_) plain += sjis_to_utf8(std::string(1, static_cast<char>(pending_lead_)));
            pending_lead_ = -1;
            esc_state_ = 1;
            continue;
        }
        if (active_) {
            console_text_byte(c);
            continue;
        }
        // Inactive: Shift-JIS text to UTF-8, keeping pairs split across calls.
        if (pending_lead_ >= 0) {
            // If the second byte cannot complete the pair, the view covers the lead byte alone and
            // the second byte is converted separately.
            char pair[2] = {static_cast<char>(pending_lead_), static_cast<char>(c)};
            pending_lead_ = -1;
            plain += sjis_to_utf8(std::string_view(pair, sjis_is_trail(c) ? 2 : 1));
            if (!sjis_is_trail(c)) plain += sjis_to_utf8(std::string(1, static_cast<char>(c)));
            continue;
        }
        if (sjis_is_lead(c)) {
            pending_lead_ = c;
            continue;
        }
        plain += sjis_to_utf8(std::string(1, static_cast<char>(c)));
    }
    // The text goes out in one piece; a lead byte at the end of the input stays in pending_lead_
    // for the next call.
    if (!plain.empty()) write_stdout(plain);
}

void ConsoleDevice::write_plain_at(int col, int row, std::string_view sjis, uint8_t attr, bool erase_row) {
    const std::string utf8 = sjis_to_utf8(sjis);
    // Without a terminal, position and colours mean nothing, so only the text and a line end are
    // written.
    if (!stdout_is_terminal()) {
        write_stdout(utf8 + "\n");
        return;
    }
    // FM colour order (blue bit 0, red bit 1, green bit 2) to ANSI.
    const int c = attr & 7;
    // The reverse of fm_colour_from_ansi: FM red, 2, becomes 1 and FM blue, 1, becomes 4.
    const int ansi = ((c & 1) << 2) | ((c & 2) >> 1) | ((c & 4) >> 1);
    std::string out = "\x1b[" + std::to_string(row) + ";" + std::to_string(col) + "H";
    if (erase_row) out += "\x1b[2K";
    // The leading 0 resets what was set before, so only this attribute's bits apply: 0Ah gives
    // "0;7;31", reverse red.
    out += "\x1b[0";
    if (attr & 0x08) out += ";7";
    if (attr & 0x10) out += ";5";
    if (attr & 0x20) out += ";4";
    out += ";3" + std::to_string(ansi) + "m" + utf8 + "\x1b[0m";
    write_stdout(out);
}

void ConsoleDevice::plain_cursor_to(int col, int row) {
    if (stdout_is_terminal()) write_stdout("\x1b[" + std::to_string(row) + ";" + std::to_string(col) + "H");
}

// Only the row changes; going back to column 1 is left to the caller or to a carriage return. On
// the last text line the text rows scroll instead, and the grid's extra last row stays untouched.
void ConsoleDevice::console_newline() {
    if (cur_row_ < text_lines_) {
        ++cur_row_;
    } else {
        grid_.scroll(true, 0, 0, CellGrid::kCols - 1, text_lines_ - 1, con_attr_);
    }
}

void ConsoleDevice::console_text_byte(uint8_t c) {
    if (pending_lead_ >= 0) {
        uint8_t lead = static_cast<uint8_t>(pending_lead_);
        pending_lead_ = -1;
        if (sjis_is_trail(c)) {
            // A pair arriving at column 80 leaves a blank there and starts the next line; at 81
            // the row is already full and only the move is needed. Without wrapping it is put into
            // columns 79 and 80.
            if (cur_col_ >= CellGrid::kCols) {  // no room for both halves
                if (wrap_) {
                    if (cur_col_ == CellGrid::kCols) grid_.put_byte(cur_col_ - 1, cur_row_ - 1, ' ', con_attr_);
                    cur_col_ = 1;
                    console_newline();
                } else {
                    cur_col_ = CellGrid::kCols - 1;
                }
            }
            grid_.put_pair(cur_col_ - 1, cur_row_ - 1, lead, c, con_attr_);
            cur_col_ += 2;
            if (!wrap_ && cur_col_ > CellGrid::kCols) cur_col_ = CellGrid::kCols;
            return;
        }
        console_text_byte(lead);  // a lone lead byte shows as itself
    }
    switch (c) {
    case '\r': cur_col_ = 1; return;
    case '\n': console_newline(); return;
    case '\b':
        if (cur_col_ > 1) --cur_col_;
        return;
    case '\t':
        do console_text_byte(' ');
        while ((cur_col_ - 1) % 8 != 0 && cur_col_ <= CellGrid::kCols);
        return;
    default: break;
    }
    // Control bytes not handled above are dropped before they can reach a cell.
    if (c < 0x20 || c == 0x7F) return;
    if (sjis_is_lead(c)) {
        pending_lead_ = c;
        return;
    }
    // The line break is put off until another character comes: the 80th leaves the column at 81,
    // so a full last line does not scroll by itself. Wrapping may have been switched off
    // meanwhile, and then column 80 is overwritten.
    if (cur_col_ > CellGrid::kCols) {
        if (!wrap_) {
            cur_col_ = CellGrid::kCols;
        } else {
            cur_col_ = 1;
            console_newline();
        }
    }
    grid_.put_byte(cur_col_ - 1, cur_row_ - 1, c, con_attr_);
    ++cur_col_;
    if (!wrap_ && cur_col_ > CellGrid::kCols) cur_col_ = CellGrid::kCols;
}

void ConsoleDevice::console_escape(char final, const std::string& params, bool equals) {
    // The marker is cut off before the numbers are parsed. equals is only set for parameters that
    // are not empty, so reading params[0] below is valid.
    const std::vector<int> v = parse_params(equals ? params.substr(1) : params);
    if (equals) {
        const int n = param(v, 0, 0);
        if (params[0] != '=') return;
        if (final == 'l' && n == 2) set_line_mode(LineMode::full);
        else if (final == 'l' && n == 3) set_line_mode(LineMode::twenty);
        else if (n == 7) wrap_ = (final == 'h');
        return;
    }
    const int row = cur_row_ - 1;
    switch (final) {
    case 'H':
    // The sequence names the row first: "5;10H" goes to column 10, row 5. Omitted numbers count as
    // 1.
    case 'f': set_cursor(param(v, 1, 1), param(v, 0, 1)); break;
    case 'A': set_cursor(cur_col_, cur_row_ - param(v, 0, 1)); break;
    case 'B': set_cursor(cur_col_, cur_row_ + param(v, 0, 1)); break;
    case 'C': set_cursor(cur_col_ + param(v, 0, 1), cur_row_); break;
    case 'D': set_cursor(cur_col_ - param(v, 0, 1), cur_row_); break;
    case 's':
        saved_col_ = cur_col_;
        saved_row_ = cur_row_;
        break;
    // Going through set_cursor keeps a position valid that was saved before the text area shrank.
    case 'u': set_cursor(saved_col_, saved_row_); break;
    case 'K': {
        const int how = param(v, 0, 0);
        // After a full row the column is 81; it counts as 80 here, so the fill still meets the
        // last cell.
        const int col = (cur_col_ > CellGrid::kCols ? CellGrid::kCols : cur_col_) - 1;
        if (how == 0) grid_.fill(row, col, CellGrid::kCols - 1, con_attr_);
        else if (how == 1) grid_.fill(row, 0, col, con_attr_);
        else grid_.fill(row, 0, CellGrid::kCols - 1, con_attr_);
        break;
    }
    case 'J':
        if (param(v, 0, 0) == 2) {
            for (int r = 0; r < text_lines_; ++r) grid_.fill(r, 0, CellGrid::kCols - 1, con_attr_);
            set_cursor(1, 1);
        } else {
            grid_.fill(row, cur_col_ - 1, CellGrid::kCols - 1, con_attr_);
            for (int r = row + 1; r < text_lines_; ++r) grid_.fill(r, 0, CellGrid::kCols - 1, con_attr_);
        }
        break;
    case 'm':
        // The numbers act from left to right: "0;7;31" takes the attribute to 07h, 0Fh and then
        // 0Ah. The mask 38h keeps reverse, blink and underline when only the colour changes, and
        // unknown numbers are passed over.
        for (size_t i = 0; i < v.size(); ++i) {
            const int p = v[i] < 0 ? 0 : v[i];
            if (p == 0) con_attr_ = 0x07;
            else if (p == 4) con_attr_ |= 0x20;
            else if (p == 5) con_attr_ |= 0x10;
            else if (p == 7) con_attr_ |= 0x08;
            else if (p >= 30 && p <= 37) con_attr_ = static_cast<uint8_t>((con_attr_ & 0x38) | fm_colour_from_ansi(p - 30));
            else if (p == 39) con_attr_ = static_cast<uint8_t>((con_attr_ & 0x38) | 0x07);
        }
        break;
    default: break;  // anything else has no meaning here and is dropped
    }
}

// --- keyboard --------------------------------------------------------------

void ConsoleDevice::feed(const TermKeyEvent& ev) {
    std::vector<FmrKey> keys;
    fmr_keys_from_event(ev, defs_, &keys);
    for (const FmrKey& k : keys) queue_.push_back(k);
}

// Text given this way bypasses the terminal decoder and the key definitions in defs_.
void ConsoleDevice::feed_sjis(std::string_view sjis) {
    std::vector<FmrKey> keys;
    fmr_keys_from_sjis(sjis, &keys);
    for (const FmrKey& k : keys) queue_.push_back(k);
}

void ConsoleDevice::feed_terminal(std::string_view bytes) {
    std::vector<TermKeyEvent> events;
    decoder_.feed(bytes, &events);
    // The time is noted even when no event came out, since the wait for held bytes counts from the
    // latest input.
    last_input_ms_ = now_ms();
    for (const TermKeyEvent& ev : events) feed(ev);
}

// Gives -1 when nothing is held, 0 when the wait is over, otherwise the milliseconds left: input
// at 1000 with a wait of 50 leaves 30 at 1020.
int ConsoleDevice::held_input_due_ms() {
    if (!decoder_.holding()) return -1;
    const int64_t left = last_input_ms_ + decoder_.wait_ms() - now_ms();
    return left <= 0 ? 0 : static_cast<int>(left);
}

void ConsoleDevice::expire_held_input() {
    // Both -1, nothing held, and a positive rest end here.
    if (held_input_due_ms() != 0) return;
    std::vector<TermKeyEvent> events;
    decoder_.expire(&events);
    for (const TermKeyEvent& ev : events) feed(ev);
}

bool ConsoleDevice::terminating() const { return termination_pending() != 0; }

void ConsoleDevice::unwinding_stuck() { termination_abandon(); }

FmrKey ConsoleDevice::unwinding_key() {
    // What the user typed no longer counts.
    queue_.clear();
    bytes_.clear();
    decoder_.reset();
    // The first 500 keys come without delay, each later one after a pause; beyond 6500
    // unwinding_stuck is called.
    if (++unwinding_keys_ > kUnwindFreeKeys) {
        if (unwinding_keys_ > kUnwindMaxKeys) unwinding_stuck();
        pause_ms(kUnwindPauseMs);
    }
    FmrKey k;
    k.c = 0x1B;
    k.k = 0x01;
    return k;
}

bool ConsoleDevice::key_ready() {
    // A pending termination counts as a ready key, so callers go on to read and receive the ESC.
    // It is tested again after the poll because it may arrive meanwhile.
    if (terminating() || !buffer_empty()) return true;
    poll_input(0);
    return !buffer_empty() || terminating();
}

// Looks at the next key without taking it. The answer is 0 when no key waits, when the second byte
// of a pair is next, or when the run is ending.
uint8_t ConsoleDevice::shift_state() {
    if (!key_ready() || !bytes_.empty() || terminating()) return 0;
    return queue_.front().shift;
}

bool ConsoleDevice::wait_key(int timeout_ms) {
    // A new size is taken before further keys: they belong to the screen
    // drawn for it.
    if (resized_) return false;
    if (key_ready()) return true;
    // The poll inside key_ready may have brought a new size.
    if (resized_) return false;
    poll_input(timeout_ms);
    // A negative timeout polls until there is a key, a new size or a termination; any other
    // timeout gets one poll, so false can also mean that time ran out.
    if (timeout_ms < 0) {
        while (buffer_empty() && !resized_ && !terminating()) poll_input(timeout_ms);
    }
    return !buffer_empty() || terminating();
}

FmrKey ConsoleDevice::read_key() {
    if (terminating()) return unwinding_key();
    // A byte left over by read_byte goes first, so mixing the two methods keeps the input in
    // order.
    if (!bytes_.empty()) {
        FmrKey k;
        k.c = bytes_.front();
        bytes_.pop_front();
        return k;
    }
    // A poll may end without a key, hence the loop; termination is checked each round so that the
    // wait cannot outlast it.
    while (queue_.empty()) {
        if (terminating()) return unwinding_key();
        if (!key_ready()) poll_input(-1);
    }
    FmrKey k = queue_.front();
    queue_.pop_front();
    return k;
}

uint8_t ConsoleDevice::read_byte() {
    for (;;) {
        if (terminating()) return unwinding_key().c;
        if (!bytes_.empty()) {
            uint8_t b = bytes_.front();
            bytes_.pop_front();
            return b;
        }
        FmrKey k = read_key();
        // A double-byte key is handed out in two calls: the first byte now, the second from bytes_
        // next time.
        if (k.pair) {
            bytes_.push_back(k.c2);
            return k.c;
        }
        // Keys that have no byte to give are skipped, and the loop waits for the next one.
        if (k.c != 0 && !k.unmapped) return k.c;
    }
}

void ConsoleDevice::flush_input() {
    // Draining comes first, so that keys it may still add to the queue are cleared with the rest.
    drain_input();
    queue_.clear();
    bytes_.clear();
}

}  // namespace rova
