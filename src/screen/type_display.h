// The TYPE display: a title's bytes from the log written to the terminal
// as they stand, so that the colours and cursor moves captured in the log
// take effect, on the plain terminal outside the screens.
//
// The log is converted to UTF-8 and only the harmless sequences pass:
// colours and attributes (SGR), cursor moves and erasing. Every other
// control sequence (titles, mode changes, the keyboard, the clipboard ...)
// and every other control byte but TAB, BS and line ends is dropped, so a
// log cannot reconfigure the user's terminal.
#pragma once

#include <cstdint>
#include <string>

namespace rova {

struct TitleRecord;

// The TYPE display of rec (command FCh): the screen is handed back, the
// bytes from start_pos to end_pos (the end of the file when end_pos is 0)
// go out one by one with settings.type_delay squared empty steps after
// each; ESC stops it. Then "何かｷｰを押してください", a key, and the screen
// is set up again with its line count. The caller redraws.
void type_display(TitleRecord* rec);

// The filter on its own: feeds log bytes (Shift-JIS) in, gives the UTF-8
// text that may reach the terminal. Keeps its state across calls so that a
// sequence or a double-byte character cut between two calls passes whole.
class TypeFilter {
public:
    std::string feed(const char* bytes, std::size_t n);
    std::string finish();  // what is held back at the end (a lone lead byte)

private:
    enum class State { text, esc, csi, skip_string, string_esc, esc_inter };
    State state_ = State::text;
    std::string seq_;      // the sequence collected so far
    int lead_ = -1;        // a held Shift-JIS lead byte
    std::string out_;
    void text_byte(uint8_t c);
    void end_csi(uint8_t final_byte);
};

}  // namespace rova
