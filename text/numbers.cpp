#include "text/numbers.h"

#include <charconv>
#include <system_error>

#include "text/ascii.h"

namespace zephyra {
namespace {

struct Reading {
  bool collected = false;
  std::optional<int64_t> value;  // empty when the collected characters are no 64-bit number
};

// Reads the number at the start of the text, ignoring whatever follows it.
Reading read_leading(std::string_view text, bool allow_minus) {
  std::size_t n = 0;
  if (allow_minus && !text.empty() && text.front() == '-') n = 1;
  while (n < text.size() && is_ascii_digit(text[n])) ++n;
  if (n == 0) return {};
  int64_t value = 0;
  const char* last = text.data() + n;
  const auto [stop, error] = std::from_chars(text.data(), last, value);
  if (error != std::errc{} || stop != last) return {true, std::nullopt};
  return {true, value};
}

}  // namespace

std::optional<int32_t> parse_int(std::string_view text, bool allow_minus, int32_t default_value) {
  const Reading reading = read_leading(text, allow_minus);
  if (!reading.collected) return default_value;
  if (!reading.value) return std::nullopt;
  // The settings fields keep the low 32 bits, so large numbers wrap rather than fail.
  return static_cast<int32_t>(static_cast<uint32_t>(*reading.value));
}

std::optional<int64_t> parse_int64(std::string_view text, bool allow_minus, int64_t default_value) {
  const Reading reading = read_leading(text, allow_minus);
  if (!reading.collected) return default_value;
  return reading.value;
}

std::optional<int64_t> parse_decimal(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  const std::size_t sign_at = i;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  const std::string_view digits = text.substr(i);
  if (digits.empty()) return std::nullopt;
  for (const char c : digits) {
    if (!is_ascii_digit(c)) return std::nullopt;
  }
  // from_chars takes a "-" but no "+"; converting with the "-" lets the most negative value through.
  const std::string_view number = text[sign_at] == '-' ? text.substr(sign_at) : digits;
  int64_t value = 0;
  const char* last = number.data() + number.size();
  const auto [stop, error] = std::from_chars(number.data(), last, value);
  if (error != std::errc{} || stop != last) return std::nullopt;
  return value;
}

}  // namespace zephyra
