// The generated stream bytes: every way of asking for a byte gives the same answer, and the
// stream does not repeat at the strides a misplaced segment would land on.
#include <gtest/gtest.h>

#include <ostream>
#include <set>
#include <stdexcept>
#include <string>

#include "demo_site/demo_site.h"

namespace zephyra::demo {
namespace {

constexpr int64_t kTableBytes = 32771 * 8;  // the generator's table length: a naive generator's period
constexpr int64_t kGiB = int64_t{1} << 30;

struct Window {
  const char* name;
  uint32_t seed;
  int64_t offset;
  int64_t length;
};

void PrintTo(const Window& w, std::ostream* os) { *os << w.name; }

class StreamWindow : public ::testing::TestWithParam<Window> {};

// A window read at once equals the same bytes read one by one, read in two uneven halves,
// and read again later.
TEST_P(StreamWindow, AgreesWithEveryOtherWayOfReadingIt) {
  const Window w = GetParam();
  const std::string whole = stream_bytes(w.seed, w.offset, w.length);
  ASSERT_EQ(static_cast<int64_t>(whole.size()), w.length);

  for (int64_t i = 0; i < w.length; ++i)
    ASSERT_EQ(static_cast<unsigned char>(whole[static_cast<size_t>(i)]), stream_byte(w.seed, w.offset + i))
        << "byte " << w.offset + i;

  const int64_t cut = w.length / 3 + 1;
  EXPECT_EQ(stream_bytes(w.seed, w.offset, cut) + stream_bytes(w.seed, w.offset + cut, w.length - cut), whole);

  std::string filled(static_cast<size_t>(w.length), '\0');
  fill_stream_bytes(w.seed, w.offset, filled.data(), filled.size());
  EXPECT_EQ(filled, whole);
  EXPECT_EQ(stream_bytes(w.seed, w.offset, w.length), whole);
}

INSTANTIATE_TEST_SUITE_P(
    Windows, StreamWindow,
    ::testing::Values(Window{"start", 1, 0, 100}, Window{"odd_offset_short", 7, 3, 5},
                      Window{"single_byte", 2, 12345, 1},
                      Window{"longer_than_table", 1, 5, kTableBytes + 1000},
                      Window{"second_pass_over_table", 99, 2 * kTableBytes - 5, 64},
                      Window{"unaligned_long", 3, 1001, 70001},
                      Window{"beyond_4_gib", 5, 4 * kGiB + 77, 4099},
                      Window{"near_int32_limit", 0xffffffffu, (int64_t{1} << 31) - 13, 40}),
    [](const auto& info) { return std::string(info.param.name); });

struct Stride {
  const char* name;
  int64_t stride;
};

void PrintTo(const Stride& s, std::ostream* os) { *os << s.name; }

class StreamStride : public ::testing::TestWithParam<Stride> {};

// A download manager that writes a segment at the wrong offset must see different bytes.
TEST_P(StreamStride, DoesNotRepeat) {
  const int64_t stride = GetParam().stride;
  for (int64_t base : {int64_t{0}, int64_t{4099}, 3 * kGiB}) {
    EXPECT_NE(stream_bytes(1, base, 512), stream_bytes(1, base + stride, 512)) << "at " << base;
  }
}

INSTANTIATE_TEST_SUITE_P(Strides, StreamStride,
                         ::testing::Values(Stride{"byte", 1}, Stride{"word", 8}, Stride{"b256", 256},
                                           Stride{"k4", 4096}, Stride{"k64", 65536},
                                           Stride{"table", kTableBytes}, Stride{"k256", 256 * 1024},
                                           Stride{"m1", 1 << 20}, Stride{"g1", kGiB}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(StreamBytes, SeedsGiveDifferentStreams) {
  std::set<std::string> seen;
  for (uint32_t seed : {0u, 1u, 2u, 3u, 256u, 65536u, 0xffffffffu}) seen.insert(stream_bytes(seed, 0, 256));
  EXPECT_EQ(seen.size(), 7u);
}

TEST(StreamBytes, UsesEveryByteValue) {
  const std::string bytes = stream_bytes(4, 0, 64 * 1024);
  std::set<unsigned char> values(bytes.begin(), bytes.end());
  EXPECT_EQ(values.size(), 256u);
}

TEST(StreamBytes, EmptyAndInvalidRequests) {
  EXPECT_EQ(stream_bytes(1, 10, 0), "");
  EXPECT_EQ(stream_bytes(1, 10, -5), "");
  EXPECT_THROW(stream_bytes(1, -1, 4), std::invalid_argument);
}

}  // namespace
}  // namespace zephyra::demo
