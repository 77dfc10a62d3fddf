// bench_soak [--videos N] [--cycles K] [--seed S]: zephyra-cli against the demo site with its
// fault modes. Part one runs the program over N videos with --max 4, kills it with SIGKILL at
// random moments for K cycles, resumes with --restore, checks after every kill that each file
// on disk is a prefix of its stream, and at the end that each is whole; it prints
// "K cycles, N files, C corrupted, R range resumes". The kill cycles run with four connections
// per file (parts tried from 256 KiB left): each side file must hold a prefix of its part too,
// and none may be left at the end. Part two is the fault table: one run of
// the transfer engine per fault, printing the outcome and the reason; among them servers and
// files that don't play by the rules (a cache that ignores If-Range, side files swapped for
// links, a disk just large enough).
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "demo_site/demo_site.h"
#include "demo_site/video_pages.h"
#include "platform/net/inet.h"
#include "talvik_proc/download_table.h"
#include "talvik_proc/download_worker.h"
#include "talvik_proc/fetch.h"
#include "talvik_proc/segment_policy.h"
#include "talvik_proc/side_files.h"
#include "talvik_proc/sidecar.h"

namespace {

namespace fs = std::filesystem;
using namespace zephyra;
using Clock = std::chrono::steady_clock;

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class Scratch {
 public:
  Scratch() {
    std::string pattern = (fs::temp_directory_path() / "zephyra-soak-XXXXXX").string();
    path_ = ::mkdtemp(pattern.data());
  }
  ~Scratch() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// One stream per video, so the file of a video is known by its size and seed.
struct SoakVideo {
  demo::DemoVideo video;
  demo::StreamOptions options;
};

std::vector<SoakVideo> soak_catalog(int count, std::mt19937& random) {
  std::vector<SoakVideo> videos;
  std::uniform_int_distribution<int64_t> size(400'000, 3'000'000);
  for (int i = 0; i < count; ++i) {
    SoakVideo v;
    v.video.id = "soak" + std::to_string(i);
    v.video.title = "Soak video " + std::to_string(i);
    const auto seed = static_cast<uint32_t>(1000 + i);
    v.video.streams = {{"large", "video/mp4", size(random), seed}};
    v.options.seed = seed;
    // Fault modes by turn: some with validators, some whose server ignores ranges, and cuts
    // (pace()). A stream without Content-Length is left to the fault table: the resolver
    // queues only streams whose size its probe learns.
    if (i % 4 == 0) v.options.etag = "\"soak" + std::to_string(i) + "\"";
    v.options.honour_range = i % 5 != 4;
    videos.push_back(v);
  }
  return videos;
}

class Soak {
 public:
  Soak(int count, std::mt19937& random) : random_(random), videos_(soak_catalog(count, random)) {
    std::vector<demo::DemoVideo> plain;
    for (const auto& v : videos_) plain.push_back(v.video);
    demo::add_video_site(site_, plain);
    site_.start();
  }

  // Every stream at this pace; `cut` also cuts some connections at a random point.
  void pace(int64_t bytes_per_second, bool cut) {
    // Routes set again start their count afresh: what they sent so far is kept here.
    sent_before_ += bytes_sent();
    for (const auto& v : videos_) {
      demo::StreamOptions o = v.options;
      o.drip_bytes_per_second = bytes_per_second;
      std::uniform_int_distribution<int64_t> at(1, v.video.streams[0].size - 1);
      o.cut_after = cut && std::uniform_int_distribution<int>(0, 3)(random_) == 0 ? at(random_) : -1;
      site_.add_stream(demo::stream_path(v.video, 0), v.video.streams[0].size, o);
    }
  }

  pid_t spawn(std::vector<std::string> args) {
    args.insert(args.begin(), ZEPHYRA_CLI);
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> env = {"ZEPHYRA_SITE=127.0.0.1:" + std::to_string(site_.port()),
                                    "XDG_CONFIG_HOME=" + (home_.path() / "config").string(),
                                    "HOME=" + home_.path().string(), "PATH=/usr/bin:/bin",
                                    // Parts for files this small: from 256 KiB left, 64 KiB long.
                                    "ZEPHYRA_SEGMENT_THRESHOLDS=262144,65536,100"};
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const std::string log = (home_.path() / "out.txt").string();
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    if (posix_spawn(&pid, ZEPHYRA_CLI, &actions, nullptr, argv.data(), envp.data()) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
  }

  static int wait_exit(pid_t pid) {
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }

  // Files on disk that are not a prefix of their stream (or, with `whole`, not the whole stream),
  // each counted once over the soak.
  int check(bool whole) {
    int bad = 0;
    for (const auto& v : videos_) {
      const auto& stream = v.video.streams[0];
      bool found = false;
      if (fs::exists(videos_dir())) {
        for (const auto& entry : fs::directory_iterator(videos_dir())) {
          if (entry.path().extension() == ".info") continue;
          const std::string name = entry.path().filename().string();
          const std::string side_mark = v.video.title + ".mp4.part-";
          if (name.starts_with(side_mark)) {
            // A part fetched ahead: the stream's bytes from its start, never past the end.
            const int64_t start = std::atoll(name.c_str() + side_mark.size());
            const std::string bytes = read_file(entry.path());
            const bool fits = start > 0 && start + static_cast<int64_t>(bytes.size()) <= stream.size &&
                              bytes == demo::stream_bytes(stream.seed, start, static_cast<int64_t>(bytes.size()));
            if (whole) ++side_files_left_;
            if (!fits && corrupted_.insert({v.video.id + name, true}).second) {
              ++bad;
              std::fprintf(stderr, "corrupted side file: %s\n", name.c_str());
            }
            continue;
          }
          if (name != v.video.title + ".mp4") continue;
          found = true;
          const std::string bytes = read_file(entry.path());
          const bool prefix = static_cast<int64_t>(bytes.size()) <= stream.size &&
                              bytes == demo::stream_bytes(stream.seed, 0, static_cast<int64_t>(bytes.size()));
          const bool ok = prefix && (!whole || static_cast<int64_t>(bytes.size()) == stream.size);
          if (!ok && corrupted_.insert({v.video.id, true}).second) {
            ++bad;
            const std::string want = demo::stream_bytes(stream.seed, 0, stream.size);
            std::size_t at = 0;
            while (at < bytes.size() && at < want.size() && bytes[at] == want[at]) ++at;
            std::fprintf(stderr, "corrupted: %s (%s) %zu of %lld bytes, first difference at %zu%s\n",
                         v.video.id.c_str(), entry.path().filename().c_str(), bytes.size(),
                         static_cast<long long>(stream.size), at, whole ? " (at the end)" : "");
          }
        }
      }
      if (whole && !found && corrupted_.insert({v.video.id, true}).second) {
        ++bad;
        std::fprintf(stderr, "missing: %s\n", v.video.id.c_str());
      }
    }
    return bad;
  }

  int range_resumes() const {
    int ranged = 0;
    for (const auto& v : videos_)
      for (const auto& r : site_.requests_for(demo::stream_path(v.video, 0))) ranged += !r.header("Range").empty();
    return ranged;
  }

  int stream_requests() const {
    int all = 0;
    for (const auto& v : videos_) all += static_cast<int>(site_.requests_for(demo::stream_path(v.video, 0)).size());
    return all;
  }

  // Body bytes the site handed to its sockets for the streams, over the whole soak.
  int64_t bytes_sent() const {
    int64_t sum = 0;
    for (const auto& v : videos_) sum += site_.body_bytes_sent(demo::stream_path(v.video, 0));
    return sum;
  }

  void wait_for_output() const {
    const fs::path log = home_.path() / "out.txt";
    for (int i = 0; i < 2000; ++i) {
      std::error_code ignored;
      if (fs::file_size(log, ignored) > 0 && !ignored) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }

  std::string videos_dir() const { return (home_.path() / "videos").string(); }
  int64_t total_bytes() const {
    int64_t sum = 0;
    for (const auto& v : videos_) sum += v.video.streams[0].size;
    return sum;
  }

 private:
  std::mt19937& random_;
  std::vector<SoakVideo> videos_;
  demo::DemoSite site_;
  Scratch home_;
  std::map<std::string, bool> corrupted_;

 public:
  int side_files_left_ = 0;
  int64_t sent_before_ = 0;
};

void soak(int count, int cycles, std::mt19937& random) {
  Soak s(count, random);
  int corrupted = 0;
  std::uniform_int_distribution<int> moment(150, 1500);
  for (int cycle = 0; cycle < cycles; ++cycle) {
    s.pace(1'500'000, true);
    const pid_t pid = cycle == 0 ? s.spawn({"--dir", s.videos_dir(), "--max", "4", "--connections", "4", "soak"})
                                 : s.spawn({"--dir", s.videos_dir(), "--max", "4", "--connections", "4", "--restore"});
    // The first run is killed only once every video is resolved and listed, so that --restore
    // knows them all; it prints its first progress line then.
    if (cycle == 0) s.wait_for_output();
    std::this_thread::sleep_for(std::chrono::milliseconds(moment(random)));
    ::kill(pid, SIGKILL);
    Soak::wait_exit(pid);
    corrupted += s.check(false);
  }
  // The end: no more faults; a few runs at most, since a run ends once each file has had its go.
  s.pace(0, false);
  int code = -1;
  for (int run = 0; run < 4 && code != 0; ++run)
    code = Soak::wait_exit(s.spawn({"--dir", s.videos_dir(), "--max", "4", "--connections", "4", "--restore"}));
  corrupted += s.check(true);
  const int resumes = s.range_resumes();
  std::printf("%d cycles, %d files, %d corrupted, %d range resumes (last run exit %d, %.1f MB), %d side files left\n",
              cycles, count, corrupted, resumes, code, static_cast<double>(s.total_bytes()) / 1e6, s.side_files_left_);
  // Whatever the site sent beyond the files' sizes was thrown away: probes, answers replaced,
  // bytes in flight at a kill, and the overlap compared on resumes without a validator.
  const int64_t thrown = s.sent_before_ + s.bytes_sent() - s.total_bytes();
  std::printf("%d stream requests: %d ranged resumes, %d whole (size probes, first requests); "
              "%.1f MB sent beyond the files (%.0f KB per resume)\n",
              s.stream_requests(), resumes, s.stream_requests() - resumes, static_cast<double>(thrown) / 1e6,
              resumes ? static_cast<double>(thrown) / 1e3 / resumes : 0.0);
}

// ---- the fault table: one run of the engine per fault ----

const char* status_name(Status s) {
  switch (s) {
    case Status::queued: return "queued";
    case Status::idle: return "idle";
    case Status::receiving: return "receiving";
    case Status::complete_new: return "complete_new";
    case Status::complete: return "complete";
    case Status::incomplete: return "incomplete";
    case Status::no_source: return "no_source";
    case Status::open_failed: return "open_failed";
    case Status::pause_request: return "pause_request";
    case Status::delete_request: return "delete_request";
  }
  return "?";
}

constexpr int64_t kRowSize = 2'000'000;

// What the rows' runs follow; SmallParts changes it for a scope.
RunPolicy& row_policy() {
  static RunPolicy policy;
  return policy;
}

struct Row {
  demo::DemoSite site;
  Scratch dir;
  DownloadTable table;
  std::shared_ptr<Tinetfile> item;

  explicit Row(demo::StreamOptions o, int64_t probed = kRowSize, const fs::path& folder = {}) {
    site.start();
    site.add_stream("/v", kRowSize, o);
    const std::string where = folder.empty() ? dir.path().string() : folder.string();
    table.add_download(site.base_url() + "/v", where, "clip", "mp4", "vid", probed);
    item = table.at(0);
  }
  void run() {
    item->status = Status::idle;
    download_worker(item, claim_run(*item), row_policy());
  }
  std::string file() const { return item->path; }
  bool exact(uint32_t seed) const {
    return read_file(file()) == demo::stream_bytes(seed, 0, kRowSize);
  }
};

void print_row(const char* fault, const Row& row, const std::string& note) {
  std::printf("%-44s %-13s %-52s %s\n", fault, status_name(row.item->status.load()),
              row.item->reason().empty() ? "-" : row.item->reason().c_str(), note.c_str());
}

demo::StreamOptions stream(uint32_t seed = 7) {
  demo::StreamOptions o;
  o.seed = seed;
  return o;
}

// The bytes kept after a cut at `cut` are still the stream's first bytes, untouched.
std::string kept_note(const Row& row, uint32_t seed, int64_t cut) {
  const std::string bytes = read_file(row.file());
  if (static_cast<int64_t>(bytes.size()) == cut && bytes == demo::stream_bytes(seed, 0, cut))
    return "partial file kept (" + std::to_string(cut) + " bytes)";
  return bytes == demo::stream_bytes(seed, 0, kRowSize) ? "exact" : "WRONG BYTES (" + std::to_string(bytes.size()) + ")";
}

// Answers that can't be the rest of the stream, a body past the size known, a folder gone, and
// what a resume costs.
void odd_answers() {
  const int64_t cut = kRowSize * 4 / 10;
  struct Odd {
    const char* fault;
    demo::StreamOptions resume;
  } odd[] = {
      {"expired link: 200 text/html page on resume", {.fault_page = "<html>link expired</html>"}},
      {"206 at another offset than asked", {.part_shift = 4096}},
      {"206 from byte 0 to a resume", {.part_from_start = true}},
  };
  for (const Odd& o : odd) {
    auto first = stream();
    first.etag = "\"v\"";
    first.cut_after = cut;
    Row row(first);
    row.run();
    auto second = o.resume;
    second.seed = 7;
    second.etag = "\"v\"";
    row.site.add_stream("/v", kRowSize, second);
    row.run();
    const std::string outcome = status_name(row.item->status.load());
    const std::string reason = row.item->reason();
    std::string note = kept_note(row, 7, cut);
    row.site.add_stream("/v", kRowSize, {.seed = 7, .etag = "\"v\""});
    row.run();
    note += std::string(", next run ") + status_name(row.item->status.load()) + (row.exact(7) ? " exact" : " WRONG BYTES");
    std::printf("%-44s %-13s %-52s %s\n", o.fault, outcome.c_str(), reason.c_str(), note.c_str());
  }
  {
    Row row({.seed = 7, .content_length = false, .extra_bytes = 3 * kRowSize});
    row.run();
    print_row("chunked body 4x the probed size", row, std::to_string(fs::file_size(row.file())) + " bytes kept");
  }
  {
    Scratch parent;
    const fs::path folder = parent.path() / "videos";
    fs::create_directory(folder);
    Row row({.seed = 7, .drip_bytes_per_second = 1'000'000}, kRowSize, folder);
    std::thread remover([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(500));
      fs::remove_all(folder);
    });
    row.run();
    remover.join();
    print_row("save folder removed during the transfer", row, fs::exists(row.file()) ? "file there" : "no file");
  }
  for (const bool tagged : {true, false}) {
    auto o = stream();
    o.cut_after = kRowSize / 2;
    if (tagged) o.etag = "\"v\"";
    Row row(o);
    row.run();
    o.cut_after = -1;
    row.site.add_stream("/v", kRowSize, o);
    row.site.clear_requests();
    row.run();
    const int64_t thrown = row.site.body_bytes_sent("/v") - (kRowSize - kRowSize / 2);
    print_row(tagged ? "resume, with ETag" : "resume, no validator", row,
              std::to_string(row.site.requests_for("/v").size()) + " request(s), " + std::to_string(thrown) +
                  " bytes sent again" + (row.exact(7) ? ", exact" : ", WRONG BYTES"));
  }
}

// Parts for a file of kRowSize: from 256 KiB left, 64 KiB long, measured every 100 ms.
class SmallParts {
 public:
  explicit SmallParts(int connections) : saved_(row_policy().segments) {
    SegmentPolicy& policy = row_policy().segments;
    policy = SegmentPolicy{};
    policy.connections = connections;
    policy.min_left = 256 << 10;
    policy.min_part = 64 << 10;
    policy.measure = std::chrono::milliseconds(100);
  }
  ~SmallParts() { row_policy().segments = saved_; }
  SmallParts(const SmallParts&) = delete;
  SmallParts& operator=(const SmallParts&) = delete;

 private:
  SegmentPolicy saved_;
};

// What a killed run of four connections leaves: the first 40 % in the file, two parts beside
// it, half fetched each, and the sidecar naming them.
void leave_killed_run(const Row& row, uint32_t seed, const std::string& etag) {
  const int64_t prefix = kRowSize * 4 / 10, first = kRowSize * 6 / 10, second = kRowSize * 8 / 10;
  std::ofstream(row.file(), std::ios::binary) << demo::stream_bytes(seed, 0, prefix);
  for (const int64_t start : {first, second})
    std::ofstream(side_file_path(row.file(), start), std::ios::binary) << demo::stream_bytes(seed, start, kRowSize / 10);
  write_sidecar(sidecar_path(folder_of(row.file()), "vid"),
                {kRowSize, row.file(), "clip", "mp4", etag, {{first, kRowSize / 10}, {second, kRowSize / 10}}});
}

// Servers and files that don't play by the rules: a cache that ignores If-Range, side files
// swapped for links out of the folder, a disk just large enough for the file.
void untrusted() {
  for (const bool parts : {false, true}) {
    const SmallParts policy(parts ? 4 : 1);
    auto o = stream();
    o.etag = "\"old\"";
    o.cut_after = kRowSize / 2;
    Row row(o);
    if (parts) leave_killed_run(row, 7, "\"old\"");
    else row.run();
    auto replaced = stream(8);
    replaced.etag = "\"new\"";
    replaced.ignore_if_range = true;
    row.site.add_stream("/v", kRowSize, replaced);
    row.run();
    print_row(parts ? "If-Range ignored, new version, parts on disk" : "If-Range ignored, new version on resume", row,
              row.exact(8) ? "new bytes, exact" : "WRONG BYTES");
  }
  {
    const SmallParts policy(4);
    Row row({.seed = 7, .etag = "\"v\""});
    leave_killed_run(row, 7, "\"v\"");
    Scratch outside;
    int swapped = 0;
    for (const auto& entry : fs::directory_iterator(folder_of(row.file()))) {
      const std::string name = entry.path().filename().string();
      if (name.find(".part-") == std::string::npos) continue;
      const fs::path target = outside.path() / name;
      fs::rename(entry.path(), target);
      fs::create_symlink(target, entry.path());
      ++swapped;
    }
    row.run();
    int untouched = 0;
    for (const auto& entry : fs::directory_iterator(outside.path()))
      untouched += fs::file_size(entry.path()) == static_cast<uintmax_t>(kRowSize / 10);
    print_row("side files swapped for links out of the folder", row,
              std::string(row.exact(7) ? "exact" : "WRONG BYTES") + ", " + std::to_string(untouched) + " of " +
                  std::to_string(swapped) + " outside files untouched");
  }
  {
    Scratch mount_point;
    const std::string size = "size=" + std::to_string(kRowSize + (64 << 10));
    if (::mount("tmpfs", mount_point.path().c_str(), "tmpfs", 0, size.c_str()) != 0) {
      std::printf("%-44s %s\n", "disk just large enough, 4 connections", "skipped: mounting a tmpfs is not permitted here");
    } else {
      {
        const SmallParts policy(4);
        Row row({.seed = 7, .drip_bytes_per_second = 1'000'000, .etag = "\"v\""}, kRowSize, mount_point.path());
        row.run();
        print_row("disk just large enough, 4 connections", row,
                  std::string(row.exact(7) ? "exact" : "WRONG BYTES") + ", " +
                      std::to_string(row.site.most_answers_at_once("/v")) + " connection(s) at once");
      }
      ::umount(mount_point.path().c_str());
    }
  }
}

void fault_table() {
  std::printf("%-44s %-13s %-52s %s\n", "fault", "outcome", "reason", "file");
  {
    auto o = stream();
    o.cut_after = kRowSize * 6 / 10;
    Row row(o);
    row.run();
    print_row("cut at 60%", row, std::to_string(fs::file_size(row.file())) + " bytes kept");
  }
  {
    auto o = stream();
    o.content_length = false;
    o.cut_after = kRowSize * 6 / 10;
    Row row(o);
    row.run();
    print_row("no length + cut at 60% (probed size known)", row,
              std::to_string(fs::file_size(row.file())) + " bytes kept");
  }
  for (const bool tagged : {true, false}) {
    auto o = stream();
    o.cut_after = kRowSize / 2;
    if (tagged) o.etag = "\"old\"";
    Row row(o);
    row.run();
    auto replaced = stream(8);
    if (tagged) replaced.etag = "\"new\"";
    row.site.add_stream("/v", kRowSize, replaced);
    row.run();
    print_row(tagged ? "changed content, with ETag" : "changed content, no validator", row,
              row.exact(8) ? "new bytes, exact" : "WRONG BYTES");
  }
  {
    auto o = stream();
    o.cut_after = kRowSize / 2;
    Row row(o);
    row.run();
    o.cut_after = -1;
    o.honour_range = false;
    row.site.add_stream("/v", kRowSize, o);
    row.run();
    print_row("200 to a range", row, row.exact(7) ? "exact" : "WRONG BYTES");
  }
  for (const int status : {416, 500}) {
    auto o = stream();
    o.status = status;
    Row row(o);
    row.run();
    print_row(status == 416 ? "416 to every request" : "500", row,
              fs::exists(row.file()) ? "file written" : "no file");
  }
  {
    auto o = stream();
    o.etag = "\"v\"";
    Row row(o);
    row.run();
    row.run();
    print_row("416 to the resume of a whole file", row, row.exact(7) ? "exact" : "WRONG BYTES");
  }
  odd_answers();
  untrusted();
  {
    // The page limit shortened from 60 s to 3 s, so the row takes seconds.
    const inet::Limits saved = inet::limits();
    inet::set_limits({3, saved.low_speed_seconds, saved.low_speed_bytes});
    demo::DemoSite site;
    site.start();
    auto o = stream();
    o.drip_bytes_per_second = 2;
    site.add_stream("/watch", 100000, o);
    const auto start = Clock::now();
    const FetchedText page = fetch_text(site.base_url() + "/watch");
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    inet::set_limits(saved);
    std::printf("%-44s %-13s %-52s %s\n", "drip page at 2 bytes/s (page limit 3 s)", "ended",
                ("after " + std::to_string(seconds).substr(0, 4) + " s").c_str(),
                (std::to_string(page.content.size()) + " bytes of 100000").c_str());
  }
  {
    const inet::Limits saved = inet::limits();
    inet::set_limits({saved.page_seconds, 2, 1000});
    auto o = stream();
    o.drip_bytes_per_second = 100;
    Row row(o);
    row.run();
    inet::set_limits(saved);
    print_row("stream below the low-speed limit (1000 B/s 2 s)", row, "");
  }
  {
    Scratch mount_point;
    if (::mount("tmpfs", mount_point.path().c_str(), "tmpfs", 0, "size=1m") != 0) {
      std::printf("%-44s %s\n", "full disk (1 MiB tmpfs)", "skipped: mounting a tmpfs is not permitted here");
    } else {
      {
        Row row(stream(), kRowSize, mount_point.path());
        row.run();
        print_row("full disk (1 MiB tmpfs)", row,
                  std::to_string(fs::file_size(row.file())) + " bytes kept");
      }
      ::umount(mount_point.path().c_str());
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  int videos = 12, cycles = 30;
  unsigned seed = 1;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string arg = argv[i];
    if (arg == "--videos") videos = std::atoi(argv[i + 1]);
    if (arg == "--cycles") cycles = std::atoi(argv[i + 1]);
    if (arg == "--seed") seed = static_cast<unsigned>(std::atoi(argv[i + 1]));
  }
  std::mt19937 random(seed);
  soak(videos, cycles, random);
  fault_table();
  return 0;
}
