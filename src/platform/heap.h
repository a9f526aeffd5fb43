// Far-heap blocks with an optional budget.
//
// Every block and text that the design keeps on the far heap comes from
// here, so that each "out of memory" path can be reached in tests: the budget
// is ROVA_HEAP_LIMIT bytes (read once, at the first allocation; none when the
// variable is unset) or whatever heap_set_limit() sets. far_alloc returns
// nullptr when the budget or the machine is exhausted.
#pragma once

#include <cstddef>

namespace rova {

void* far_alloc(std::size_t size);            // uninitialised
void* far_calloc(std::size_t size);           // zero-filled
void* far_realloc(void* block, std::size_t size);
void far_free(void* block);                   // nullptr is fine
char* far_strdup(const char* text);           // nullptr when out of memory

// Budget control. A limit of 0 means "no limit".
void heap_set_limit(std::size_t bytes);
std::size_t heap_limit();
std::size_t heap_in_use();
std::size_t heap_peak();

}  // namespace rova
