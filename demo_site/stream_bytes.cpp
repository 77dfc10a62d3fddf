// Stream bytes: 64-bit words read from a fixed pseudo-random table, each pass over the table
// masked with a word drawn from the seed and the pass number. Reading the table in long runs
// keeps generation at memory speed; the per-pass mask keeps the stream from repeating every
// table length, and the seed picks both the mask and where in the table the stream starts.
#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <memory>
#include <stdexcept>

#include "demo_site/demo_site.h"

namespace zephyra::demo {
namespace {

// A prime number of words (~256 KiB), so no power-of-two stride lines up with the table.
constexpr uint64_t kTableWords = 32771;

constexpr uint64_t mix(uint64_t x) {
  // splitmix64's finaliser
  x += 0x9e3779b97f4a7c15ULL;
  x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ULL;
  x = (x ^ (x >> 27)) * 0x94d049bb133111ebULL;
  return x ^ (x >> 31);
}

const std::array<uint64_t, kTableWords>& table() {
  static const std::unique_ptr<const std::array<uint64_t, kTableWords>> words = [] {
    auto t = std::make_unique<std::array<uint64_t, kTableWords>>();
    for (uint64_t i = 0; i < kTableWords; ++i) (*t)[i] = mix(i ^ 0x5a6b7c8d9e0f1234ULL);
    return t;
  }();
  return *words;
}

struct Key {
  uint64_t start;  // table word where the stream begins
  uint64_t salt;   // feeds the per-pass masks
};

Key key_of(uint32_t seed) {
  const uint64_t h = mix(static_cast<uint64_t>(seed) * 0xd6e8feb86659fd93ULL + 0x632be59bd9b4e019ULL);
  return {h % kTableWords, mix(h)};
}

uint64_t pass_mask(const Key& key, uint64_t pass) { return mix(key.salt ^ mix(pass)); }

// Byte `i` (0..7) of a word; little-endian order defined by arithmetic so every platform agrees.
unsigned char byte_of(uint64_t word, unsigned i) {
  return static_cast<unsigned char>(word >> (8 * i));
}

void store_word(char* out, uint64_t word) {
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(out, &word, sizeof word);
  } else {
    for (unsigned i = 0; i < 8; ++i) out[i] = static_cast<char>(byte_of(word, i));
  }
}

}  // namespace

void fill_stream_bytes(uint32_t seed, int64_t offset, char* out, std::size_t length) {
  if (offset < 0) throw std::invalid_argument("stream offset is negative");
  const auto& words = table();
  const Key key = key_of(seed);
  uint64_t word = static_cast<uint64_t>(offset) / 8 + key.start;  // position in the endless table
  unsigned skip = static_cast<unsigned>(offset % 8);
  while (length > 0) {
    const uint64_t pass = word / kTableWords;
    const uint64_t mask = pass_mask(key, pass);
    uint64_t index = word % kTableWords;
    // Leading bytes of a word that starts before `offset`, or a short tail.
    if (skip != 0 || length < 8) {
      const uint64_t w = words[index] ^ mask;
      for (unsigned i = skip; i < 8 && length > 0; ++i, --length) *out++ = static_cast<char>(byte_of(w, i));
      skip = 0;
      ++word;
      continue;
    }
    const uint64_t run = std::min<uint64_t>(kTableWords - index, length / 8);
    for (uint64_t k = 0; k < run; ++k, out += 8) store_word(out, words[index + k] ^ mask);
    length -= static_cast<size_t>(run * 8);
    word += run;
  }
}

unsigned char stream_byte(uint32_t seed, int64_t offset) {
  char c = 0;
  fill_stream_bytes(seed, offset, &c, 1);
  return static_cast<unsigned char>(c);
}

std::string stream_bytes(uint32_t seed, int64_t offset, int64_t length) {
  if (length <= 0) return {};
  std::string out(static_cast<size_t>(length), '\0');
  fill_stream_bytes(seed, offset, out.data(), out.size());
  return out;
}

}  // namespace zephyra::demo
