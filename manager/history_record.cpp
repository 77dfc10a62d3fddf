/*
 * Claims finished items as history entries, then writes them in one batch, either on the calling
 * thread or queued on the settings model's store thread.
 */
#include "manager/history_record.h"

#include <chrono>

#include "platform/log/log.h"

namespace zephyra {

std::vector<HistoryEntry> take_completions(const std::vector<std::shared_ptr<Tinetfile>>& items,
                                           int64_t now) {
  std::vector<HistoryEntry> entries;
  for (const auto& item : items) {
    if (!is_complete(item->status.load())) continue;
    // The exchange comes last, so an item with an empty url keeps its flag clear. Once set, the
    // flag stays set even if the later write fails, so the item isn't handed out again.
    if (item->url.empty() || item->recorded.exchange(true)) continue;
    entries.push_back({item->id, item->title, item->stream_type, item->quality, item->total.load(),
                       item->path, now, item->address});
  }
  return entries;
}

int64_t history_now() {
  return std::chrono::duration_cast<std::chrono::seconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

bool record_completions(const std::vector<HistoryEntry>& entries) {
  std::string why;
  if (history::record_all(entries, &why)) return true;
  log::error("history", std::to_string(entries.size()) + " download(s) not recorded, " + entries.front().id +
                            " first: " + why);
  return false;
}

void record_completions_later(SettingsModel& settings, std::vector<HistoryEntry> entries,
                              std::function<void(bool recorded)> done) {
  // With no entries, done is never called; record_completions needs at least one, since its
  // failure message reads the first.
  if (entries.empty()) return;
  settings.run_on_store_thread([entries = std::move(entries), done = std::move(done)] {
    const bool recorded = record_completions(entries);
    if (done) done(recorded);
  });
}

}  // namespace zephyra
