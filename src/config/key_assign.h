// The key assignment block "キ" of ROVA.CFG and the key-to-command lookup.
//
// The block has 68 positions; the counted line at position i binds command
// code key_position_command(i) to every key named in its value and may give
// the position a primary and an alternate function-key label. The reader of
// the configuration file calls key_block_begin() at the keyword and
// key_block_line() for each counted line; the screens call lookup_command()
// for every key they read.
#pragma once

#include <cstdint>

namespace rova {

constexpr int kKeyPositions = 68;

// The command code of assignment position 0..67 (0 outside that range).
uint8_t key_position_command(int position);

// Unbinds every key: a file with a "キ" block replaces the whole built-in map.
void key_block_begin();

// One counted line of the block: `value` is the text after its first '='.
// Items are separated by ','; an item is 'c (the character c), ^c (control
// key, c from '@' to '_') or one or two hexadecimal digits. The last item may
// end in ":primary/alternate" labels. An empty item binds nothing.
void key_block_line(int position, const char* value);

// key_command_map[key_code], 0 when the key has no command.
uint8_t lookup_command(uint8_t key_code);

}  // namespace rova
