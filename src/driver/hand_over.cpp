/*
 * Points the title-list hook at title_list_run and forwards the layer connection.
 */
#include "driver/hand_over.h"

#include "driver/driver_run.h"
#include "screen/title_list.h"

namespace rova {

HandOver hand_over = {title_list_run};

void hand_over_install() { driver_connect_layers(); }

}  // namespace rova
