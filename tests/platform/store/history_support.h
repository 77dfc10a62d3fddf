// Self-checking history entries shared by the history tests and their writer helper: every field
// follows from the entry's number, so a torn or mixed row is caught.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/store/history.h"

namespace zephyra::history_test {

inline HistoryEntry numbered_entry(uint32_t n) {
  const std::string number = std::to_string(n);
  // Long enough that a row spans more than one page write.
  return {"w" + number,
          "Harbour clip " + number + " " + std::string(600 + n % 300, 'x'),
          "video/webm; codecs=\"vp8\"",
          n % 2 == 0 ? "medium" : "large",
          int64_t{1} << 33 | n,
          "/videos/Harbour clip " + number + ".webm",
          1'700'000'000 + n};
}

// The entry's number, or nullopt when the row is not exactly one whole numbered entry.
inline std::optional<uint32_t> number_of(const HistoryEntry& entry) {
  if (entry.id.size() < 2 || entry.id[0] != 'w') return std::nullopt;
  const auto n = static_cast<uint32_t>(std::stoul(entry.id.substr(1)));
  if (numbered_entry(n) != entry) return std::nullopt;
  return n;
}

}  // namespace zephyra::history_test
