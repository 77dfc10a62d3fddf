#include "talvik_proc/download_table.h"

#include <algorithm>

#include "platform/files/files.h"
#include "talvik_proc/free_name.h"
#include "talvik_proc/item_life.h"
#include "talvik_proc/text.h"

namespace zephyra {
namespace {

std::string folder_key(const std::string& dir) {
  // The folder as it is reached: a missing folder keeps its written form, less a trailing "/".
  std::string key = files::resolved(dir.empty() ? "/" : dir);
  while (!key.empty() && key.back() == '/') key.pop_back();
  return key;
}

}  // namespace

std::string path_key(const std::string& dir, const std::string& name) {
  return folder_key(dir) + "/" + name;
}

AddResult DownloadTable::add_download(const std::string& url, const std::string& dir,
                                      const std::string& title, const std::string& ext,
                                      const std::string& id, int64_t size,
                                      const std::string& own_name, const StreamFacts& stream,
                                      SameStream same_stream, const ItemSource& source) {
  auto item = std::make_shared<Tinetfile>();
  item->url = url;
  item->address = source.address;
  item->plan = source.plan;
  item->reload_live_parts = source.reload_live_parts;
  if (source.plan) item->parts_total = part_count(*source.plan);
  item->id = id;
  item->title = title;
  item->stream_type = stream.type;
  item->quality = stream.quality;
  // Resolved before the lock: it asks the file system.
  const std::string folder = folder_key(dir);
  begin_life(*item, url.empty());
  if (url.empty()) {
    item->total = size;
    item->received = size;
    item->in_file = size;
  } else {
    item->expected_size = std::max<int64_t>(size, 0);
  }

  // The name is chosen under the lock, so two resolutions of one title can't both take it.
  std::lock_guard lock(mutex_);
  if (!url.empty() && same_stream == SameStream::refused && urls_.contains(url))
    return AddResult::duplicate_url;
  item->name = url.empty() ? title + "." + ext
                           : free_name(dir, folder, safe_file_name(title), ext, own_name);
  if (item->name.empty()) return AddResult::duplicate_path;
  item->path = dir + "/" + item->name;
  item->path_key = folder + "/" + item->name;
  // Two items on one path would have two writers corrupting the same file.
  if (uses_path(item->path_key)) return AddResult::duplicate_path;
  if (count_ >= kDownloadSlots) return AddResult::table_full;
  slots_[static_cast<std::size_t>(count_++)] = item;
  if (!url.empty()) ++urls_[url];
  path_keys_.insert(item->path_key);
  ++version_;
  // Told under the lock, so the listener hears the additions in the table's order.
  if (added_) added_(item);
  return AddResult::added;
}

bool DownloadTable::uses_path(const std::string& key) const { return path_keys_.contains(key); }

void DownloadTable::forget(const Tinetfile& item) {
  path_keys_.erase(item.path_key);
  if (item.url.empty()) return;
  const auto found = urls_.find(item.url);
  if (found != urls_.end() && --found->second == 0) urls_.erase(found);
}

std::string DownloadTable::free_name(const std::string& dir, const std::string& folder,
                                     const std::string& title, const std::string& ext,
                                     const std::string& own_name) const {
  // The video's own partial file is found again even where the plain name has come free since.
  if (!own_name.empty() && number_of_name(own_name, title, ext) != 0 &&
      !uses_path(folder + "/" + own_name))
    return own_name;
  for (int n = 1; n <= kMaxNameNumber; ++n) {
    std::string name = numbered_name(title, ext, n);
    if (!uses_path(folder + "/" + name) && !files::is_name_taken(dir + "/" + name)) return name;
  }
  return {};
}

int DownloadTable::download_count() const {
  std::lock_guard lock(mutex_);
  return count_;
}

std::shared_ptr<Tinetfile> DownloadTable::at(int position) const {
  std::lock_guard lock(mutex_);
  if (position < 0 || position >= count_) return nullptr;
  return slots_[static_cast<std::size_t>(position)];
}

std::vector<std::shared_ptr<Tinetfile>> DownloadTable::snapshot() const {
  std::lock_guard lock(mutex_);
  return {slots_.begin(), slots_.begin() + count_};
}

std::optional<std::vector<std::shared_ptr<Tinetfile>>> DownloadTable::appended_since(int seen,
                                                                                    uint64_t reshapes) const {
  std::lock_guard lock(mutex_);
  if (reshapes != reshapes_.load() || seen < 0 || seen > count_) return std::nullopt;
  return std::vector<std::shared_ptr<Tinetfile>>(slots_.begin() + seen, slots_.begin() + count_);
}

bool DownloadTable::remove(int position) {
  std::lock_guard lock(mutex_);
  if (position < 0 || position >= count_) return false;
  auto first = slots_.begin() + position;
  forget(**first);
  std::move(first + 1, slots_.begin() + count_, first);
  slots_[static_cast<std::size_t>(--count_)].reset();
  ++reshapes_;  // before the version: a reader that sees the new version sees this too
  ++version_;
  return true;
}

bool DownloadTable::move(int from, int to) {
  std::lock_guard lock(mutex_);
  if (from < 0 || from >= count_ || to < 0 || to >= count_) return false;
  if (from == to) return true;
  const auto first = slots_.begin();
  if (from < to)
    std::rotate(first + from, first + from + 1, first + to + 1);
  else
    std::rotate(first + to, first + from, first + from + 1);
  ++reshapes_;
  ++version_;
  return true;
}

int DownloadTable::position_of(const Tinetfile* item) const {
  std::lock_guard lock(mutex_);
  for (int i = 0; i < count_; ++i)
    if (slots_[static_cast<std::size_t>(i)].get() == item) return i;
  return -1;
}

}  // namespace zephyra
