// The filter that makes a log safe for the terminal (the TYPE display): log
// bytes in Shift-JIS go in, the UTF-8 text that may reach the terminal comes
// out. Only the harmless sequences pass: colours and attributes (SGR), cursor
// moves and erasing. Every other control sequence (titles, mode changes, the
// keyboard, the clipboard ...) and every other control byte but TAB, BS and
// line ends is dropped, so a log cannot reconfigure the user's terminal.
#pragma once

#include <cstdint>
#include <string>

namespace rova {

// Keeps its state across calls so that a sequence or a double-byte character
// cut between two calls passes whole.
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

// After a log's colours: the terminal's attributes back to plain.
constexpr char kTerminalPlain[] = "\x1b[0m";

}  // namespace rova
