// The read state of the loaded log as the unread memory keeps it: how many
// items at its start are read.
//
// An item is a TitleRecord of kind below 127; area headers, separators,
// hidden stretches and the end-of-data record do not count.
#pragma once

namespace rova {

// unread_memory.unread_position for the loaded log: the number of leading
// items that are read, negated when every item of the log is read. A narrowed
// view is released first, so the titles are counted in log order.
//
// "Every item" means up to the end-of-data record: while the log is still
// being read, the titles not loaded yet are not read, so the count stays
// positive.
void count_read_prefix();

// Mode 2 of the unread memory: every item before the last read item becomes
// read, so that the saved count covers everything up to it. Sets the change
// mark of the open log when something changed.
void apply_read_up_to_last();

// Releases a comment tree, search or ID view, so that the list is in the
// order of the log again (the counts, the cache and the rewrite walk it).
void back_to_log_order();

}  // namespace rova
