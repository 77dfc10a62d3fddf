// The check value the vendor publishes as "verb=" for its program file. Every detail below (the
// leading 0 of each walk, the buffer kept between reads, the last buffer walked twice, the
// half-to-even roundings) is part of the value: a published value matches only when computed so.
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "platform/files/files.h"
#include "talvik_proc/fetch.h"
#include "vendor/vendor_internal.h"

namespace zephyra {

namespace {

struct FileClose {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

constexpr std::size_t kBufferSize = 1024;
constexpr int64_t kGroupSteps = 101;

// numerator / denominator rounded to the nearest integer, an exact half to the even neighbour.
// Both are non-negative here.
int64_t divide_half_even(int64_t numerator, int64_t denominator) {
  int64_t quotient = numerator / denominator;
  int64_t twice_remainder = 2 * (numerator % denominator);
  if (twice_remainder > denominator || (twice_remainder == denominator && quotient % 2 != 0)) ++quotient;
  return quotient;
}

}  // namespace

int64_t check_value_group_limit(int64_t size) { return divide_half_even(size, 2000); }

std::optional<std::string> compute_file_check_value(const std::string& path) {
  // The true 64-bit size: a 32-bit count would turn the limit negative for files of 2 GiB and
  // more, and the value would then no longer describe the file's length.
  if (!files::is_usable_path(path)) return std::nullopt;
  int64_t size = file_size(path);
  if (size < 0) return std::nullopt;
  const int64_t group_limit = check_value_group_limit(size);

  std::unique_ptr<std::FILE, FileClose> file(std::fopen(path.c_str(), "rb"));
  if (!file) return std::nullopt;

  int64_t sum = 0;
  int64_t steps = 0;
  int64_t groups = 0;
  std::string result;
  unsigned char buffer[kBufferSize] = {};  // zero-filled once, never cleared between reads

  auto take = [&](unsigned char value) {
    sum += value;
    ++steps;
    if (steps == kGroupSteps) {
      sum = divide_half_even(sum, 8);
      steps = 0;
      ++groups;
    }
    if (groups > group_limit) {
      result += std::to_string(sum);
      sum = 0;
      groups = 0;
    }
  };

  std::size_t count = 0;
  do {
    count = std::fread(buffer, 1, kBufferSize, file.get());
    if (count < kBufferSize && std::ferror(file.get())) return std::nullopt;
    take(0);  // the walk's first position stands for no byte
    for (unsigned char value : buffer) take(value);  // the whole buffer, whatever was read
  } while (count != 0);
  return result;
}

std::string file_check_value(const std::string& path) {
  return compute_file_check_value(path).value_or(std::string());
}

}  // namespace zephyra
