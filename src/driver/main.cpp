// The program entry: everything happens in driver_main.
#include "driver/driver_main.h"

int main(int argc, char** argv) { return rova::driver_main(argc, argv); }
