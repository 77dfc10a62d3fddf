#include "manager/ending_watch.h"

#include <utility>

#include "talvik_proc/status_words.h"

namespace zephyra {
namespace {

// The item of `serial` still in the table, nullptr when it left (or moved again meanwhile).
std::shared_ptr<Tinetfile> find_item(const DownloadTable& table, uint64_t serial) {
  int now = -1;
  table.walk([&](int position, const Tinetfile& item) {
    if (item.serial == serial) now = position;
    return now < 0;
  });
  std::shared_ptr<Tinetfile> item = now >= 0 ? table.at(now) : nullptr;
  return item && item->serial == serial ? item : nullptr;
}

}  // namespace

std::vector<ItemEnding> EndingWatch::look(const DownloadTable& table) {
  std::vector<std::pair<int, uint64_t>> news;
  next_.clear();
  table.walk([&](int position, const Tinetfile& item) {
    const Status status = item.status.load();
    const bool ended = has_ended(status);
    next_.emplace(item.serial, ended);
    if (!ended || first_look_) return true;
    const auto before = ended_.find(item.serial);
    // New since the last look: only a run's end is news. A whole file comes in complete; a
    // run that received nothing new ends complete too, and is no download to tell of.
    const bool news_of_new = before == ended_.end() && status != Status::complete;
    if (news_of_new || (before != ended_.end() && !before->second)) news.emplace_back(position, item.serial);
    return true;
  });
  std::swap(ended_, next_);
  first_look_ = false;

  std::vector<ItemEnding> endings;
  for (const auto& [position, serial] : news) {
    // Taken again outside the walk's lock; a removal since moved the item or took it away.
    std::shared_ptr<Tinetfile> item = table.at(position);
    if (!item || item->serial != serial) item = find_item(table, serial);
    if (!item) continue;
    const Status status = item->status.load();
    ItemEnding ending{item, is_failed(status), {}, {}};
    if (ending.failed) {
      ending.failure = item->failure();
      ending.reason = describe(ending.failure);
      if (ending.reason.empty()) ending.reason = failure_words(status);
    }
    endings.push_back(std::move(ending));
  }
  return endings;
}

}  // namespace zephyra
