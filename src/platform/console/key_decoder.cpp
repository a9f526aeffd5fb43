#include "platform/console/key_decoder.h"

#include <algorithm>

namespace rova {
namespace {

constexpr char kEsc = '\x1b';
// Once a sequence has begun (ESC [ 1 ...), a slow link may take a while to
// bring the rest.
constexpr int kSequenceWaitMs = 500;

bool is_param(uint8_t c) { return c >= 0x30 && c <= 0x3F; }
bool is_intermediate(uint8_t c) { return c >= 0x20 && c <= 0x2F; }
bool is_final(uint8_t c) { return c >= 0x40 && c <= 0x7E; }

void emit(std::vector<TermKeyEvent>* out, TermKey key, uint8_t mods) {
    TermKeyEvent ev;
    ev.key = key;
    ev.mods = mods;
    out->push_back(std::move(ev));
}

void emit_text(std::vector<TermKeyEvent>* out, std::string text, uint8_t mods) {
    TermKeyEvent ev;
    ev.mods = mods;
    ev.text = std::move(text);
    out->push_back(std::move(ev));
}

// A byte typed as it is: the control keys by their codes, anything else a
// character.
TermKeyEvent byte_event(uint8_t c, uint8_t mods) {
    TermKeyEvent ev;
    ev.mods = mods;
    switch (c) {
    case 0x0D:
    case 0x0A: ev.key = TermKey::enter; break;
    case 0x1B: ev.key = TermKey::esc; break;
    case 0x08:
    case 0x7F: ev.key = TermKey::backspace; break;
    case 0x09: ev.key = TermKey::tab; break;
    default:
        ev.text.push_back(static_cast<char>(c));
        ev.mods = mods & kModAlt;  // shift and control are in the character
        break;
    }
    return ev;
}

// The length of a UTF-8 character from its first byte; 0 for a byte that
// starts none.
size_t utf8_length(uint8_t c) {
    if (c >= 0xC2 && c <= 0xDF) return 2;
    if (c >= 0xE0 && c <= 0xEF) return 3;
    if (c >= 0xF0 && c <= 0xF4) return 4;
    return 0;
}

// Whether byte k (1-based after the first) of a UTF-8 character starting
// with `lead` may be `c`: no overlong forms, surrogates or values past
// 10FFFFh.
bool utf8_follows(uint8_t lead, size_t k, uint8_t c) {
    if (c < 0x80 || c > 0xBF) return false;
    if (k != 1) return true;
    if (lead == 0xE0) return c >= 0xA0;
    if (lead == 0xED) return c <= 0x9F;
    if (lead == 0xF0) return c >= 0x90;
    if (lead == 0xF4) return c <= 0x8F;
    return true;
}

std::string utf8_of(uint32_t u) {
    std::string s;
    if (u < 0x80) {
        s.push_back(static_cast<char>(u));
    } else if (u < 0x800) {
        s.push_back(static_cast<char>(0xC0 | (u >> 6)));
        s.push_back(static_cast<char>(0x80 | (u & 0x3F)));
    } else if (u < 0x10000) {
        s.push_back(static_cast<char>(0xE0 | (u >> 12)));
        s.push_back(static_cast<char>(0x80 | ((u >> 6) & 0x3F)));
        s.push_back(static_cast<char>(0x80 | (u & 0x3F)));
    } else {
        s.push_back(static_cast<char>(0xF0 | (u >> 18)));
        s.push_back(static_cast<char>(0x80 | ((u >> 12) & 0x3F)));
        s.push_back(static_cast<char>(0x80 | ((u >> 6) & 0x3F)));
        s.push_back(static_cast<char>(0x80 | (u & 0x3F)));
    }
    return s;
}

// The parameters of a sequence: fields split at ';', each with its first
// two sub-fields (split at ':'); -1 where a value is left out.
struct Params {
    static constexpr size_t kMax = 8;
    long value[kMax];
    long sub[kMax];  // the second sub-field (CSI u: the event type)
    size_t count = 0;

    long at(size_t i) const { return i < count ? value[i] : -1; }
};

bool parse_params(std::string_view p, Params* out) {
    if (!p.empty() && (p[0] == '<' || p[0] == '=' || p[0] == '>' || p[0] == '?')) return false;  // private forms
    out->count = 1;
    out->value[0] = out->sub[0] = -1;
    int sub_index = 0;
    for (char ch : p) {
        long* slot = sub_index == 0 ? &out->value[out->count - 1] : sub_index == 1 ? &out->sub[out->count - 1] : nullptr;
        if (ch >= '0' && ch <= '9') {
            if (slot) *slot = std::min(1000000L, (*slot < 0 ? 0 : *slot) * 10 + (ch - '0'));
        } else if (ch == ';') {
            if (out->count == Params::kMax) return false;
            ++out->count;
            out->value[out->count - 1] = out->sub[out->count - 1] = -1;
            sub_index = 0;
        } else if (ch == ':') {
            ++sub_index;
        } else {
            return false;
        }
    }
    return true;
}

// The xterm modifier parameter (1 + bits: 1 shift, 2 alt, 4 ctrl; higher
// bits, such as meta or the lock keys of CSI u, do not matter here).
uint8_t mods_of(long m) {
    if (m < 2) return 0;
    const long b = m - 1;
    uint8_t mods = 0;
    if (b & 1) mods |= kModShift;
    if (b & 2) mods |= kModAlt;
    if (b & 4) mods |= kModCtrl;
    return mods;
}

// A key given by its character code (CSI u, modifyOtherKeys).
bool code_event(long code, uint8_t mods, TermKeyEvent* ev) {
    switch (code) {
    case 13: *ev = byte_event(0x0D, mods); return true;
    case 9: *ev = byte_event(0x09, mods); return true;
    case 27: *ev = byte_event(0x1B, mods); return true;
    case 8:
    case 127: *ev = byte_event(0x7F, mods); return true;
    default: break;
    }
    if (code >= 0x20 && code <= 0x7E) {
        auto c = static_cast<uint8_t>(code);
        if (mods & kModCtrl) {
            if (c >= 'a' && c <= 'z') c = static_cast<uint8_t>(c - 0x60);
            else if (c >= '@' && c <= '_') c = static_cast<uint8_t>(c - 0x40);
            else if (c == ' ') c = 0;
            if (c < 0x20) {
                *ev = byte_event(c, mods & kModAlt);
                return true;
            }
        }
        if ((mods & kModShift) && c >= 'a' && c <= 'z') c = static_cast<uint8_t>(c - 0x20);
        *ev = byte_event(c, mods);
        return true;
    }
    // Other characters; the private-use area is where terminals put their
    // function keys (keypad, media keys), which have no meaning here.
    if (code >= 0xA0 && code <= 0x10FFFF && !(code >= 0xD800 && code <= 0xDFFF) && !(code >= 0xE000 && code <= 0xF8FF)) {
        ev->key = TermKey::character;
        ev->mods = mods & kModAlt;
        ev->text = utf8_of(static_cast<uint32_t>(code));
        return true;
    }
    return false;
}

// CSI n ~ (and n;m ~).
bool tilde_key(long n, TermKey* key) {
    struct Row {
        long n;
        TermKey key;
    };
    static constexpr Row kRows[] = {
        {1, TermKey::home},      {2, TermKey::insert},     {3, TermKey::del},  {4, TermKey::end},
        {5, TermKey::page_up},   {6, TermKey::page_down},  {7, TermKey::home}, {8, TermKey::end},
        {11, TermKey::f1},       {12, TermKey::f2},        {13, TermKey::f3},  {14, TermKey::f4},
        {15, TermKey::f5},       {17, TermKey::f6},        {18, TermKey::f7},  {19, TermKey::f8},
        {20, TermKey::f9},       {21, TermKey::f10},       {23, TermKey::f11}, {24, TermKey::f12},
    };
    for (const Row& r : kRows) {
        if (r.n == n) {
            *key = r.key;
            return true;
        }
    }
    return false;
}

// The final bytes shared by CSI and SS3: cursor keys, Home/End, F1-F4.
bool letter_key(char f, TermKey* key) {
    switch (f) {
    case 'A': *key = TermKey::up; return true;
    case 'B': *key = TermKey::down; return true;
    case 'C': *key = TermKey::right; return true;
    case 'D': *key = TermKey::left; return true;
    case 'H': *key = TermKey::home; return true;
    case 'F': *key = TermKey::end; return true;
    case 'P': *key = TermKey::f1; return true;
    case 'Q': *key = TermKey::f2; return true;
    case 'R': *key = TermKey::f3; return true;
    case 'S': *key = TermKey::f4; return true;
    default: return false;
    }
}

}  // namespace

bool decode_xterm_sequence(std::string_view seq, TermKeyEvent* ev) {
    if (seq.size() < 3 || seq[0] != kEsc || (seq[1] != '[' && seq[1] != 'O')) return false;
    const char f = seq.back();
    const std::string_view body = seq.substr(2, seq.size() - 3);
    for (char ch : body)
        if (!is_param(static_cast<uint8_t>(ch))) return false;  // intermediate bytes: no key
    Params p;
    if (!parse_params(body, &p)) return false;
    *ev = TermKeyEvent{};
    TermKey key;
    if (seq[1] == 'O') {
        // SS3: the application-mode keys; old terminals put the modifier
        // here as ESC O 2 P.
        const uint8_t mods = mods_of(p.count >= 2 ? p.at(1) : p.at(0));
        if (p.count > 2) return false;
        if (letter_key(f, &key)) {
            ev->key = key;
            ev->mods = mods;
            return true;
        }
        if (f == 'M') {
            *ev = byte_event(0x0D, mods);
            return true;
        }
        // The numeric keypad in application mode.
        static constexpr char kKeypad[] = "*+,-./0123456789";
        if (mods == 0 && f >= 'j' && f <= 'y') {
            *ev = byte_event(static_cast<uint8_t>(kKeypad[f - 'j']), 0);
            return true;
        }
        if (mods == 0 && f == 'X') {
            *ev = byte_event('=', 0);
            return true;
        }
        return false;
    }
    if (letter_key(f, &key)) {
        // CSI A, CSI 1;m A: the first parameter is 1 or left out.
        if (p.count > 2 || (p.at(0) != -1 && p.at(0) != 1)) return false;
        ev->key = key;
        ev->mods = mods_of(p.at(1));
        return true;
    }
    switch (f) {
    case 'Z':  // back tab
        if (p.count > 2 || (p.at(0) != -1 && p.at(0) != 1)) return false;
        ev->key = TermKey::tab;
        ev->mods = static_cast<uint8_t>(kModShift | mods_of(p.at(1)));
        return true;
    case '~':
        if (p.at(0) == 27) {  // modifyOtherKeys: CSI 27 ; m ; code ~
            if (p.count != 3) return false;
            return code_event(p.at(2), mods_of(p.at(1)), ev);
        }
        if (p.count > 2 || !tilde_key(p.at(0), &key)) return false;
        ev->key = key;
        ev->mods = mods_of(p.at(1));
        return true;
    case 'u':  // CSI code ; m u, the release of a key (event type 3) is no key
        if (p.at(0) < 0 || p.count > 3) return false;
        if (p.count >= 2 && p.sub[1] == 3) return false;
        return code_event(p.at(0), mods_of(p.at(1)), ev);
    default: return false;
    }
}

void KeyDecoder::add_sequence(std::string_view seq, TermKey key, uint8_t mods) {
    if (seq.size() < 2 || seq[0] != kEsc) return;  // single bytes are read as bytes
    for (Announced& a : sequences_) {
        if (a.seq == seq) return;  // the first one announced stays
    }
    sequences_.push_back(Announced{std::string(seq), key, mods});
}

void KeyDecoder::feed(std::string_view bytes, std::vector<TermKeyEvent>* out) {
    held_.append(bytes);
    drain(false, out);
}

void KeyDecoder::expire(std::vector<TermKeyEvent>* out) {
    drain(true, out);
    skipping_ = false;  // the wait has ended whatever was being skipped
}

void KeyDecoder::reset() {
    held_.clear();
    skipping_ = false;
}

int KeyDecoder::wait_ms() const {
    if (held_.empty()) return skipping_ ? kSequenceWaitMs : 0;
    // ESC, ESC ESC, ESC [, ESC O, ESC ESC [: these may be keys of their own.
    const size_t intro = held_.size() >= 2 && held_[1] == kEsc ? 3 : 2;
    if (held_[0] == kEsc && held_.size() <= intro) return esc_delay_ms_;
    return std::max(esc_delay_ms_, kSequenceWaitMs);
}

void KeyDecoder::drain(bool final, std::vector<TermKeyEvent>* out) {
    size_t i = 0;
    while (i < held_.size()) {
        size_t used = 0;
        if (!decode_at(i, final, out, &used)) break;
        i += used > 0 ? used : 1;
    }
    held_.erase(0, i);
}

bool KeyDecoder::decode_at(size_t i, bool final, std::vector<TermKeyEvent>* out, size_t* used) {
    const auto c = static_cast<uint8_t>(held_[i]);
    if (skipping_) {
        if (is_param(c) || is_intermediate(c)) {
            *used = 1;
            return true;
        }
        skipping_ = false;
        if (is_final(c)) {
            *used = 1;
            return true;
        }
        // Any other byte ends the garbage and is read on its own.
    }
    if (c == 0x1B) return decode_escape(i, final, out, used);
    return decode_text(i, final, out, used);
}

bool KeyDecoder::decode_escape(size_t i, bool final, std::vector<TermKeyEvent>* out, size_t* used) {
    const size_t n = held_.size();
    const size_t avail = n - i;
    // The longest announced sequence found here, and whether what is held
    // could still grow into a longer one.
    const Announced* t = nullptr;
    bool could_grow = false;
    for (const Announced& a : sequences_) {
        if (a.seq.size() <= avail) {
            if (held_.compare(i, a.seq.size(), a.seq) == 0 && (!t || a.seq.size() > t->seq.size())) t = &a;
        } else if (a.seq.compare(0, avail, held_, i, avail) == 0) {
            could_grow = true;
        }
    }
    if (could_grow && !final) return false;
    auto take_announced = [&] {
        emit(out, t->key, t->mods);
        *used = t->seq.size();
        return true;
    };

    if (avail < 2) {
        if (!final) return false;
        emit(out, TermKey::esc, 0);
        *used = 1;
        return true;
    }
    const auto c1 = static_cast<uint8_t>(held_[i + 1]);
    if (c1 == '[' || c1 == 'O') {
        size_t j = i + 2;
        while (j < n && is_param(static_cast<uint8_t>(held_[j]))) ++j;
        while (j < n && is_intermediate(static_cast<uint8_t>(held_[j]))) ++j;
        if (j - i > kMaxSequence) {
            // Garbage: dropped, and what follows of it up to its final byte.
            skipping_ = true;
            *used = j - i;
            return true;
        }
        if (j >= n) {
            if (!final) return false;
            if (t) return take_announced();
            if (j == i + 2) {  // ESC [ or ESC O and nothing more: Alt with [ or O
                out->push_back(byte_event(c1, kModAlt));
                *used = 2;
                return true;
            }
            *used = j - i;  // cut short: dropped
            return true;
        }
        const auto f = static_cast<uint8_t>(held_[j]);
        if (t && t->seq.size() >= (is_final(f) ? j + 1 - i : j - i)) return take_announced();
        if (!is_final(f)) {
            // A byte that belongs to no sequence: what came before it is
            // dropped; the byte is read on its own.
            *used = j - i;
            return true;
        }
        const size_t g = j + 1 - i;
        TermKeyEvent ev;
        if (decode_xterm_sequence(std::string_view(held_).substr(i, g), &ev)) out->push_back(std::move(ev));
        *used = g;
        return true;
    }
    if (t) return take_announced();
    if (c1 == 0x1B) {
        // ESC ESC [ ...: the key of the sequence with Alt, as some terminals
        // send it. Otherwise the first ESC is the Esc key on its own.
        if (avail < 3) {
            if (!final) return false;
        } else if (held_[i + 2] == '[' || held_[i + 2] == 'O') {
            std::vector<TermKeyEvent> inner;
            size_t u = 0;
            if (!decode_escape(i + 1, final, &inner, &u)) return false;
            for (TermKeyEvent& ev : inner) {
                ev.mods |= kModAlt;
                out->push_back(std::move(ev));
            }
            *used = 1 + u;
            return true;
        }
        emit(out, TermKey::esc, 0);
        *used = 1;
        return true;
    }
    if (c1 < 0x20) {
        // A control key right after ESC is a key of its own.
        emit(out, TermKey::esc, 0);
        *used = 1;
        return true;
    }
    if (c1 < 0x80) {
        out->push_back(byte_event(c1, kModAlt));
        *used = 2;
        return true;
    }
    // Alt with a character beyond ASCII.
    const size_t len = utf8_length(c1);
    size_t k = 1;
    while (len && k < len && i + 1 + k < n && utf8_follows(c1, k, static_cast<uint8_t>(held_[i + 1 + k]))) ++k;
    if (len && k < len && i + 1 + k >= n && !final) return false;
    if (!len || k < len) {
        emit(out, TermKey::esc, 0);  // not a character: the bytes are dropped after the Esc
        *used = 1;
        return true;
    }
    emit_text(out, held_.substr(i + 1, len), kModAlt);
    *used = 1 + len;
    return true;
}

bool KeyDecoder::decode_text(size_t i, bool final, std::vector<TermKeyEvent>* out, size_t* used) {
    const auto c = static_cast<uint8_t>(held_[i]);
    if (c < 0x80) {
        out->push_back(byte_event(c, 0));
        *used = 1;
        return true;
    }
    const size_t n = held_.size();
    const size_t len = utf8_length(c);
    size_t k = 1;
    while (len && k < len && i + k < n && utf8_follows(c, k, static_cast<uint8_t>(held_[i + k]))) ++k;
    if (len && k < len && i + k >= n && !final) return false;
    if (!len || k < len) {
        *used = k;  // not UTF-8: dropped
        return true;
    }
    emit_text(out, held_.substr(i, len), 0);
    *used = len;
    return true;
}

}  // namespace rova
