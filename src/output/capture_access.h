// The script work area as the script extraction reaches it: a few
// accessors (defined with the template values), so that the extraction
// does not depend on the layout of the work area.
#pragma once

#include <cstdint>

namespace rova {

// Capture variable n (0 to 20) and its width, or nullptr without a script.
char* capture_slot(int n, int16_t** width);
// capture_map back to n for n, and one entry set.
void capture_map_reset();
void capture_map_set(int n, int var);
// Script record i: false past the end of the table or without a script.
bool script_record_at(int i, uint16_t* kind, const char** cond, const char** pattern);

}  // namespace rova
