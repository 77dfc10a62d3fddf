#include "cli/progress_view.h"

#include <cinttypes>

namespace zephyra::cli {

std::string status_words(Status status) {
  switch (status) {
    case Status::queued: return "queued";
    case Status::idle: return "starting";
    case Status::receiving: return "receiving";
    case Status::complete_new: return "download complete";
    case Status::complete: return "complete";
    case Status::incomplete: return "incomplete";
    case Status::no_source: return "no source";
    case Status::open_failed: return "could not be opened";
    case Status::pause_request: return "pausing";
    case Status::delete_request: return "deleting";
  }
  return "unknown";
}

std::string progress_line(const Tinetfile& item) {
  const int64_t total = item.total.load(), received = item.received.load();
  char text[96];
  if (total > 0) {
    std::snprintf(text, sizeof text, "[%3" PRId64 "%%] %8.1f of %.1f MB", received * 100 / total,
                  received / 1048576.0, total / 1048576.0);
  } else {
    std::snprintf(text, sizeof text, "[    ] %8.1f MB", received / 1048576.0);
  }
  return std::string(text) + "  " + status_words(item.status.load()) + "  " + item.name;
}

void ProgressView::update(const std::vector<std::shared_ptr<Tinetfile>>& items) {
  if (terminal_) {
    if (drawn_ > 0) std::fprintf(out_, "\x1b[%zuF", drawn_);  // back to the first line drawn
    for (const auto& item : items) std::fprintf(out_, "\x1b[2K%s\n", progress_line(*item).c_str());
    drawn_ = items.size();
  } else {
    reported_.resize(items.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
      const std::string state = status_words(items[i]->status.load()) + "  " + items[i]->name;
      if (state == reported_[i]) continue;
      reported_[i] = state;
      std::fprintf(out_, "%s\n", progress_line(*items[i]).c_str());
    }
  }
  std::fflush(out_);
}

}  // namespace zephyra::cli
