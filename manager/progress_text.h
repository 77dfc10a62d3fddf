// The texts, numbers and colours of the download list and its progress display, and how a row
// rebuild carries the selection over. Pure functions, so they are tested without windows.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "talvik_proc/tinetfile.h"

namespace zephyra {

// Bytes as mebibytes rounded to 0.01 (ties to even), shortest form: 1572864 -> "1.5", 0 -> "0".
// `decimal_point` is the user's decimal separator; the windows take it from their locale.
std::string megabyte_text(int64_t bytes, std::string_view decimal_point = ".");

// received / total * 100 rounded to the nearest integer (ties to even); 0 when total <= 0.
// Above 100 when more bytes arrived than announced.
int percent_of(int64_t received, int64_t total);

// True when every byte announced is in: the progress label then says "download complete".
bool is_whole(int64_t received, int64_t total);

// The progress label: "download complete", or "<mb> / <mb>Mb.".
std::string progress_caption(int64_t received, int64_t total, std::string_view decimal_point = ".");

struct Rgb {
  int red;
  int green;
  int blue;
  bool operator==(const Rgb&) const = default;
};

// The colour of a row's status mark.
Rgb status_mark_colour(Status status);

struct RowSelection {
  std::vector<bool> selected;  // one entry per new row
  int focus = -1;              // -1: no focused row
  bool operator==(const RowSelection&) const = default;
};

// Selection and focus after the rows are replaced: selection is kept by row index, rows at or
// beyond the old row count start unselected, and the focus stays on its index while it exists.
RowSelection carry_selection(const std::vector<bool>& old_selected, int old_focus, int new_count);

}  // namespace zephyra
