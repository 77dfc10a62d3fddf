// zephyra-cli fetching streams from nginx on loopback, beside the tools people reach for, in the
// same run, round by round (every program of a case once per round, in turn), medians side by
// side with each goal and every program's peak resident size:
//   a 30-segment 720p HLS behind limit_rate 1m (per connection): aria2c -j8 over the very segment
//   addresses the playlist names (no join: the bytes alone), and ffmpeg -i PLAYLIST -c copy;
//   a direct link to a 1 GiB file against the same file as the site's stream (a watch page's).
// The media is made once by the ffmpeg program and kept in the folder; files are on a memory
// file system, so no disk decides. nginx runs with a configuration of its own.
//
//   bench_streams [--runs 5] [--segments 30] [--whole-mib 1024] [--cases hls,direct]
//                 [--dir /dev/shm/zephyra-bench-streams]
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "bench_support.h"
#include "nginx_bench.h"
#include "demo_site/demo_site.h"
#include "demo_site/video_pages.h"

namespace {

namespace fs = std::filesystem;
using zephyra::bench::free_port;
using zephyra::bench::same_file;
using zephyra::bench::write_text;
using Clock = std::chrono::steady_clock;
constexpr const char* kProgram = "bench_streams";
const std::string kZephyra = "zephyra-cli";
const std::string kAria = "aria2c -j8";
const std::string kFfmpeg = "ffmpeg -c copy";
const std::string kSiteStream = "zephyra-cli site stream";

struct Sample {
  double seconds = 0;
  long peak_kib = 0;
  bool ok = false;
};

// Runs a program to its end, its output dropped; its time, its peak resident size and whether it
// exited 0.
Sample run(std::vector<std::string> args, const std::vector<std::string>& env = {}) {
  Sample s;
  const auto start = Clock::now();
  const int code = zephyra::bench::run_reading_lines(std::move(args), env, [](const std::string&, double) {},
                                                     &s.peak_kib);
  s.seconds = std::chrono::duration<double>(Clock::now() - start).count();
  s.ok = code == 0;
  return s;
}

// Frames of a file's video as the ffmpeg program decodes them (their hashes, times left out).
std::string frames_of(const std::string& path) {
  const std::string out = path + ".frames";
  if (!run({"ffmpeg", "-v", "error", "-y", "-i", path, "-map", "0:v", "-f", "framemd5", out}).ok) return {};
  std::ifstream in(out);
  std::string frames;
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    frames += line.substr(line.rfind(',') + 1) + "\n";
  }
  fs::remove(out);
  return frames;
}

// The HLS form of a 720p clip, `segments` segments of 2 s, made once: playlist and segments
// under `folder`, the clip beside them for the frames it must give. 6 Mbit/s makes a segment
// about 1.5 MB: nginx lets every answer have its first second's bytes at once, so a segment under
// 1 MB would never meet limit_rate 1m at all.
void make_hls(const std::string& folder, int segments) {
  if (fs::exists(folder + "/media.m3u8")) return;
  fs::create_directories(folder + ".making");
  const std::string seconds = std::to_string(segments * 2);
  const Sample made = run({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "testsrc2=size=1280x720:rate=30",
                           "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000", "-t", seconds,
                           "-c:v", "libx264", "-preset", "veryfast", "-b:v", "6M", "-g", "60", "-keyint_min", "60",
                           "-sc_threshold", "0", "-c:a", "aac", "-b:a", "128k", folder + ".making/clip.mp4"});
  const Sample cut = made.ok ? run({"ffmpeg", "-v", "error", "-y", "-i", folder + ".making/clip.mp4", "-c", "copy",
                                    "-f", "hls", "-hls_time", "2", "-hls_playlist_type", "vod",
                                    "-hls_segment_filename", folder + ".making/seg%03d.ts",
                                    folder + ".making/media.m3u8"})
                             : made;
  if (!cut.ok) zephyra::bench::fail_run(kProgram, "the ffmpeg program could not make the HLS media");
  fs::rename(folder + ".making", folder);
}

// The segment addresses the playlist names, as aria2c's input.
std::vector<std::string> segment_names(const std::string& playlist) {
  std::ifstream in(playlist);
  std::vector<std::string> names;
  for (std::string line; std::getline(in, line);)
    if (!line.empty() && line[0] != '#') names.push_back(line);
  return names;
}

// The one file a run left in `out` (the history's sidecar aside), empty when none.
std::string only_file(const std::string& out) {
  std::string found;
  for (const auto& e : fs::directory_iterator(out))
    if (e.path().extension() != ".info") found = e.path().string();
  return found;
}

struct Goal {
  std::string peer;
  double most;
};

struct Case {
  std::string key;
  std::string title;
  std::vector<std::string> order;
  std::vector<Goal> goals;
};

}  // namespace

int main(int argc, char** argv) {
  int runs = 5, segments = 30;
  int64_t whole_mib = 1024;
  std::string dir = "/dev/shm/zephyra-bench-streams";
  std::string cases_arg = "hls,direct";
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string arg = argv[i];
    if (arg == "--runs") runs = std::atoi(argv[i + 1]);
    else if (arg == "--segments") segments = std::atoi(argv[i + 1]);
    else if (arg == "--whole-mib") whole_mib = std::atoll(argv[i + 1]);
    else if (arg == "--dir") dir = argv[i + 1];
    else if (arg == "--cases") cases_arg = argv[i + 1];
  }
  const auto wanted = [&](const char* key) { return ("," + cases_arg + ",").find(std::string(",") + key + ",") != std::string::npos; };
  if (!run({"nginx", "-v"}).ok) zephyra::bench::fail_run(kProgram, "no nginx: run scripts/install-bench-deps");
  if (!run({"ffmpeg", "-version"}).ok) zephyra::bench::fail_run(kProgram, "no ffmpeg program: run scripts/install-deps");
  for (const char* sub : {"/www/watch", "/www/videoplayback"}) fs::create_directories(dir + sub);
  setenv("no_proxy", "127.0.0.1", 1);

  const std::string media = dir + "/www/hls" + std::to_string(segments);
  if (wanted("hls")) make_hls(media, segments);
  const int port = free_port();
  const std::string base = "http://127.0.0.1:" + std::to_string(port);
  // The direct link and the site's stream are one file; the watch page names it.
  const zephyra::demo::DemoVideo video{"streamsWhole", "Streams whole", {{"large", "video/mp4", whole_mib << 20, 7}}};
  const std::string whole = dir + "/www" + zephyra::demo::stream_path(video, 0);
  if (wanted("direct")) {
    fs::create_directories(fs::path(whole).parent_path());
    if (!fs::exists(whole) || static_cast<int64_t>(fs::file_size(whole)) != (whole_mib << 20)) {
      std::ofstream out(whole, std::ios::binary);
      std::vector<char> block(1 << 20);
      for (int64_t at = 0; at < (whole_mib << 20); at += static_cast<int64_t>(block.size())) {
        zephyra::demo::fill_stream_bytes(7, at, block.data(), block.size());
        out.write(block.data(), static_cast<std::streamsize>(block.size()));
      }
    }
    write_text(dir + "/www/watch/" + video.id + ".html", zephyra::demo::watch_page(video, base));
    fs::create_directories(dir + "/www/media");
    fs::remove(dir + "/www/media/whole.mp4");
    fs::create_symlink(whole, dir + "/www/media/whole.mp4");
  }
  const pid_t nginx = zephyra::bench::start_nginx(kProgram, dir,
             "  access_log off;\n"
             "  types { application/vnd.apple.mpegurl m3u8; video/mp2t ts; video/mp4 mp4; }\n"
             "  server { listen 127.0.0.1:" + std::to_string(port) + "; root " + dir + "/www;\n"
             "    location = /watch { default_type \"text/html; charset=utf-8\"; try_files /watch/$arg_v.html =404; }\n"
             "    location /hls" + std::to_string(segments) + "/ { limit_rate 1m; }\n"
             "    location /videoplayback/ { default_type video/mp4; }\n  }\n");

  std::vector<Case> cases;
  if (wanted("hls"))
    cases.push_back({"hls", std::to_string(segments) + " x 2 s 720p HLS, limit_rate 1m", {kZephyra, kAria, kFfmpeg},
                     {{kAria, 1.3}, {kFfmpeg, 0.3}}});
  if (wanted("direct"))
    cases.push_back({"direct", "direct link " + std::to_string(whole_mib) + " MiB", {kZephyra, kSiteStream},
                     {{kSiteStream, 1.05}}});
  // Another site's addresses: the same server under another name than the site's.
  const std::string elsewhere = "http://localhost:" + std::to_string(port);
  const std::string playlist = elsewhere + "/hls" + std::to_string(segments) + "/media.m3u8";
  const std::string list_file = dir + "/segments.txt";
  if (wanted("hls")) {
    std::ofstream list(list_file);
    for (const std::string& name : segment_names(media + "/media.m3u8"))
      list << base << "/hls" << segments << "/" << name << "\n  out=" << name << "\n";
  }
  const std::string clip_frames = wanted("hls") ? frames_of(media + "/clip.mp4") : std::string();
  const std::string site = "ZEPHYRA_SITE=127.0.0.1:" + std::to_string(port);
  const std::string config = "XDG_CONFIG_HOME=" + dir + "/config";

  std::printf("medians of %d rounds, the programs of a case in turn in every round\n", runs);
  std::printf("%-36s %-24s %9s %10s  %s\n", "case", "program", "median s", "peak MiB", "runs (s)");
  int missed = 0;
  for (const Case& c : cases) {
    std::map<std::string, std::vector<double>> seconds, peaks;
    std::map<std::string, bool> exact;
    const std::string out = dir + "/out";
    for (int r = 0; r < runs; ++r) {
      for (const std::string& who : c.order) {
        fs::remove_all(out);
        fs::create_directories(out);
        fs::remove_all(dir + "/config");
        fs::create_directories(dir + "/config");
        Sample s;
        bool right = false;
        if (c.key == "hls") {
          if (who == kZephyra) {
            s = run({ZEPHYRA_CLI, "--quiet", "--retries", "0", "--dir", out, playlist}, {config});
            right = s.ok && frames_of(only_file(out)) == clip_frames;
          } else if (who == kAria) {
            s = run({"aria2c", "-q", "-j8", "-i", list_file, "-d", out});
            right = s.ok && same_file(out + "/seg000.ts", media + "/seg000.ts");
          } else {
            s = run({"ffmpeg", "-v", "error", "-y", "-i", playlist, "-c", "copy", out + "/clip.mp4"});
            right = s.ok && frames_of(out + "/clip.mp4") == clip_frames;
          }
        } else {
          const std::string address = who == kZephyra ? elsewhere + "/media/whole.mp4" : base + "/watch?v=" + video.id;
          s = run({ZEPHYRA_CLI, "--quiet", "--retries", "0", "--force", "--dir", out, address}, {site, config});
          right = s.ok && same_file(only_file(out), whole);
        }
        seconds[who].push_back(s.seconds);
        peaks[who].push_back(static_cast<double>(s.peak_kib) / 1024.0);
        exact.try_emplace(who, true);
        exact[who] = exact[who] && right;
      }
    }
    fs::remove_all(out);
    for (const std::string& who : c.order) {
      std::ostringstream all;
      for (double v : seconds[who]) all << (all.tellp() > 0 ? " " : "") << std::fixed << std::setprecision(2) << v;
      std::printf("%-36s %-24s %9.3f %10.1f  %s%s\n", c.title.c_str(), who.c_str(), zephyra::bench::median(seconds[who]),
                  zephyra::bench::median(peaks[who]), all.str().c_str(), exact[who] ? "" : "  NOT EXACT");
    }
    for (const Goal& g : c.goals) {
      const double ratio = zephyra::bench::median(seconds[kZephyra]) / zephyra::bench::median(seconds[g.peer]);
      const bool met = ratio <= g.most && exact[kZephyra];
      missed += !met;
      std::printf("%-36s %-24s %8.2fx of %s, goal at most %.2fx: %s\n", "", kZephyra.c_str(), ratio, g.peer.c_str(),
                  g.most, met ? "met" : "MISSED");
    }
    std::fflush(stdout);
  }
  kill(nginx, SIGTERM);
  waitpid(nginx, nullptr, 0);
  return missed == 0 ? 0 : 2;
}
