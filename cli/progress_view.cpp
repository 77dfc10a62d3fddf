/*
 * Formats the state of the items and writes it as report_ asks: lines redrawn in place, a line per
 * change, or no item lines at all. update samples each item's meter and then draws. drawn_ holds
 * how many lines stand on the terminal, so that the next update or note can move the cursor back
 * over them. interrupted only stores words, which the next update shows.
 */
#include "cli/progress_view.h"

#include <cinttypes>

#include "cli/terminal_text.h"

namespace zephyra::cli {

std::string progress_line(const Tinetfile& item, std::optional<double> rate,
                          std::string_view state_words) {
  // Each counter is loaded once, so percentage, bytes and time left agree even while the transfer
  // goes on.
  const int64_t total = item.total.load(), received = item.received.load();
  const Status status = item.status.load();
  // Stays blank while the total is unknown, which also avoids a division by zero. The division
  // rounds down: 199 of 200 bytes shows "[ 99%]", and 100% appears only when all bytes are there.
  char percent[16] = "[    ]";
  if (total > 0)
    std::snprintf(percent, sizeof percent, "[%3" PRId64 "%%]", received * 100 / total);
  std::string bytes = size_text(received);
  if (total > 0) bytes += " of " + size_text(total);
  std::string state = state_words.empty() ? status_phrase(status) : std::string(state_words);
  if (state_words.empty() && status == Status::receiving && rate) {
    state = speed_text(*rate);
    // Adding 0.999 rounds up to whole seconds: 1000 bytes left at 300 per second is 3.33, shown as
    // 4. The checks keep out a zero rate and an unknown total.
    if (*rate > 0 && total > received)
      state += ", " + duration_text(static_cast<int64_t>((total - received) / *rate + 0.999)) +
               " left";
  }
  char text[160];
  std::snprintf(text, sizeof text, "%s %-22s %-22s ", percent, bytes.c_str(), state.c_str());
  // The name is appended outside the fixed buffer, so a long one is not cut.
  return text + terminal_text(item.name);
}

std::string failure_line(const Tinetfile& item) {
  std::string why = item.reason();
  if (why.empty()) why = status_phrase(item.status.load());
  return "failed: " + terminal_text(item.name) + ": " + why;
}

std::string summary_line(int complete, int failed, int64_t bytes, double seconds) {
  // Rounded to the nearest second for display, 11.6 to 12; the speed below divides by the exact
  // time.
  const int64_t whole = static_cast<int64_t>(seconds + 0.5);
  std::string text = std::to_string(complete) + " complete, " + std::to_string(failed) +
                     " failed, " + size_text(bytes) + " in " + std::to_string(whole) + " s";
  if (seconds > 0) text += ", " + speed_text(static_cast<double>(bytes) / seconds);
  return text;
}

ProgressView::ProgressView(std::FILE* out, Report report) : out_(out), report_(report) {}

ProgressView::Track& ProgressView::track(const std::shared_ptr<Tinetfile>& item) {
  return tracks_.try_emplace(item).first->second;
}

void ProgressView::interrupted(const Tinetfile& item, bool ran) {
  interrupted_[&item] = ran ? "interrupted" : "queued";
}

std::string_view ProgressView::interrupted_words(const Tinetfile& item) const {
  const auto found = interrupted_.find(&item);
  // The view points into interrupted_, so it must not be kept across another interrupted call for
  // the same item.
  return found != interrupted_.end() ? std::string_view(found->second) : std::string_view();
}

void ProgressView::update(const Items& items) {
  const auto now = RateMeter::Clock::now();
  for (const auto& item : items) track(item).meter.sample(item->fetched.load(), now);
  if (report_ == Report::terminal) {
    if (drawn_ > 0) std::fprintf(out_, "\x1b[%zuF", drawn_);  // back to the first line drawn
    for (const auto& item : items) {
      const auto rate = track(item).meter.bytes_per_second();
      // The line is cleared first, or the tail of a longer earlier text would remain.
      std::fprintf(out_, "\x1b[2K%s\n", progress_line(*item, rate, interrupted_words(*item)).c_str());
    }
    drawn_ = items.size();
  } else if (report_ == Report::lines) {
    // Matched by position, so items must keep their order from one update to the next. The
    // compared text holds state and name but no byte counts, so progress alone prints nothing.
    reported_.resize(items.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
      const std::string_view stopped = interrupted_words(*items[i]);
      const std::string words =
          stopped.empty() ? status_phrase(items[i]->status.load()) : std::string(stopped);
      const std::string state = words + "  " + items[i]->name;
      if (state == reported_[i]) continue;
      reported_[i] = state;
      std::fprintf(out_, "%s\n", progress_line(*items[i], std::nullopt, stopped).c_str());
    }
  }
  std::fflush(out_);
}

void ProgressView::note(const std::string& line) {
  if (report_ == Report::terminal && drawn_ > 0) {
    // Back to the first line drawn and everything below it cleared: the next update draws the
    // items under the note.
    std::fprintf(out_, "\x1b[%zuF\x1b[J", drawn_);
    // Without this the next update would move up and draw over the note.
    drawn_ = 0;
  }
  std::fprintf(out_, "%s\n", line.c_str());
  std::fflush(out_);
}

int ProgressView::finish(const Items& items) {
  int complete = 0, failed = 0;
  int64_t bytes = 0;
  for (const auto& item : items) {
    // Bytes of items that failed count too, as the summary tells what the run received.
    bytes += item->fetched.load();
    if (is_complete(item->status.load())) {
      ++complete;
      continue;
    }
    ++failed;
    std::fprintf(out_, "%s\n", failure_line(*item).c_str());
  }
  if (report_ != Report::quiet) {
    const double seconds =
        std::chrono::duration<double>(RateMeter::Clock::now() - started_).count();
    std::fprintf(out_, "%s\n", summary_line(complete, failed, bytes, seconds).c_str());
  }
  std::fflush(out_);
  return failed;
}

}  // namespace zephyra::cli
