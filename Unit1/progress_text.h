// The texts, numbers and colours of the download list and its progress display. Pure
// functions, so they are tested without windows.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "talvik_proc/tinetfile.h"

namespace zephyra {

// Bytes as mebibytes rounded to 0.01 (ties to even), shortest form: 1572864 -> "1.5", 0 -> "0";
// fewer bytes than that show three places (4000 -> "0.004"), and under half a thousandth (524 bytes) "<0.001".
// `decimal_point` is the user's decimal separator; the windows take it from their locale.
std::string megabyte_text(int64_t bytes, std::string_view decimal_point = ".");

// received / total * 100 rounded to the nearest integer (ties to even); 0 when total <= 0.
// Above 100 when more bytes arrived than announced.
int percent_of(int64_t received, int64_t total);

// A row's percentage: of its bytes while their total is known, else of its parts whole on disk
// (a stream of parts whose size shows only once joined); 0 when neither is known.
int row_percent(int64_t received, int64_t total, int64_t parts_done, int64_t parts_total);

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

}  // namespace zephyra
