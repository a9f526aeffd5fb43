// Program memory and the listing used by the compiler tests.
#include "match/program.h"

#include <cstdio>

#include "platform/heap.h"

namespace rova {

// Frees a compiled pattern and lists one as text. program_dump goes through the words from front
// to back, and the kind of each word decides how many words the step takes. It follows no jump:
// what stands inside quantifiers and alternatives is listed in storage order, and only a class has
// a loop of its own.
void program_free(Program* prog) {
    far_free(prog->words);
    far_free(prog->state_base);
    far_free(prog->start_pairs);
    *prog = Program{};
}

namespace {

void put_code(std::string& out, uint16_t w) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "%04X\n", w);
    out += buf;
}

void put_offset(std::string& out, uint16_t w) {
    char buf[16];
    // The cast brings back the sign of the stored word: FFFC is listed as -4, 0008 as +8.
    std::snprintf(buf, sizeof buf, "%+d\n", static_cast<int16_t>(w));
    out += buf;
}

const char* operator_name(uint16_t w) {
    switch (w) {
    case kWordAny: return "any";
    case kWordEol: return "eol";
    case kWordStar: return "star";
    case kWordPlus: return "plus";
    case kWordOpt: return "opt";
    case kWordAlt: return "alt";
    case kWordJump: return "jump";
    default: return nullptr;
    }
}

}  // namespace

std::string program_dump(const Program& prog) {
    std::string out;
    const uint16_t* w = prog.words;
    int i = 0;
    if (!w) return out;
    if (prog.anchored) {
        out += "anchor\n";
        i = 1;
    }
    while (i < prog.length) {
        uint16_t word = w[i];
        if (is_literal_word(word)) {
            put_code(out, word);
            ++i;
        } else if (word == kWordEnd) {
            out += "end\n";
            ++i;
        } else if (word == kWordEscape) {
            out += "esc\n";
            // The escaped code is printed without a look at its value: 2A00 would otherwise be
            // listed as star and take the next word for an offset.
            put_code(out, w[i + 1]);
            i += 2;
        } else if (word == kWordClass) {
            out += "class\n";
            put_offset(out, w[i + 1]);
            // With the words 5B00, 6, 0061, 0 at index 0, end is 1 + 6 / 2 = 4. The closing 0 lies
            // before end, so it gets an end line of its own.
            int end = offset_target(w, i + 1);
            int j = i + 2;
            if (j < end && w[j] == kWordNegate) {
                out += "neg\n";
                ++j;
            }
            while (j < end) {
                if (w[j] == kWordRange) {
                    out += "range\n";
                    put_code(out, w[j + 1]);
                    put_code(out, w[j + 2]);
                    j += 3;
                } else if (w[j] == kWordEscape) {
                    out += "esc\n";
                    put_code(out, w[j + 1]);
                    j += 2;
                } else if (w[j] == kWordEnd) {
                    out += "end\n";
                    ++j;
                } else {
                    put_code(out, w[j]);
                    ++j;
                }
            }
            i = end;
        } else if (const char* name = operator_name(word)) {
            out += name;
            out += '\n';
            if (word == kWordAny || word == kWordEol) {
                ++i;
            } else {
                put_offset(out, w[i + 1]);
                i += 2;
            }
        } else {
            put_code(out, word);  // not produced by the compiler
            ++i;
        }
    }
    return out;
}

}  // namespace rova
