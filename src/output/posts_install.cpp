/*
 * Points two hooks of list_actions at the output handlers, replacing whatever they held before.
 */
#include "output/posts_install.h"

#include "output/posts.h"
#include "output/user_commands.h"
#include "screen/list_actions.h"

namespace rova {

void posts_install() {
    list_actions.post = post_command;
    list_actions.user_command = user_command_action;
}

}  // namespace rova
