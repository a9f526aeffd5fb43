// Pattern compiler: a zero-terminated Shift-JIS pattern to a program
// (match/program.h).
//
// Every byte string is a pattern: malformed parts are read as the pattern
// language defines (ignored quantifiers, empty classes, unclosed groups, an
// unmatched ')' ending the pattern). The compiler keeps its own stack of open
// groups, so deep nesting costs memory in proportion to the pattern, never
// the machine stack.
#pragma once

#include "match/program.h"

namespace rova {

enum class CompileStatus {
    ok,
    too_long,   // the program would exceed kProgramMaxWords
    no_memory,  // the far heap is exhausted
};

// Compiles pattern into *out (whose old memory is given back first). With
// folded, the start set is computed through the folding table, which must be
// built. On failure *out is empty.
CompileStatus pattern_compile(const char* pattern, bool folded, Program* out);

}  // namespace rova
