/*
 * Edits one line of Shift-JIS text in place in the caller's buffer, on the message line behind a
 * prompt already written there. Each round draws the text, takes one key byte and turns it into a
 * cursor move, an edit or the end of input. During the edit the screen mode is 8, the input labels
 * are shown and the redraw hook points at the running editor, so a resize while waiting for a byte
 * can rebuild the line. Mode and labels are put back before the length is returned.
 */
#include "screen/line_editor.h"

#include <cstring>
#include <vector>

#include "platform/console/console_device.h"
#include "platform/sjis.h"
#include "platform/text.h"
#include "screen/con_hooks.h"
#include "screen/console.h"
#include "screen/keyboard.h"
#include "screen/screen_state.h"

namespace rova {
namespace {

// State of one edit. Between keys len_ is at most cap_, pos_ lies on a character start or at the
// end, and the bytes from len_ to cap_ are zero.
class Editor {
public:
    Editor(uint8_t* buf, int path_mode)
        : buf_(buf), text_(reinterpret_cast<char*>(buf + 2)), cap_(buf[0]), path_mode_(path_mode) {}

    int run();

private:
    // A lead byte at the very end of the text has no partner and counts as one byte.
    int char_len(int i) const { return i + 1 < len_ && sjis_pair_at(text_, i) ? 2 : 1; }
    // Scans from the start, because a Shift-JIS trail byte can look like a lead byte or ASCII and
    // stepping backwards could split a character. For "a" and one double-byte character, pos 3
    // gives 1.
    int prev_start(int pos) const {
        int i = 0, last = 0;
        while (i < pos) {
            last = i;
            i += char_len(i);
        }
        return last;
    }
    void remove(int at, int n);
    void insert(const char* bytes, int n);
    void draw();
    // After a resize: the screen below, then the prompt, the text and the
    // input labels on the new message line.
    void redraw();
    // Wipes the whole text area: draw() writes just one blank after the text, too little when a
    // double-byte character or more has gone.
    void erased() { con_erase_to_end(start_col_); }
    void delete_path_element();
    void toggle_mode();
    void set_result(char c);
    uint8_t next_byte();

    uint8_t* buf_;
    char* text_;
    int cap_;
    int path_mode_;
    int len_ = 0;
    int pos_ = 0;
    int start_col_ = 1;
    int pushed_ = -1;  // a byte read ahead that starts the next key
    std::vector<Cell> prompt_;  // the message line left of the text: the prompt
    // The redraw hook in force before this edit; it paints the screen under the line.
    void (*below_)() = nullptr;
};

// The redraw hook is a function without captures, so it finds the running editor here.
Editor* g_editor = nullptr;

uint8_t Editor::next_byte() {
    if (pushed_ >= 0) {
        auto b = static_cast<uint8_t>(pushed_);
        pushed_ = -1;
        return b;
    }
    // The wait in this read can trigger redraw(), so the members must be consistent at each call.
    return con_read_byte();
}

void Editor::remove(int at, int n) {
    // Pulls the tail over the gap. The cursor is only clamped to the new end; a caller deleting to
    // its left moves it first.
    std::memmove(text_ + at, text_ + at + n, static_cast<size_t>(len_ - at - n));
    len_ -= n;
    std::memset(text_ + len_, 0, static_cast<size_t>(cap_ + 1 - len_));
    if (pos_ > len_) pos_ = len_;
}

void Editor::insert(const char* bytes, int n) {
    // The caller has checked that n more bytes fit in cap_.
    std::memmove(text_ + pos_ + n, text_ + pos_, static_cast<size_t>(len_ - pos_));
    std::memcpy(text_ + pos_, bytes, static_cast<size_t>(n));
    len_ += n;
    pos_ += n;
    text_[len_] = 0;
}

void Editor::draw() {
    const int row = screen_state.screen_lines - 1;
    con_locate(start_col_, row);
    con_normal();
    con_put_text(text_);
    con_put_char(' ');
    con_goto(start_col_ + pos_, row);
}

void Editor::redraw() {
    if (below_) below_();
    ConsoleDevice& d = con_device();
    const int row = screen_state.screen_lines - 1;
    // Grid rows count from 0, screen rows from 1.
    d.grid().fill(row - 1, 0, CellGrid::kCols - 1, con_attr());
    for (size_t i = 0; i < prompt_.size(); ++i) {
        const Cell& c = prompt_[i];
        const int col = static_cast<int>(i);
        // A pair is put back whole from its left cell, so the right half needs no step of its own.
        if (c.half == CellHalf::left && i + 1 < prompt_.size())
            d.grid().put_pair(col, row - 1, c.code, prompt_[i + 1].code, c.attr);
        else if (c.half == CellHalf::single)
            d.grid().put_byte(col, row - 1, c.code, c.attr);
    }
    screen_state.label_bank = 4;
    screen_hooks.show_key_labels(4);
    con_cursor_on();
    draw();
}

void Editor::toggle_mode() {
    screen_state.insert_mode = !screen_state.insert_mode;
    // The IN or OV mark is part of the built bank text, so drawing alone would show the old one.
    screen_hooks.build_key_labels();
    screen_hooks.show_key_labels(4);
}

// Makes a single control byte the answer. The cursor is left alone, as the callers end the loop
// next.
void Editor::set_result(char c) {
    std::memset(text_, 0, static_cast<size_t>(cap_ + 1));
    text_[0] = c;
    len_ = 1;
}

// A ':', '\' or '.' at the end goes first, then everything back to the one
// before it, so ↑ walks a path up element by element.
void Editor::delete_path_element() {
    auto is_separator_end = [this]() {
        if (len_ == 0) return false;
        const int last = prev_start(len_);
        // A trail byte may equal '\' (5Ch), so only single-byte characters are compared.
        if (len_ - last != 1) return false;  // a double-byte character
        const char c = text_[last];
        return c == ':' || c == '\\' || c == '.';
    };
    // "A:\DIR\F.TXT" shrinks to "A:\DIR\F.", then "A:\DIR\", "A:\", "A:" and the empty text.
    if (is_separator_end()) remove(prev_start(len_), len_ - prev_start(len_));
    while (len_ > 0 && !is_separator_end()) remove(prev_start(len_), len_ - prev_start(len_));
    pos_ = len_;
    erased();
}

int Editor::run() {
    ScreenState& ss = screen_state;
    ConsoleDevice& d = con_device();
    start_col_ = con_col();
    // The prompt in front of the text, as the caller wrote it, for a redraw.
    const int prompt_row = ss.screen_lines - 1;
    for (int c = 1; c < start_col_ && c <= CellGrid::kCols && prompt_row >= 1 && prompt_row <= d.text_lines(); ++c)
        prompt_.push_back(d.grid().at(c - 1, prompt_row - 1));
    Editor* const outer = g_editor;
    // The outer editor is kept so that an edit started within another hands back to it.
    g_editor = this;
    ScreenHookScope redraw_scope(screen_hooks.redraw, [] { g_editor->redraw(); });
    below_ = redraw_scope.below();
    const int16_t saved_mode = ss.screen_mode;
    // Set before the labels are built, since mode 8 selects the IN or OV prefix.
    ss.screen_mode = 8;
    screen_hooks.build_key_labels();
    ss.label_bank = 4;
    screen_hooks.show_key_labels(4);
    // What was typed ahead is the text being typed: it is kept.

    text_[cap_] = 0;
    len_ = con_expand_env(text_, static_cast<size_t>(cap_) + 1);
    // Clears what lay behind the initial text, which sets up the zero tail the edits keep.
    std::memset(text_ + len_, 0, static_cast<size_t>(cap_ + 1 - len_));
    buf_[1] = static_cast<uint8_t>(len_);
    con_cursor_on();
    pos_ = len_;

    bool done = false;
    while (!done) {
        draw();
        uint8_t b = next_byte();
        if (b == 0x1B) {
            // ESC alone is a key of its own; ESC with a byte that came with
            // it is one of the console's editing sequences.
            if (pushed_ < 0 && !d.buffered()) {
                set_result(0x1B);
                break;
            }
            // The sequence becomes the matching control code: ESC D turns into 1Ah, delete at the
            // cursor. An unknown one is dropped with both bytes.
            const uint8_t e = next_byte();
            switch (e) {
            case '<': b = 0x1D; break;
            case '>': b = 0x1C; break;
            case 'D': b = 0x1A; break;
            case 'I':
            case 'P': b = 0x19; break;
            case '^': b = 0x1E; break;
            case '_': b = 0x1F; break;
            default: continue;
            }
        }
        switch (b) {
        case 0x0D: done = true; break;
        // The code byte is taken too; left unread, that of PF1 would be typed as "1".
        case 0xFF: next_byte(); break;  // a PF key changes nothing here
        case 0x1D:
            if (pos_ > 0) pos_ = prev_start(pos_);
            break;
        case 0x1C:
            if (pos_ < len_) pos_ += char_len(pos_);
            break;
        case 0x0B: pos_ = 0; break;
        case 0x0C: pos_ = len_; break;
        case 0x08:
            if (pos_ > 0) {
                const int p = prev_start(pos_);
                const int n = pos_ - p;
                // Moved first, because remove() would leave a cursor inside the text where it was.
                pos_ = p;
                remove(p, n);
                erased();
            }
            break;
        case 0x1A:
            if (pos_ < len_) {
                remove(pos_, char_len(pos_));
                erased();
            }
            break;
        case 0x19: toggle_mode(); break;
        case 0x18:
        case 0x1E:
        case 0x1F:
            if (path_mode_ == 1) {
                delete_path_element();
            } else if (b == 0x18) {
                len_ = pos_ = 0;
                std::memset(text_, 0, static_cast<size_t>(cap_ + 1));
                erased();
            } else {
                // Without path mode, ↑ and ↓ end the edit and the caller finds the key as a
                // one-byte text.
                set_result(static_cast<char>(b));
                done = true;
            }
            break;
        default: {
            if (b == 0x09) b = ' ';
            if (b < 0x20 || b == 0x7F) break;
            char ch[2] = {static_cast<char>(b), 0};
            int n = 1;
            if (sjis_is_lead(b)) {
                const uint8_t t = next_byte();
                if (!sjis_is_trail(t)) {
                    // The byte may be a key such as ESC or Return, so it is handed to the next
                    // round.
                    pushed_ = t;  // a lone lead byte is dropped
                    break;
                }
                ch[1] = static_cast<char>(t);
                n = 2;
            }
            // Overwriting replaces one character, whatever its width; the
            // room it frees counts.
            const int replaced = (!ss.insert_mode && pos_ < len_) ? char_len(pos_) : 0;
            // With cap_ 8 and a full text, a double-byte character may replace another (8 - 6 = 2)
            // but not a single byte (8 - 7 = 1).
            if (cap_ - (len_ - replaced) < n) break;
            if (replaced) {
                remove(pos_, replaced);
                erased();
            }
            insert(ch, n);
            break;
        }
        }
    }
    con_normal();
    con_cursor_off();
    text_[len_] = 0;
    len_ = con_expand_env(text_, static_cast<size_t>(cap_) + 1);
    buf_[1] = static_cast<uint8_t>(len_);
    // The old mode must be back before the rebuild, which reads it for the labels.
    ss.screen_mode = saved_mode;
    screen_hooks.build_key_labels();
    // A saved mode of 8 means an outer edit is still running, so the input labels stay.
    const int bank = (saved_mode == 6 || saved_mode == 8) ? 4 : 0;
    ss.label_bank = static_cast<int8_t>(bank);
    screen_hooks.show_key_labels(bank);
    g_editor = outer;
    return len_;
}

}  // namespace

// buf[0] gives the capacity in bytes, buf[1] receives the length and the text starts at buf[2]
// with its initial value. The terminating zero can sit at buf[capacity + 2], so the buffer needs
// capacity + 3 bytes. ESC returns 1 with 1Bh as the text.
int con_input_line(uint8_t* buf, int path_mode) {
    Editor ed(buf, path_mode);
    return ed.run();
}

}  // namespace rova
