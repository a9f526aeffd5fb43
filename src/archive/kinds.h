// The kinds of titles as an export names them: one table of the kind codes
// with a stable English name each, and which of them are messages (written
// to mbox and Maildir as one mail each) and which are threaded.
#pragma once

#include <cstdint>

namespace rova {

// "forum_message", "mail_header", ...; "kind_<code>" for a code that is not
// in the table (pattern-defined formats may use any code).
const char* kind_name(uint16_t kind);

// Forum and home-party messages, mails, own posts, board, news, notice,
// news-flash and information-service entries.
bool kind_is_message(uint16_t kind);

// Messages that carry a message number and the number they comment on.
bool kind_is_threaded(uint16_t kind);

// The names of the flag bits set in flags, in bit order, for each bit that
// has one ("long_header", "read", ...). Calls add(name) for each.
template <typename F>
void for_each_flag_name(uint16_t flags, F add);

namespace detail {
extern const char* const kFlagNames[16];
}

template <typename F>
void for_each_flag_name(uint16_t flags, F add) {
    for (int b = 0; b < 16; ++b)
        if ((flags & (1u << b)) && detail::kFlagNames[b]) add(detail::kFlagNames[b]);
}

}  // namespace rova
