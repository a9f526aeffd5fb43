/*
 * Holds the run's shared DriverState and restores its default values.
 */
#include "driver/driver_state.h"

namespace rova {

DriverState driver_state;

void driver_state_reset() { driver_state = DriverState{}; }

}  // namespace rova
