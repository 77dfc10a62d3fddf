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
  for (int i = 16; i >= 1; --i, hash >>= 4) id[static_cast<std::size_t>(i)] = kDigits[hash & 0xf];
  return id;
}

bool is_address_id(std::string_view id) {
  if (id.size() != 17 || id.front() != 'u') return false;
  for (const char c : id.substr(1))
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

std::string history_id(std::string_view id_or_address) {
  return is_input_address(id_or_address) ? address_id(id_or_address) : std::string(id_or_address);
}

std::vector<std::string> history_ids(const std::vector<std::string>& ids_or_addresses) {
  std::vector<std::string> ids;
  ids.reserve(ids_or_addresses.size());
  for (const std::string& id : ids_or_addresses) ids.push_back(history_id(id));
  return ids;
}

}  // namespace zephyra
