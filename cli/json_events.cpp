/*
 * Builds one compact JSON object per item event, run summary or listing entry and returns it as
 * text. The three json_line overloads share one dump helper, so encoding is the same for all of
 * them. JsonView passes its events and the summary through json_line to put, which ends the line
 * and flushes.
 */
#include "cli/json_events.h"

#include <nlohmann/json.hpp>

namespace zephyra::cli {

namespace {

using nlohmann::json;

// Names come from web pages: invalid UTF-8 must not make the library throw mid-run.
std::string dump(const json& object) {
  // Indent -1 keeps the object free of line breaks, which one object per line depends on; the
  // false leaves valid UTF-8 unescaped.
  return object.dump(-1, ' ', false, json::error_handler_t::replace);
}

}  // namespace

std::string json_line(const ItemEvent& event) {
  json object = {{"event", event_name(event.kind)},
                 {"id", event.item.id},
                 {"name", event.item.name},
                 {"path", event.item.path},
                 {"bytes", event.bytes},
                 {"total", event.total},
                 {"status", state_word(event)}};
  if (event.kind == EventKind::failed) object["reason"] = event.reason;
  if (event.kind == EventKind::retry) {
    object["attempt"] = event.attempt;
    object["pause"] = event.pause_seconds;
  }
  return dump(object);
}

std::string json_line(const RunSummary& summary) {
  return dump({{"event", "summary"},
               {"items", summary.items},
               {"complete", summary.complete},
               {"failed", summary.failed},
               {"bytes", summary.bytes},
               {"seconds", summary.seconds}});
}

std::string json_line(const ListEntry& entry) {
  json object = {{"number", entry.number}, {"id", entry.id}, {"title", entry.title}};
  // Without a type both keys are left out, so the placeholder size -1 isn't written for such an
  // entry.
  if (!entry.type.empty()) {
    object["type"] = entry.type;
    object["size"] = entry.size;
  }
  return dump(object);
}

void JsonView::put(const std::string& line) {
  std::fprintf(out_, "%s\n", line.c_str());
  std::fflush(out_);  // a script reading the pipe sees each event when it happens
}

void JsonView::item_event(const ItemEvent& event) { put(json_line(event)); }

void JsonView::summary(const RunSummary& summary) { put(json_line(summary)); }

}  // namespace zephyra::cli
