// The list's texts, percentages and colours, as tables.
#include <gtest/gtest.h>

#include "Unit1/progress_text.h"

namespace zephyra {
namespace {

// As an int64_t it keeps the row arithmetic in 64 bits. Division still truncates: MiB / 10 is
// 104857 bytes, a little under a tenth.
constexpr int64_t MiB = 1024 * 1024;

TEST(MegabyteText, RoundsToHundredthsTiesToEvenInShortestForm) {
  struct Row {
    int64_t bytes;
    const char* text;
  };
  const Row rows[] = {
      {0, "0"},
      {MiB + MiB / 2, "1.5"},
      {MiB, "1"},
      {10 * MiB, "10"},
      {MiB / 4, "0.25"},
      {MiB / 10, "0.1"},               // 0.09999.. rounds up to 0.10
      // Under 0.005 MiB: three places, never "0" for a file that isn't empty, never wider than the column.
      {1, "<0.001"},                   // 0.00000095
      {500, "<0.001"},                 // 0.000477
      {525, "0.001"},                  // 0.000501
      {1000, "0.001"},                 // 0.000954
      {4000, "0.004"},                 // 0.0038
      {5242, "0.005"},                 // 0.004999 MiB
      {-4000, "-0.004"},
      {5243, "0.01"},                  // 0.005000.. MiB
      {MiB / 8, "0.12"},               // 0.125: tie, 2 is even
      {3 * MiB / 8, "0.38"},           // 0.375: tie, 8 is even
      {5 * MiB / 8, "0.62"},           // 0.625
      {MiB + MiB / 8, "1.12"},         // 1.125
      {MiB - 1, "1"},                  // 0.999999 rounds up to a whole number
      {123 * MiB + 45 * MiB / 100 + 1, "123.45"},
      {int64_t{5} * 1024 * MiB, "5120"},  // beyond 32 bits
      {INT64_MAX, "8796093022208"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.bytes);
    EXPECT_EQ(megabyte_text(row.bytes), row.text);
  }
}

TEST(PercentOf, RoundsTiesToEvenAndIsZeroWithoutTotal) {
  struct Row {
    int64_t received;
    int64_t total;
    int percent;
  };
  // A total of zero or less gives 0 instead of a division, and a result above 100 is not clamped.
  // In the last row, received * 100 would overflow a 64-bit integer.
  const Row rows[] = {
      {0, 100, 0},        {50, 100, 50},   {100, 100, 100},
      {1, 200, 0},        // 0.5: tie to 0
      {3, 200, 2},        // 1.5: tie to 2
      {5, 200, 2},        // 2.5: tie to 2
      {7, 200, 4},        // 3.5: tie to 4
      {2, 3, 67},         {1, 3, 33},      {150, 100, 150},  // more than announced
      {10, 0, 0},         {10, -1, 0},     {0, 0, 0},
      {int64_t{3} << 40, int64_t{4} << 40, 75},  // sizes past 32 bits
      {INT64_MAX, INT64_MAX, 100},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::to_string(row.received) + " of " + std::to_string(row.total));
    EXPECT_EQ(percent_of(row.received, row.total), row.percent);
  }
}

// Complete means a total above zero and received at or past it. 0 of 0 therefore stays a plain
// caption, although the two are equal.
TEST(ProgressCaption, CompleteOnlyWithATotal) {
  struct Row {
    int64_t received;
    int64_t total;
    const char* caption;
  };
  const Row rows[] = {
      {MiB, MiB, "download complete"},
      {2 * MiB, MiB, "download complete"},
      {MiB / 2, MiB, "0.5 / 1Mb."},
      {MiB + MiB / 2, 0, "1.5 / 0Mb."},  // no total: received over 0
      {0, 0, "0 / 0Mb."},
      {0, 3 * MiB, "0 / 3Mb."},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::to_string(row.received) + " of " + std::to_string(row.total));
    EXPECT_EQ(progress_caption(row.received, row.total), row.caption);
  }
}

TEST(ProgressCaption, UsesTheDecimalSeparatorItIsGiven) {
  struct Row {
    const char* point;
    int64_t received;
    int64_t total;
    const char* caption;
  };
  const Row rows[] = {
      {",", MiB / 2, 3 * MiB / 2, "0,5 / 1,5Mb."},
      {",", 2 * MiB, 5 * MiB, "2 / 5Mb."},       // whole numbers have no separator
      {"\xd9\xab", MiB / 4, MiB, "0\xd9\xab" "25 / 1Mb."},  // Arabic, two bytes in UTF-8
      {".", MiB / 4, MiB, "0.25 / 1Mb."},
      {",", 1000, 4000, "0,001 / 0,004Mb."},  // a file of a few bytes in the same unit
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.caption);
    EXPECT_EQ(progress_caption(row.received, row.total, row.point), row.caption);
  }
}

TEST(StatusMarkColour, ByStatus) {
  struct Row {
    Status status;
    Rgb colour;
  };
  // Red is also the result for a value outside the named statuses, here 42.
  const Row rows[] = {
      {Status::queued, {255, 255, 255}},     {Status::receiving, {0, 0, 255}},
      {Status::idle, {128, 128, 128}},       {Status::complete_new, {0, 128, 0}},
      {Status::complete, {0, 128, 0}},       {Status::incomplete, {255, 0, 0}},
      {Status::no_source, {255, 0, 0}},      {Status::open_failed, {255, 0, 0}},
      {Status::pause_request, {255, 0, 0}},  {Status::delete_request, {255, 0, 0}},
      {static_cast<Status>(42), {255, 0, 0}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(static_cast<int>(row.status));
    EXPECT_EQ(status_mark_colour(row.status), row.colour);
  }
}

}  // namespace
}  // namespace zephyra
