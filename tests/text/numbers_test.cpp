/*
 * Runs tables of texts through three integer parsers that differ in strictness. parse_int and
 * parse_int64 take the number at the start and ignore what follows; they return the caller's
 * fallback if none starts there, and nullopt for an allowed minus without digits or a value
 * outside the signed 64-bit range. parse_int then narrows its result to 32 bits. parse_decimal has
 * no fallback and refuses a text with anything after the number.
 */
#include "text/numbers.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace zephyra {
namespace {

constexpr int64_t max64 = std::numeric_limits<int64_t>::max();
constexpr int64_t min64 = std::numeric_limits<int64_t>::min();

TEST(ParseInt, Table) {
  struct Row {
    std::string text;
    bool allow_minus;
    std::optional<int32_t> expected;
  };
  // No row parses to 42, so this result can only mean that the fallback was taken.
  constexpr int32_t fallback = 42;
  // Narrowing wraps and does not clamp: 4294967297 is 2^32 + 1 and gives 1, while 2147483648 is
  // 2^31 and gives the smallest int32_t. Only leaving the 64-bit range counts as overflow.
  const std::vector<Row> rows = {
      {"123abc", true, 123},
      {"-5", true, -5},
      {"007", true, 7},
      {"-0", true, 0},
      {"5-3", true, 5},
      {"0x10", true, 0},
      {"abc", true, fallback},
      {"", true, fallback},
      {" 7", true, fallback},
      {"+5", true, fallback},
      {"-5", false, fallback},
      // Low 32 bits of the 64-bit value.
      {"4294967297", true, 1},
      {"2147483648", true, std::numeric_limits<int32_t>::min()},
      {"4294967295", true, -1},
      {"-2147483649", true, std::numeric_limits<int32_t>::max()},
      {"9223372036854775807", true, -1},
      {"-9223372036854775808", true, 0},
      {"00000000000000000000000000012", true, 12},
      // Failures: a lone minus, or beyond the signed 64-bit range.
      {"-", true, std::nullopt},
      {"-x", true, std::nullopt},
      {"--5", true, std::nullopt},
      {"9223372036854775808", true, std::nullopt},
      {"-9223372036854775809", true, std::nullopt},
      {"99999999999999999999x", true, std::nullopt},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text + (row.allow_minus ? " (minus allowed)" : ""));
    EXPECT_EQ(parse_int(row.text, row.allow_minus, fallback), row.expected);
  }
}

TEST(ParseInt64, Table) {
  struct Row {
    std::string text;
    bool allow_minus;
    std::optional<int64_t> expected;
  };
  constexpr int64_t fallback = -1;
  // Values above 32 bits stay whole here: 4294967297 is returned as it is, where parse_int gives
  // 1. The rows at both ends of the range are paired with the next value beyond, which fails.
  const std::vector<Row> rows = {
      {"123abc", true, 123},
      {"4294967297\r\n", true, 4294967297},
      {"2147483648", true, 2147483648},
      {"5368709120", false, 5368709120},
      {"9223372036854775807", true, max64},
      {"-9223372036854775808", true, min64},
      {"", true, fallback},
      {"size", true, fallback},
      {"-1", false, fallback},
      {"-", true, std::nullopt},
      {"9223372036854775808", true, std::nullopt},
      {"-9223372036854775809", true, std::nullopt},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    EXPECT_EQ(parse_int64(row.text, row.allow_minus, fallback), row.expected);
  }
}

TEST(ParseDecimal, Table) {
  struct Row {
    std::string text;
    std::optional<int64_t> expected;
  };
  // Spaces and tabs may come before the number but not after it, and a line feed is refused even
  // in front. One sign is accepted, plus included, and a digit must follow it directly.
  const std::vector<Row> rows = {
      {"123", 123},
      {"0", 0},
      {"007", 7},
      {"  \t42", 42},
      {"+7", 7},
      {"-7", -7},
      {" -7", -7},
      {"2147483648", 2147483648},
      {"5368709120", 5368709120},
      {"9223372036854775807", max64},
      {"-9223372036854775808", min64},
      {"", std::nullopt},
      {"  ", std::nullopt},
      {"+", std::nullopt},
      {"-", std::nullopt},
      {"+-5", std::nullopt},
      {"--5", std::nullopt},
      {"- 5", std::nullopt},
      {"12a", std::nullopt},
      {"12 ", std::nullopt},
      {"1 2", std::nullopt},
      {"0x10", std::nullopt},
      {"\n5", std::nullopt},
      {"9223372036854775808", std::nullopt},
      {"-9223372036854775809", std::nullopt},
      {"123456789012345678901234567890", std::nullopt},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    EXPECT_EQ(parse_decimal(row.text), row.expected);
  }
}

}  // namespace
}  // namespace zephyra
