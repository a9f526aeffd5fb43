// Puts the output commands into the hooks through which the title list and
// the content view call them (copy, cut-out, print, title output), and has
// the temporary print files removed when the program ends.
#pragma once

namespace rova {

void output_install();

}  // namespace rova
