/*
 * Holds the one shared reader record and its reset.
 */
#include "reader/reader_state.h"

namespace rova {

ReaderState reader;

void reader_reset() {
    // Zeroes every field except room_mark, which returns to 'X'.
    reader = ReaderState{};
}

}  // namespace rova
