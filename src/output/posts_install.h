// Puts the post command (発言, 発言2) and the user commands (ﾕｰｻﾞ, user
// commands 1 to F) into the hooks through which the title list and the
// content view call them.
#pragma once

namespace rova {

void posts_install();

}  // namespace rova
