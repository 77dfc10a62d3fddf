/*
 * Turns an address into a 17-character id, 'u' plus its 64-bit FNV-1a hash in hex, and passes
 * other ids through unchanged.
 */
#include "resolve/address_id.h"

#include <cstdint>

#include "resolve/address_kind.h"

namespace zephyra {

std::string address_id(std::string_view address) {
  uint64_t hash = 0xcbf29ce484222325ULL;
  for (const char c : address) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 0x100000001b3ULL;
  }
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string id(17, 'u');
  // Filled from the right, lowest digit first, so leading zeros are kept.
  for (int i = 16; i >= 1; --i, hash >>= 4) id[static_cast<std::size_t>(i)] = kDigits[hash & 0xf];
  return id;
}

std::string history_id(std::string_view id_or_address) {
  return is_input_address(id_or_address) ? address_id(id_or_address) : std::string(id_or_address);
}

}  // namespace zephyra
