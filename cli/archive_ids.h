// The video ids an archive lists, in little more memory than the ids themselves: an archive of
// tens of millions of lines must not cost gigabytes. Ids of up to 16 bytes (every id the site
// gives) sit in one sorted array of fixed-size keys; longer ones, and the ids added after the
// read, in a set beside it.
#pragma once

#include <array>
#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace zephyra::cli {

class ArchiveIds {
 public:
  // While the archive is read. Only ids a resolution could ask about are kept: those of ASCII
  // letters, digits, "-" and "_" (any other id resolves to nothing).
  void collect(std::string_view id);
  void end_of_read();  // before the first contains
  void insert(std::string_view id);
  bool contains(std::string_view id) const;

 private:
  using Key = std::array<char, 16>;  // the id, then zero bytes: an id holds no zero byte
  static bool fits(std::string_view id) { return id.size() <= Key().size(); }
  static Key key_of(std::string_view id);
  void sort_keys();

  std::vector<Key> keys_;       // sorted and unique once the read has ended
  std::set<std::string, std::less<>> rest_;  // the longer ids, and those inserted
};

}  // namespace zephyra::cli
