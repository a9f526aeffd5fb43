/*
 * Plays a queue of scripted input into the keyboard buffer and keeps time on a counter instead of
 * a real clock. The script calls append items at the back, and poll_input takes them from the
 * front when the buffer is empty, passing typed input on to the feed functions. Waits, idle items
 * and held-back terminal bytes move the counter forward, so no real time passes. Rows of the grid
 * can then be read back as text.
 */
#include "platform/console/headless_console.h"

#include <utility>

namespace rova {

HeadlessConsole::HeadlessConsole(int rows) {
    set_term_size(rows, 80);
    // Takes the resize flag at once, so that the initial size is not reported as a change.
    take_resized();
}

bool HeadlessConsole::start() {
    active_ = true;
    return true;
}

void HeadlessConsole::stop() { active_ = false; }

void HeadlessConsole::key(TermKey k, uint8_t mods) {
    Item it{Item::key, {}, {}, 0, {}, 0, 0};
    it.ev.key = k;
    it.ev.mods = mods;
    script_.push_back(std::move(it));
}

void HeadlessConsole::text(const std::string& utf8) {
    size_t i = 0;
    while (i < utf8.size()) {
        auto c = static_cast<uint8_t>(utf8[i]);
        // The lead byte gives the length: E3h masked with F0h is E0h, so 3 bytes. The next line
        // cuts a sequence that runs past the end of the string.
        size_t len = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : 4;
        if (i + len > utf8.size()) len = utf8.size() - i;
        switch (c) {
        case '\r':
        case '\n': key(TermKey::enter); break;
        case 0x1B: key(TermKey::esc); break;
        case '\b': key(TermKey::backspace); break;
        case '\t': key(TermKey::tab); break;
        default:
            // Other control characters have no TermKey, so they are queued as raw bytes.
            if (c < 0x20 || c == 0x7F) {
                sjis(std::string(1, static_cast<char>(c)));
            } else {
                Item it{Item::key, {}, {}, 0, {}, 0, 0};
                it.ev.text = utf8.substr(i, len);
                script_.push_back(std::move(it));
            }
        }
        i += len;
    }
}

void HeadlessConsole::sjis(const std::string& bytes) {
    script_.push_back(Item{Item::sjis, {}, bytes, 0, {}, 0, 0});
}

void HeadlessConsole::bytes(const std::string& terminal) {
    script_.push_back(Item{Item::terminal, {}, terminal, 0, {}, 0, 0});
}

void HeadlessConsole::idle(int64_t ms) { script_.push_back(Item{Item::idle, {}, {}, ms, {}, 0, 0}); }

void HeadlessConsole::action(std::function<void()> fn) {
    script_.push_back(Item{Item::action, {}, {}, 0, std::move(fn), 0, 0});
}

void HeadlessConsole::resize(int rows, int cols) {
    script_.push_back(Item{Item::resize, {}, {}, 0, {}, rows, cols});
}

void HeadlessConsole::poll_input(int timeout_ms) {
    if (!buffer_empty() || terminating()) return;
    for (;;) {
        // Held bytes expire only if the next item is not terminal input, which could still
        // complete their sequence.
        if (key_decoder().holding() && (script_.empty() || script_.front().kind != Item::terminal)) {
            // Nothing more comes in time: what the decoder holds expires.
            const int due = held_input_due_ms();
            if (due > 0) clock_ms_ += due;
            expire_held_input();
            if (!buffer_empty()) return;
        }
        if (script_.empty()) break;
        Item& it = script_.front();
        switch (it.kind) {
        case Item::key: {
            TermKeyEvent ev = it.ev;
            script_.pop_front();
            idle_total_ = 0;
            feed(ev);
            if (!buffer_empty()) return;
            continue;  // a key that sends nothing (an undefined PF key)
        }
        case Item::sjis: {
            std::string b = it.bytes;
            script_.pop_front();
            idle_total_ = 0;
            feed_sjis(b);
            return;
        }
        case Item::terminal: {
            std::string b = it.bytes;
            script_.pop_front();
            idle_total_ = 0;
            feed_terminal(b);
            if (!buffer_empty()) return;
            continue;  // held back, or nothing that is a key
        }
        case Item::action: {
            // The action leaves the queue before it runs, so it can add items or read keys without
            // being started again.
            auto fn = std::move(it.fn);
            script_.pop_front();
            fn();
            continue;
        }
        case Item::resize: {
            int rows = it.rows, cols = it.cols;
            script_.pop_front();
            set_term_size(rows, cols);
            // Returns without a key, so that the waiting caller can notice the new size.
            return;
        }
        case Item::idle: {
            if (timeout_ms == 0) return;
            // With 500 ms of idle left and a timeout of 200, the clock moves 200 and 300 stay
            // queued; a negative timeout uses up all 500.
            int64_t step = timeout_ms < 0 || timeout_ms > it.ms ? it.ms : timeout_ms;
            clock_ms_ += step;
            it.ms -= step;
            if (it.ms <= 0) script_.pop_front();
            return;
        }
        }
    }
    if (timeout_ms == 0) return;
    if (timeout_ms < 0) throw std::runtime_error("headless console: the program waits for a key, the script is done");
    clock_ms_ += timeout_ms;
    // Adds up the waits since the last typed item; key, sjis and terminal items reset it to zero.
    idle_total_ += timeout_ms;
    if (idle_total_ > idle_limit_)
        throw std::runtime_error("headless console: the program keeps waiting, the script is done");
}

std::string HeadlessConsole::row_text(int row) const {
    std::string s = grid().row_text(row - 1);
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

std::string HeadlessConsole::screen_text() const {
    std::string out;
    for (int r = 1; r <= grid().rows(); ++r) {
        out += row_text(r);
        out += '\n';
    }
    return out;
}

}  // namespace rova
