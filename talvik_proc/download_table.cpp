#include "talvik_proc/download_table.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "talvik_proc/text.h"

namespace zephyra {

std::string path_key(const std::string& dir, const std::string& name) {
  std::error_code ignored;
  // The folder as it is reached: a missing folder keeps its written form, less a trailing "/".
  std::filesystem::path folder = std::filesystem::weakly_canonical(dir.empty() ? "/" : dir, ignored);
  if (folder.empty()) folder = dir;
  std::string key = folder.string();
  while (!key.empty() && key.back() == '/') key.pop_back();
  return key + "/" + name;
}

AddResult DownloadTable::add_download(const std::string& url, const std::string& dir,
                                      const std::string& title, const std::string& ext,
                                      const std::string& id, int64_t size) {
  auto item = std::make_shared<Tinetfile>();
  const std::string clean_title = url.empty() ? title : safe_file_name(title);
  item->url = url;
  item->id = id;
  item->name = clean_title + "." + ext;
  item->path = dir + "/" + item->name;
  item->path_key = path_key(dir, item->name);
  if (url.empty()) {
    item->total = size;
    item->received = size;
    item->status = Status::complete;
  } else {
    item->expected_size = std::max<int64_t>(size, 0);
    item->status = Status::queued;
  }

  std::lock_guard lock(mutex_);
  for (int i = 0; i < count_; ++i) {
    const Tinetfile& used = *slots_[static_cast<std::size_t>(i)];
    if (!url.empty() && used.url == url) return AddResult::duplicate_url;
    // Two items on one path would have two writers corrupting the same file.
    if (used.path_key == item->path_key) return AddResult::duplicate_path;
  }
  if (count_ >= kDownloadSlots) return AddResult::table_full;
  slots_[static_cast<std::size_t>(count_++)] = std::move(item);
  ++version_;
  return AddResult::added;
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

bool DownloadTable::remove(int position) {
  std::lock_guard lock(mutex_);
  if (position < 0 || position >= count_) return false;
  auto first = slots_.begin() + position;
  std::move(first + 1, slots_.begin() + count_, first);
  slots_[static_cast<std::size_t>(--count_)].reset();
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
