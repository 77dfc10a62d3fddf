/*
 * Prints the stored downloads that match a keyword, as tab-separated text or as JSON lines.
 * list_history joins the input words, reads the entries and passes each to one of two formatters,
 * which share history_date for the local time.
 */
#include "cli/history_run.h"

#include <ctime>

#include <nlohmann/json.hpp>

#include "cli/terminal_text.h"

namespace zephyra::cli {

// A time that can't be converted or formatted comes back as its plain number, so the column is
// never empty.
std::string history_date(int64_t time) {
  const std::time_t when = static_cast<std::time_t>(time);
  std::tm local{};
  char text[32] = "";
  if (localtime_r(&when, &local) == nullptr ||
      std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &local) == 0)
    return std::to_string(time);
  return text;
}

std::string history_line(const HistoryEntry& entry) {
  return history_date(entry.time) + "\t" + terminal_text(entry.id) + "\t" +
         terminal_text(entry.title) + "\t" + std::to_string(entry.size) + "\t" +
         terminal_text(entry.path);
}

std::string history_json(const HistoryEntry& entry) {
  const nlohmann::json object = {{"id", entry.id},       {"title", entry.title},
                                 {"type", entry.stream_type}, {"quality", entry.quality},
                                 {"size", entry.size},   {"path", entry.path},
                                 {"time", entry.time},   {"date", history_date(entry.time)}};
  // Titles come from web pages: invalid UTF-8 is replaced rather than thrown over.
  return object.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

int list_history(const Options& options, std::FILE* out, std::FILE* err) {
  std::string keyword;
  // The inputs "big" and "cat" give "big cat", with no space in front; without inputs the keyword
  // stays empty.
  for (const std::string& word : options.inputs) keyword += (keyword.empty() ? "" : " ") + word;
  std::string why;
  const auto entries = history::read(keyword, history::Search::automatic, &why);
  // An empty list would read as "nothing downloaded yet".
  if (!entries) {
    std::fprintf(err, "zephyra-cli: the history can't be read: %s\n", terminal_text(why).c_str());
    return kExitSomeFailed;
  }
  for (const HistoryEntry& entry : *entries)
    std::fprintf(out, "%s\n", (options.json ? history_json(entry) : history_line(entry)).c_str());
  return kExitComplete;
}

}  // namespace zephyra::cli
