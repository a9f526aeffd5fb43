// The list of folding classes, for the table builder and its tests.
#pragma once

#include <cstdint>
#include <string>

namespace rova {

struct FoldClass {
    const char* chars;       // UTF-8: the representative, then the members
    uint16_t fmr_forms[6];   // Shift-JIS codes of FM-R members; 0 ends the list
};

int fold_class_count();
const FoldClass& fold_class(int i);

// The class as the Shift-JIS text that add_fold_class takes.
std::string fold_class_sjis(int i);

}  // namespace rova
