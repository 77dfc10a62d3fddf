// The speed and time left both front ends show, from samples of a byte count.
#include "manager/transfer_rate.h"

#include <gtest/gtest.h>

namespace zephyra {
namespace {

using std::chrono::milliseconds;

TEST(RateMeter, RateOverTheLastSecondsAndTimeLeft) {
  struct Row {
    const char* why;
    std::vector<std::pair<int, int64_t>> samples;  // milliseconds from start, bytes received
    int64_t total;
    std::optional<double> rate;
    std::optional<int64_t> left;
  };
  const Row rows[] = {
      {"one sample", {{0, 100}}, 1000, std::nullopt, std::nullopt},
      {"too close together", {{0, 0}, {100, 5000}}, 10000, std::nullopt, std::nullopt},
      {"steady", {{0, 0}, {1000, 1000}, {2000, 2000}}, 10000, 1000.0, 8},
      {"left rounds up", {{0, 0}, {1000, 3000}}, 10000, 3000.0, 3},
      {"no total", {{0, 0}, {1000, 500}}, 0, 500.0, std::nullopt},
      {"stalled", {{0, 700}, {2000, 700}}, 1000, 0.0, std::nullopt},
      {"already past the total", {{0, 0}, {1000, 2000}}, 1500, 2000.0, 0},
      // Only the last five seconds count: an early burst no longer lifts the rate.
      {"old burst forgotten", {{0, 0}, {1000, 100000}, {7000, 100600}, {12000, 101100}}, 0, 100.0,
       std::nullopt},
      // A smaller count is a restart from byte 0: the history before it is dropped.
      {"restart", {{0, 0}, {1000, 9000}, {2000, 0}, {3000, 400}}, 1000, 400.0, 2},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    RateMeter meter;
    const auto start = RateMeter::Clock::now();
    for (const auto& [at, received] : row.samples) meter.sample(received, start + milliseconds(at));
    const auto rate = meter.bytes_per_second();
    ASSERT_EQ(rate.has_value(), row.rate.has_value());
    if (rate) {
      EXPECT_NEAR(*rate, *row.rate, 0.001);
    }
    EXPECT_EQ(meter.seconds_left(row.total), row.left);
  }
}

TEST(TransferTexts, UnitsOf1024WithTheGivenSeparator) {
  EXPECT_EQ(speed_text(0), "0 B/s");
  EXPECT_EQ(speed_text(999), "999 B/s");
  EXPECT_EQ(speed_text(1000), "1.0 KB/s");
  EXPECT_EQ(speed_text(19.2 * 1024 * 1024), "19.2 MB/s");
  EXPECT_EQ(speed_text(19.2 * 1024 * 1024, ","), "19,2 MB/s");
  EXPECT_EQ(speed_text(250.0 * 1024), "250.0 KB/s");
  EXPECT_EQ(size_text(230.4 * 1024 * 1024), "230.4 MB");
  EXPECT_EQ(size_text(int64_t{3} << 40), "3.0 TB");
  EXPECT_EQ(size_text(-5), "0 B");
  EXPECT_EQ(duration_text(7), "0:07");
  EXPECT_EQ(duration_text(725), "12:05");
  EXPECT_EQ(duration_text(3723), "1:02:03");
  EXPECT_EQ(duration_text(-1), "0:00");
}

}  // namespace
}  // namespace zephyra
