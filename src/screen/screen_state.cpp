/*
 * Holds the one shared screen state and restores its start values.
 */
#include "screen/screen_state.h"

namespace rova {

ScreenState screen_state;

void screen_state_reset() { screen_state = ScreenState{}; }

}  // namespace rova
