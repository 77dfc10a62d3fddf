// Check values pinned by hand. Notation: a walk is 1025 positions (a 0, then the whole buffer);
// a group is 101 positions whose sum is divided by 8 (half to even); the limit is size / 2000
// (half to even) and every (limit + 1) groups one number is appended.
#include <gtest/gtest.h>

#include <string>

#include "support/file_bytes.h"
#include "support/temp_dir.h"
#include "vendor/vendor.h"
#include "vendor/vendor_internal.h"

namespace zephyra {
namespace {

using testing::TempDir;
using testing::write_file;

std::string value_of(const TempDir& dir, const std::string& content) {
  write_file(dir.file("f"), content);
  return file_check_value(dir.file("f"));
}

std::string repeat(const std::string& part, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += part;
  return out;
}

TEST(FileCheckValue, ThreeBytesAreWalkedTwiceWithTheBufferKept) {
  // Walk 1: 0+97+98+99 = 294 -> 36.75 -> 37, then nine zero groups; 15 positions carry over.
  // Walk 2 (the read that meets the end): the buffer still holds abc, 37 again and nine zeros.
  TempDir dir;
  EXPECT_EQ(value_of(dir, "abc"), "3700000000037000000000");
}

TEST(FileCheckValue, EmptyFileIsTenZeros) {
  TempDir dir;
  EXPECT_EQ(value_of(dir, ""), "0000000000");
}

TEST(FileCheckValue, ExactHalvesRoundToEven) {
  // 500 bytes of 1, limit 0 (0.25). Walk 1: 0+100 ones = 100 -> 12.5 -> 12 (not 13); three full
  // groups of ones 101 -> 12.625 -> 13; then 97 ones and 4 zeros -> 12.125 -> 12; five zeros.
  // Walk 2 continues the 15 carried positions with 0+85 ones -> 85 -> 10.625 -> 11; four groups
  // of ones 13; then 11 ones -> 1.375 -> 1; four zeros; the 30 left over are dropped.
  TempDir dir;
  EXPECT_EQ(value_of(dir, std::string(500, '\x01')), "1213131312" "00000" "1113131313" "1" "0000");
}

TEST(FileCheckValue, SumCarriesAcrossGroupsUntilTheLimitIsPassed) {
  // 1024 bytes of 1, limit 1 (0.512): pairs of groups. 0+100 ones -> 12, then 12+101 -> 14.125
  // -> 14 appended; 101 -> 13, 13+101 -> 14.25 -> 14 appended. Five per walk, two walks.
  TempDir dir;
  EXPECT_EQ(value_of(dir, std::string(1024, '\x01')), repeat("14", 10));
}

TEST(FileCheckValue, ShortReadKeepsTheBytesOfTheReadBefore) {
  // 1024 ones then 10 zeros, limit 1. The second read puts 10 zeros in front of 1014 ones left
  // from the first: the carried 15 plus 0, 10 zeros and 75 ones = 90 -> 11, then 11+101 -> 14.
  // A cleared buffer would give zeros there instead. Three walks of five "14" each.
  TempDir dir;
  EXPECT_EQ(value_of(dir, std::string(1024, '\x01') + std::string(10, '\0')), repeat("14", 15));
}

TEST(FileCheckValue, GroupLimitRoundsHalfToEvenAtItsBoundaries) {
  // Zero bytes give zero sums, so the value is "0" once per (limit + 1) groups:
  // groups = 1025 * (reads) / 101 with reads = ceil(size / 1024) + 1.
  struct Case {
    int size;
    std::size_t zeros;  // groups / (limit + 1)
  };
  const Case cases[] = {
      {999, 20},   // 20 groups, limit 0
      {1000, 20},  // 0.5 -> 0
      {1001, 10},  // 0.5005 -> 1
      {2999, 20},  // 40 groups, 1.4995 -> 1
      {3000, 13},  // 1.5 -> 2
      {4999, 20},  // 60 groups, 2.4995 -> 2
      {5000, 20},  // 2.5 -> 2
      {5001, 15},  // 2.5005 -> 3
  };
  TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    EXPECT_EQ(value_of(dir, std::string(static_cast<std::size_t>(c.size), '\0')), std::string(c.zeros, '0'));
  }
}

TEST(FileCheckValue, GroupLimitUsesTheTrueSizeBeyondThirtyTwoBits) {
  // A 32-bit count would wrap for files of 4 GiB and more; the limit follows the true size.
  EXPECT_EQ(check_value_group_limit(int64_t{5} << 32), (int64_t{5} << 32) / 2000);
  EXPECT_EQ(check_value_group_limit(3000), 2);
  EXPECT_EQ(check_value_group_limit(5000), 2);
  EXPECT_EQ(check_value_group_limit(7000), 4);  // 3.5 -> 4
}

TEST(FileCheckValue, MissingFileGivesNoValue) {
  TempDir dir;
  EXPECT_EQ(file_check_value(dir.file("absent")), "");
  EXPECT_FALSE(compute_file_check_value(dir.file("absent")).has_value());
  EXPECT_FALSE(compute_file_check_value(dir.path()).has_value());  // a folder is no file
}

}  // namespace
}  // namespace zephyra
