// The whole run: long options, start-up, the file loop and the end.
#pragma once

namespace rova {

int driver_main(int argc, char** argv);

}  // namespace rova
