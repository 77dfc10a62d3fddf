#include "Unit1/progress_text.h"

#include <climits>

namespace zephyra {

namespace {

// Wide enough for bytes * 100 of any 64-bit count.
__extension__ typedef __int128 int128;
__extension__ typedef unsigned __int128 uint128;

// num / den rounded to the nearest integer, ties to even; den > 0.
int128 divide_round_even(int128 num, int128 den) {
  int128 q = num / den;
  int128 r = num % den;
  if (r < 0) {  // floor division, so the remainder is in [0, den)
    q -= 1;
    r += den;
  }
  if (2 * r > den || (2 * r == den && q % 2 != 0)) q += 1;
  return q;
}

// Under 0.005 MiB: three places ("0.004"), and under half a thousandth "<0.001", so a file of
// a few bytes never reads as none and its size still fits the column.
std::string few_bytes_text(int64_t bytes, std::string_view decimal_point) {
  const int128 size = bytes < 0 ? -static_cast<int128>(bytes) : static_cast<int128>(bytes);
  const int128 digit = divide_round_even(size * 1000, 1024 * 1024);
  std::string text = digit == 0 ? (bytes < 0 ? ">-0" : "<0") : (bytes < 0 ? "-0" : "0");
  text += decimal_point;
  text += "00";
  return text + static_cast<char>('0' + static_cast<int>(digit == 0 ? 1 : digit));
}

}  // namespace

std::string megabyte_text(int64_t bytes, std::string_view decimal_point) {
  // Integer hundredths of a mebibyte: exact, so ties are true ties.
  const int128 hundredths = divide_round_even(static_cast<int128>(bytes) * 100, 1024 * 1024);
  const bool negative = hundredths < 0;
  const uint128 magnitude =
      static_cast<uint128>(negative ? -hundredths : hundredths);
  const auto whole = static_cast<uint64_t>(magnitude / 100);
  const auto fraction = static_cast<unsigned>(magnitude % 100);

  // A few bytes never read as none.
  if (magnitude == 0 && bytes != 0) return few_bytes_text(bytes, decimal_point);
  std::string text = negative ? "-" : "";
  text += std::to_string(whole);
  if (fraction != 0) {
    text += decimal_point;
    text += static_cast<char>('0' + fraction / 10);
    if (fraction % 10 != 0) text += static_cast<char>('0' + fraction % 10);
  }
  return text;
}

int percent_of(int64_t received, int64_t total) {
  if (total <= 0) return 0;
  const int128 p = divide_round_even(static_cast<int128>(received) * 100, total);
  if (p > INT_MAX) return INT_MAX;
  if (p < INT_MIN) return INT_MIN;
  return static_cast<int>(p);
}

int row_percent(int64_t received, int64_t total, int64_t parts_done, int64_t parts_total) {
  if (total <= 0 && parts_total > 0) return percent_of(parts_done, parts_total);
  return percent_of(received, total);
}

bool is_whole(int64_t received, int64_t total) { return total > 0 && received >= total; }

std::string progress_caption(int64_t received, int64_t total, std::string_view decimal_point) {
  if (is_whole(received, total)) return "download complete";
  return megabyte_text(received, decimal_point) + " / " + megabyte_text(total, decimal_point) +
         "Mb.";
}

Rgb status_mark_colour(Status status) {
  switch (status) {
    case Status::queued: return {255, 255, 255};
    case Status::receiving: return {0, 0, 255};
    case Status::idle: return {128, 128, 128};
    case Status::complete_new:
    case Status::complete: return {0, 128, 0};
    default: return {255, 0, 0};
  }
}

}  // namespace zephyra
