// What zephyra-cli prints for its items: a line per change into a pipe, failures with their
// reasons, the summary, and nothing but failures when quiet.
#include "cli/progress_view.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

namespace zephyra::cli {
namespace {

std::shared_ptr<Tinetfile> item(const std::string& name, Status status, int64_t total,
                                int64_t received, const Failure& failure = {}) {
  auto made = std::make_shared<Tinetfile>();
  made->name = name;
  made->status = status;
  made->total = total;
  made->received = received;
  made->set_failure(failure);
  return made;
}

// Everything a view writes, as text.
class Printed {
 public:
  Printed() : file_(std::tmpfile()) {}
  ~Printed() { std::fclose(file_); }
  std::FILE* file() { return file_; }
  std::string text() {
    std::fflush(file_);
    std::rewind(file_);
    std::string all;
    for (int c; (c = std::fgetc(file_)) != EOF;) all += static_cast<char>(c);
    return all;
  }

 private:
  std::FILE* file_;
};

constexpr int64_t MiB = 1024 * 1024;

TEST(ProgressView, FailureLinesCarryTheirReasons) {
  struct Row {
    Status status;
    Failure failure;
    const char* line;
  } rows[] = {
      {Status::open_failed, {.kind = FailureKind::http_status, .http = 404}, "failed: a.mp4: HTTP 404"},
      {Status::incomplete, {.kind = FailureKind::disk_full, .error = ENOSPC}, "failed: a.mp4: disk full"},
      {Status::no_source, {}, "failed: a.mp4: no source"},  // no reason kept: the status
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.line);
    EXPECT_EQ(failure_line(*item("a.mp4", row.status, 0, 0, row.failure)), row.line);
  }
}

TEST(ProgressView, SummaryCountsSizeTimeAndSpeed) {
  EXPECT_EQ(summary_line(6, 1, static_cast<int64_t>(230.4 * MiB), 12.0),
            "6 complete, 1 failed, 230.4 MB in 12 s, 19.2 MB/s");
  EXPECT_EQ(summary_line(0, 0, 0, 0), "0 complete, 0 failed, 0 B in 0 s");
}

TEST(ProgressView, TerminalLineShowsPercentBytesSpeedAndTimeLeft) {
  const auto receiving = item("clip.mp4", Status::receiving, 10 * MiB, 5 * MiB / 2);
  EXPECT_EQ(progress_line(*receiving, 1.5 * MiB),
            "[ 25%] 2.5 MB of 10.0 MB      1.5 MB/s, 0:05 left    clip.mp4");
  const auto unknown = item("b.mp4", Status::receiving, 0, 700);
  EXPECT_EQ(progress_line(*unknown, std::nullopt),
            "[    ] 700 B                  receiving              b.mp4");
}

TEST(ProgressView, PipeGetsALinePerChangeAndASummary) {
  Printed out;
  ProgressView view(out.file(), Report::lines);
  const auto a = item("a.mp4", Status::queued, 0, 0);
  const auto b = item("b.mp4", Status::queued, 0, 0);
  view.update({a, b});
  view.update({a, b});  // nothing changed: nothing printed
  a->status = Status::complete_new;
  a->total = a->received = a->fetched = MiB;
  b->status = Status::open_failed;
  b->set_failure({.kind = FailureKind::http_status, .http = 403});
  view.update({a, b});
  EXPECT_EQ(view.finish({a, b}), 1);
  const std::string text = out.text();
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 6) << text;
  EXPECT_NE(text.find("download complete"), std::string::npos) << text;
  EXPECT_NE(text.find("failed: b.mp4: HTTP 403\n"), std::string::npos) << text;
  EXPECT_NE(text.find("1 complete, 1 failed, 1.0 MB in 0 s"), std::string::npos) << text;
}

TEST(ProgressView, TheSummaryCountsTheBytesThisRunReceived) {
  Printed out;
  ProgressView view(out.file(), Report::lines);
  // Resumed: 3 MB were on disk before this run, 1 MB more came.
  const auto resumed = item("resumed.mp4", Status::queued, 4 * MiB, 0);
  // Found whole on disk: nothing came.
  const auto whole = item("whole.mp4", Status::complete, 2 * MiB, 2 * MiB);
  view.update({resumed, whole});
  resumed->status = Status::receiving;
  resumed->received = 3 * MiB;  // the resume starts from what the file holds
  view.update({resumed, whole});
  resumed->received = 4 * MiB;
  resumed->fetched = MiB;
  resumed->status = Status::complete_new;
  view.update({resumed, whole});
  EXPECT_EQ(view.finish({resumed, whole}), 0);
  EXPECT_NE(out.text().find("2 complete, 0 failed, 1.0 MB in 0 s"), std::string::npos) << out.text();
}

// After Ctrl-C every stopped item is idle, as a starting one is; its last line says otherwise.
TEST(ProgressView, AnInterruptedItemsLastLineSaysWhereItStopped) {
  for (const Report report : {Report::lines, Report::terminal}) {
    SCOPED_TRACE(report == Report::lines ? "lines" : "terminal");
    Printed out;
    ProgressView view(out.file(), report);
    const auto running = item("running.mp4", Status::receiving, 4 * MiB, MiB + MiB / 2);
    const auto waiting = item("waiting.mp4", Status::queued, 0, 0);
    view.update({running, waiting});
    running->status = Status::idle;
    waiting->status = Status::idle;
    view.interrupted(*running, true);
    view.interrupted(*waiting, false);
    view.update({running, waiting});
    const std::string text = out.text();
    const std::string last_two = text.substr(text.rfind('\n', text.rfind('\n', text.size() - 2) - 1) + 1);
    EXPECT_NE(last_two.find("[ 37%] 1.5 MB of 4.0 MB       interrupted            running.mp4\n"),
              std::string::npos) << text;
    EXPECT_NE(last_two.find("[    ] 0 B                    queued                 waiting.mp4\n"),
              std::string::npos) << text;
    EXPECT_EQ(text.find("starting"), std::string::npos) << text;
  }
}

TEST(ProgressView, QuietPrintsFailuresOnly) {
  Printed out;
  ProgressView view(out.file(), Report::quiet);
  const auto a = item("a.mp4", Status::receiving, MiB, 10);
  const auto b = item("b.mp4", Status::incomplete, MiB, 10, {.kind = FailureKind::transport, .detail = "connection lost"});
  view.update({a, b});
  a->status = Status::complete;
  view.update({a, b});
  EXPECT_EQ(view.finish({a, b}), 1);
  EXPECT_EQ(out.text(), "failed: b.mp4: connection lost\n");
}

// A line of the resolution printed while items are drawn: on a terminal it takes the place of
// the drawn lines and they are drawn again under it, never moved up over it.
TEST(ProgressView, ANoteGoesAboveTheItemsDrawnAgainBelowIt) {
  const struct Row {
    Report report;
    std::string expected;  // what the note and the next update print
  } rows[] = {
      {Report::terminal, "\x1b[2F\x1b[Jfailed: x: HTTP 404\n\x1b[2K[    ] 0 B"},
      {Report::lines, "failed: x: HTTP 404\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.report == Report::lines ? "lines" : "terminal");
    Printed out;
    ProgressView view(out.file(), row.report);
    const auto a = item("a.mp4", Status::queued, 0, 0);
    const auto b = item("b.mp4", Status::queued, 0, 0);
    view.update({a, b});
    const std::size_t drawn = out.text().size();
    view.note("failed: x: HTTP 404");
    view.update({a, b});
    const std::string after = out.text().substr(drawn);
    EXPECT_EQ(after.rfind(row.expected, 0), 0u) << after;
    // The redraw below the note never goes back up over it.
    EXPECT_EQ(after.find("F", row.expected.size()), std::string::npos) << after;
  }
}

}  // namespace
}  // namespace zephyra::cli
