#include "platform/type_filter.h"

#include "platform/encoding.h"
#include "platform/sjis.h"

namespace rova {
namespace {

constexpr std::size_t kMaxParams = 32;  // a longer parameter list is no colour or move

// Final bytes of the control sequences that pass: SGR, cursor moves and
// positions, erasing in the line and the display, cursor save and restore.
bool allowed_csi_final(uint8_t f) {
    switch (f) {
        case 'm':                                              // colours and attributes
        case 'A': case 'B': case 'C': case 'D': case 'E':      // moves
        case 'F': case 'G': case 'H': case 'f': case 'd':      // positions
        case 'a': case 'e': case '`':
        case 'J': case 'K': case 'X':                          // erase display, line, characters
        case 's': case 'u':                                    // save and restore the cursor
            return true;
        default:
            return false;
    }
}

}  // namespace

void TypeFilter::text_byte(uint8_t c) {
    if (lead_ >= 0) {
        const uint8_t lead = static_cast<uint8_t>(lead_);
        lead_ = -1;
        if (sjis_is_trail(c)) {
            const char pair[2] = {static_cast<char>(lead), static_cast<char>(c)};
            out_ += sjis_to_utf8(std::string_view(pair, 2));
            return;
        }
        out_ += sjis_to_utf8(std::string_view(reinterpret_cast<const char*>(&lead), 1));
    }
    if (sjis_is_lead(c)) {
        lead_ = c;
        return;
    }
    // Control bytes other than these could switch the terminal's modes.
    if (c < 0x20 || c == 0x7F) {
        if (c == '\t' || c == '\n' || c == '\r' || c == '\b') out_ += static_cast<char>(c);
        return;
    }
    const char b = static_cast<char>(c);
    out_ += sjis_to_utf8(std::string_view(&b, 1));
}

void TypeFilter::end_csi(uint8_t final_byte) {
    // Private forms ("\e[?..", "\e[>..", "\e[=..") and intermediates never pass.
    bool plain = seq_.size() <= kMaxParams + 2;
    for (std::size_t i = 2; plain && i < seq_.size(); ++i) {
        const char p = seq_[i];
        if (!((p >= '0' && p <= '9') || p == ';' || (p == ':' && final_byte == 'm'))) plain = false;
    }
    if (plain && allowed_csi_final(final_byte)) {
        out_ += seq_;
        out_ += static_cast<char>(final_byte);
    }
    seq_.clear();
    state_ = State::text;
}

std::string TypeFilter::feed(const char* bytes, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
        const uint8_t c = static_cast<uint8_t>(bytes[i]);
        switch (state_) {
            case State::text:
                if (c == 0x1B) {
                    if (lead_ >= 0) text_byte(c);  // the lead byte goes out alone
                    seq_ = "\x1b";
                    state_ = State::esc;
                } else {
                    text_byte(c);
                }
                break;
            case State::esc:
                if (c == '[') {
                    seq_ += '[';
                    state_ = State::csi;
                } else if (c == ']' || c == 'P' || c == '_' || c == '^' || c == 'X') {
                    state_ = State::skip_string;  // OSC, DCS, APC, PM, SOS: dropped to their end
                } else if (c >= 0x20 && c <= 0x2F) {
                    state_ = State::esc_inter;
                } else if (c == 0x1B) {
                    // A second ESC starts over.
                } else {
                    state_ = State::text;  // a two-byte escape: dropped
                    seq_.clear();
                }
                break;
            case State::esc_inter:
                if (c >= 0x30 && c <= 0x7E) state_ = State::text;
                else if (c < 0x20 || c > 0x7E) state_ = State::text;
                break;
            case State::csi:
                if (c >= 0x40 && c <= 0x7E) {
                    end_csi(c);
                } else if (c >= 0x20 && c <= 0x3F) {
                    if (seq_.size() < 4 * kMaxParams) seq_ += static_cast<char>(c);
                } else if (c == 0x1B) {
                    seq_ = "\x1b";
                    state_ = State::esc;
                } else {
                    // Anything else cuts the sequence short; it is dropped.
                    seq_.clear();
                    state_ = State::text;
                }
                break;
            case State::skip_string:
                if (c == 0x07) state_ = State::text;
                else if (c == 0x1B) state_ = State::string_esc;
                break;
            case State::string_esc:
                state_ = c == '\\' ? State::text : State::skip_string;
                break;
        }
    }
    std::string out;
    out.swap(out_);
    return out;
}

std::string TypeFilter::finish() {
    if (lead_ >= 0) {
        const uint8_t lead = static_cast<uint8_t>(lead_);
        lead_ = -1;
        out_ += sjis_to_utf8(std::string_view(reinterpret_cast<const char*>(&lead), 1));
    }
    state_ = State::text;
    seq_.clear();
    std::string out;
    out.swap(out_);
    return out;
}

}  // namespace rova
