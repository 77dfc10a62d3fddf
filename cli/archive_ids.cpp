#include "cli/archive_ids.h"

#include <algorithm>

#include "resolve/resolver.h"

namespace zephyra::cli {

ArchiveIds::Key ArchiveIds::key_of(std::string_view id) {
  Key key{};
  std::copy(id.begin(), id.end(), key.begin());
  return key;
}

void ArchiveIds::sort_keys() {
  std::sort(keys_.begin(), keys_.end());
  keys_.erase(std::unique(keys_.begin(), keys_.end()), keys_.end());
}

void ArchiveIds::collect(std::string_view id) {
  if (id.empty() || !is_safe_video_id(id)) return;
  if (!fits(id)) {
    rest_.emplace(id);
    return;
  }
  // An archive that lists the same ids again and again grows no further than its distinct ids;
  // the array doubles only when at least half of it holds distinct ids.
  if (keys_.size() == keys_.capacity() && keys_.size() >= 1024) {
    sort_keys();
    if (keys_.size() > keys_.capacity() / 2) keys_.reserve(keys_.capacity() * 2);
  }
  keys_.push_back(key_of(id));
}

void ArchiveIds::end_of_read() {
  sort_keys();
  keys_.shrink_to_fit();
}

void ArchiveIds::insert(std::string_view id) {
  if (!contains(id)) rest_.emplace(id);
}

bool ArchiveIds::contains(std::string_view id) const {
  if (fits(id) && id.find('\0') == std::string_view::npos &&
      std::binary_search(keys_.begin(), keys_.end(), key_of(id)))
    return true;
  return rest_.find(id) != rest_.end();
}

}  // namespace zephyra::cli
