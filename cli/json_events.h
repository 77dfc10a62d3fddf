// --json: one JSON object per line for each event of the run, for scripts. Every item event
// holds "event", "id", "name", "path", "bytes", "total" and "status"; a failure adds "reason", a
// retry "attempt" and "pause"; an item a signal left unfinished ends with "interrupted", its
// status "interrupted" or "queued"; the last line is the "summary", its "bytes" those received
// in this run. Bytes that are not UTF-8 in a name come out as U+FFFD, and control characters
// escaped, so a line is always valid JSON.
#pragma once

#include <cstdio>
#include <string>

#include "cli/run_events.h"

namespace zephyra::cli {

std::string json_line(const ItemEvent& event);
std::string json_line(const RunSummary& summary);

// One --list entry: its number, the video's id and title; for a watch page the chosen
// stream's type and size too (size -1 when the site did not tell it).
struct ListEntry {
  int number = 0;
  std::string id;
  std::string title;
  std::string type;   // empty for a listing page's entry
  int64_t size = -1;
};
std::string json_line(const ListEntry& entry);

class JsonView : public RunView {
 public:
  explicit JsonView(std::FILE* out) : out_(out) {}
  void item_event(const ItemEvent& event) override;
  void summary(const RunSummary& summary) override;

 private:
  void put(const std::string& line);
  std::FILE* out_;
};

}  // namespace zephyra::cli
