// Creating titles: the one way the reader (and its recognizers) appends a
// TitleRecord to the title store.
//
// The new record starts at reader.cur_start, on line reader.cur_line + 1, in
// file log_access.cur_file, and carries reader.cur_id ("ID" when no ID is
// known). It closes the stretch of the record before it (its end_pos) and
// joins an area: its own when it is a header, else the nearest header before
// it or the record numbered group_ref + 1.
#pragma once

#include <cstdint>

namespace rova {

struct TitleRecord;

// Appends one record. 0, also when nothing was appended (a separator with
// separators switched off, a deleted stretch at the start of an empty list),
// or -1 when no memory was left (after "メモリ獲得に失敗" with the error wait).
int title_append(unsigned kind, int32_t group_ref, const char* text);

// The record is its own group (group reference = title_count).
int title_append_header(unsigned kind, const char* text);

// The record joins the current area (reader.group_ref).
int title_append_item(unsigned kind, const char* text);

// Nothing when last_title already has this kind; else title_append_header.
int title_append_once(unsigned kind, const char* text);

}  // namespace rova
