// The ffmpeg program started with an argument vector (no shell), its output and its complaints
// read through pipes.
#include "support/media_maker.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>

// Handed to posix_spawnp as it stands, so ffmpeg runs with the test process's own environment.
extern char** environ;

namespace zephyra::testing {
namespace {

// What one ffmpeg run left behind. When the program can't be started or overruns its limit, `err`
// carries our own message; when a pipe can't be made it stays empty, and made() then falls back to
// "ffmpeg failed".
struct Run {
  int exit_code = -1;  // -1: not started or ended by a signal
  std::string out, err;
};

// Owns one descriptor and can't be copied, so two owners never close the same number. A reset one
// holds -1, which drain() reads as "this pipe is finished" and the destructor leaves alone.
class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  ~Fd() { reset(); }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  void reset() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_;
};

// A program stuck in a loop (FFmpeg's readers have had some) must not hang the test.
constexpr auto kRunLimit = std::chrono::seconds(120);

// Both pipes are drained together, so a program that fills one never blocks on it. False when
// the program held them open past the limit.
bool drain(Fd& out_fd, Fd& err_fd, Run& run) {
  // One deadline for the whole run, not one per read: a program that keeps trickling output still
  // meets it.
  const auto deadline = std::chrono::steady_clock::now() + kRunLimit;
  Fd* fds[] = {&out_fd, &err_fd};
  std::string* sinks[] = {&run.out, &run.err};
  char buffer[65536];
  while (out_fd.get() >= 0 || err_fd.get() >= 0) {
    pollfd polled[2];
    int count = 0;
    int which[2];
    for (int i = 0; i < 2; ++i) {
      if (fds[i]->get() < 0) continue;
      polled[count] = {fds[i]->get(), POLLIN, 0};
      // Closed pipes are left out of the poll, so a slot's number is not the pipe's: once standard
      // output has ended, slot 0 is standard error and which[0] is 1, the index of its sink.
      which[count++] = i;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    // Checked before the cast below, as a negative timeout would make poll wait for ever. Less
    // than a whole millisecond left rounds down to 0 and counts as out of time.
    if (left.count() <= 0) return false;
    const int ready = ::poll(polled, count, static_cast<int>(left.count()));
    if (ready < 0 && errno != EINTR) return true;
    // A timeout or an interrupted poll goes round again, where the time left is worked out afresh.
    if (ready <= 0) continue;
    for (int k = 0; k < count; ++k) {
      // Tests for any event, not just POLLIN: a writer that closed its end may show only as
      // POLLHUP, and the read of 0 bytes that follows is what closes our end and lets the loop
      // finish.
      if (polled[k].revents == 0) continue;
      const ssize_t got = ::read(polled[k].fd, buffer, sizeof buffer);
      if (got > 0) sinks[which[k]]->append(buffer, static_cast<std::size_t>(got));
      else if (got == 0 || errno != EINTR) fds[which[k]]->reset();
    }
  }
  return true;
}

// Starts ffmpeg with the common options before the caller's, collects both its streams through
// drain(), then reaps it. The caller judges the run by `exit_code`, which becomes 0 only when
// ffmpeg itself exited with 0.
Run run_ffmpeg(std::vector<std::string> args) {
  Run run;
  args.insert(args.begin(), {"ffmpeg", "-nostdin", "-hide_banner", "-v", "error", "-y"});
  // These pointers lead into the strings of `args`, so `args` must not change from here until the
  // program has been spawned.
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  int out_pipe[2], err_pipe[2];
  // Close-on-exec keeps the four pipe ends out of the started program, which gets just the copies
  // made on descriptors 1 and 2.
  if (::pipe2(out_pipe, O_CLOEXEC) != 0) return run;
  // Owned at once, so the return below closes this pair when the second pipe can't be made.
  Fd out_read(out_pipe[0]), out_write(out_pipe[1]);
  if (::pipe2(err_pipe, O_CLOEXEC) != 0) return run;
  Fd err_read(err_pipe[0]), err_write(err_pipe[1]);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out_write.get(), 1);
  posix_spawn_file_actions_adddup2(&actions, err_write.get(), 2);
  pid_t pid = -1;
  const int spawned = ::posix_spawnp(&pid, "ffmpeg", &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // Our copies of the write ends must go before draining: while one is open the pipe never reports
  // its end, and each run would last until kRunLimit.
  out_write.reset();
  err_write.reset();
  // posix_spawnp returns the error number itself, which is why strerror gets `spawned` and not
  // errno. There is no child to wait for on this path.
  if (spawned != 0) {
    run.err = std::string("the ffmpeg program can't be started (is it on PATH? scripts/install-deps "
                          "installs it): ") + std::strerror(spawned);
    return run;
  }
  if (!drain(out_read, err_read, run)) {
    ::kill(pid, SIGKILL);
    run.err = "ffmpeg did not end within " + std::to_string(kRunLimit.count()) + " s; " + run.err;
  }
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // A program ended by a signal, our SIGKILL included, skips this and keeps -1, so made() reports
  // it as a failure.
  if (WIFEXITED(status)) run.exit_code = WEXITSTATUS(status);
  return run;
}

// Turns a run into the maker's answer by its exit code alone; complaints printed by a successful
// run are dropped. On failure `what` leads the message, and trailing newlines go so that it prints
// as one piece.
MadeMedia made(const Run& run, const std::string& path, const std::string& what) {
  if (run.exit_code == 0) return {path, {}};
  std::string error = what + ": " + (run.err.empty() ? "ffmpeg failed" : run.err);
  while (!error.empty() && error.back() == '\n') error.pop_back();
  return {{}, error};
}

bool write_file(const std::string& path, const std::string& content) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file << content;
  // Flushed before the state is read, so a write that fails only when the buffer goes out still
  // gives false, as does a file that never opened.
  return static_cast<bool>(file.flush());
}

// The length an AES-128 key must have. Some bytes may be zero, so the key has to travel as a
// std::string with its size, never as a C string.
std::string key_bytes() {
  std::random_device device;
  std::string key;
  for (int i = 0; i < 16; ++i) key += static_cast<char>(device() & 0xff);
  return key;
}

}  // namespace

MadeMedia make_clip(const std::string& folder, const ClipOptions& options) {
  const bool mp4 = options.codecs == ClipCodecs::h264_aac;
  const std::string path = folder + (mp4 ? "/clip.mp4" : "/clip.webm");
  const std::string seconds = std::to_string(options.seconds);
  // Input 0 is the picture and input 1 the tone, hence the two maps. At 25 pictures a second, "-g
  // 25" puts keyframes at pictures 0, 25 and 50 of a 3 second clip; the HLS and DASH forms copy
  // packets and can cut only there, so their one-second segments rest on it.
  std::vector<std::string> args = {
      "-f", "lavfi", "-i",
      "testsrc2=size=" + std::to_string(options.width) + "x" + std::to_string(options.height) +
          ":rate=25:duration=" + seconds,
      "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000:duration=" + seconds,
      "-map", "0:v", "-map", "1:a", "-g", "25", "-keyint_min", "25", "-pix_fmt", "yuv420p"};
  if (mp4) {
    // The zero scene threshold stops x264 from adding keyframes of its own between the regular
    // ones.
    args.insert(args.end(), {"-c:v", "libx264", "-preset", "ultrafast", "-sc_threshold", "0",
                             "-c:a", "aac", "-b:a", "64k"});
  } else {
    args.insert(args.end(), {"-c:v", "libvpx-vp9", "-deadline", "realtime", "-cpu-used", "8",
                             "-b:v", "200k", "-c:a", "libopus", "-b:a", "48k"});
  }
  args.push_back(path);
  return made(run_ffmpeg(std::move(args)), path, "making " + path);
}

MadeMedia make_hls(const std::string& clip, const std::string& folder, const HlsOptions& options) {
  std::vector<std::string> args = {"-i", clip};
  if (options.two_variants) {
    // Picture and sound are mapped twice, giving outputs v:0, a:0, v:1 and a:1. Only v:1 is
    // encoded again; the stream map then pairs them into variants 0 and 1.
    args.insert(args.end(), {"-map", "0:v", "-map", "0:a", "-map", "0:v", "-map", "0:a",
                             "-c:v:0", "copy", "-c:a", "copy", "-c:v:1", "libx264", "-preset",
                             "ultrafast", "-g", "25", "-sc_threshold", "0", "-s:v:1", "160x90",
                             "-b:v:1", "100k", "-var_stream_map", "v:0,a:0 v:1,a:1",
                             "-master_pl_name", "master.m3u8"});
  } else {
    args.insert(args.end(), {"-map", "0:v", "-map", "0:a", "-c", "copy"});
  }
  args.insert(args.end(), {"-f", "hls", "-hls_time", "1", "-hls_playlist_type", "vod"});
  if (options.aes128) {
    const std::string key_file = folder + "/key.bin";
    // The info file's first line is the URI written into the playlist, its second the path ffmpeg
    // reads the key from. Both files must exist before ffmpeg starts.
    const std::string info_file = folder + "/key.info";
    // The IV line is left out: each segment's IV is then its media sequence number.
    if (!write_file(key_file, key_bytes()) || !write_file(info_file, "key.bin\n" + key_file + "\n"))
      return {{}, "making the key of " + folder + ": can't write"};
    args.insert(args.end(), {"-hls_key_info_file", info_file});
  }
  // ffmpeg replaces %v with the variant's number, so the variants' files don't overwrite each
  // other: "v%v_seg%03d.ts" becomes "v0_seg000.ts", then "v1_seg000.ts".
  const std::string prefix = options.two_variants ? "v%v_" : "";
  std::string segment = folder + "/" + prefix + "seg%03d" + (options.fmp4 ? ".m4s" : ".ts");
  if (options.fmp4) {
    args.insert(args.end(), {"-hls_segment_type", "fmp4", "-hls_fmp4_init_filename",
                             prefix + "init.mp4"});
  }
  if (options.byte_ranges) {
    args.insert(args.end(), {"-hls_flags", "single_file"});
    // Replaces the numbered pattern, as a single file has no segment number to fill in.
    segment = folder + "/" + prefix + "all" + (options.fmp4 ? ".m4s" : ".ts");
  }
  args.insert(args.end(), {"-hls_segment_filename", segment});
  args.push_back(folder + (options.two_variants ? "/v%v.m3u8" : "/index.m3u8"));
  // With two variants the last argument is only a pattern for the media playlists; the file to
  // start from is the master that "-master_pl_name" adds.
  const std::string top = folder + (options.two_variants ? "/master.m3u8" : "/index.m3u8");
  return made(run_ffmpeg(std::move(args)), top, "making the HLS form of " + clip);
}

MadeMedia make_dash(const std::string& clip, const std::string& folder, const DashOptions& options) {
  const std::string manifest = folder + "/manifest.mpd";
  std::vector<std::string> args = {"-i", clip, "-map", "0:v", "-map", "0:a", "-c", "copy",
                                   "-f", "dash", "-seg_duration", "1", "-adaptation_sets",
                                   "id=0,streams=v id=1,streams=a"};
  if (options.single_file) {
    args.insert(args.end(), {"-single_file", "1"});
  } else {
    args.insert(args.end(), {"-use_template", "1", "-use_timeline", options.timeline ? "1" : "0"});
  }
  args.push_back(manifest);
  return made(run_ffmpeg(std::move(args)), manifest, "making the DASH form of " + clip);
}

// Decodes one kind of stream and has ffmpeg print a line for each frame to standard output ("-"),
// which run_ffmpeg() has collected in `out`.
FrameHashes framemd5(const std::string& path, char what) {
  FrameHashes hashes;
  std::vector<std::string> args;
  // A local playlist's key file ("key.bin") is no media name, which the HLS reader refuses.
  if (path.ends_with(".m3u8")) args = {"-allowed_extensions", "ALL"};
  args.insert(args.end(), {"-i", path, "-map", std::string("0:") + what, "-f", "framemd5", "-"});
  const Run run = run_ffmpeg(std::move(args));
  if (run.exit_code != 0) {
    // The file holds no stream of that kind: no frames, which is no failure.
    if (run.err.find("matches no streams") != std::string::npos) return hashes;
    hashes.error = "decoding " + path + ": " + (run.err.empty() ? "ffmpeg failed" : run.err);
    return hashes;
  }
  std::istringstream lines(run.out);
  for (std::string line; std::getline(lines, line);)
    if (!line.empty() && line.front() != '#') hashes.lines.push_back(line);
  return hashes;
}

// Searches from the right, first for the comma before the hash, then for the one before the size:
// "0, 5, 5, 1, 86400, ab12" gives " 86400, ab12", padding kept. A line with fewer than two fields
// to drop is handled too: with no comma, or just one past its start, it comes back whole.
std::vector<std::string> FrameHashes::contents() const {
  std::vector<std::string> contents;
  for (const std::string& line : lines) {
    // stream, dts, pts, duration, size, hash: the last two
    std::size_t comma = line.rfind(',');
    if (comma != std::string::npos && comma > 0) comma = line.rfind(',', comma - 1);
    contents.push_back(comma == std::string::npos ? line : line.substr(comma + 1));
  }
  return contents;
}

}  // namespace zephyra::testing
