// One large stream from the local site over loopback into a RAM folder, fetched in turn by our
// worker, by curl and by wget. Each client runs in a process of its own so its CPU time is its
// own; the site runs in another process.
//
//   bench_transfer [--size-mib N] [--rounds R] [--dir /dev/shm/zephyra-bench]
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "demo_site/demo_site.h"
#include "talvik_proc/download_table.h"
#include "talvik_proc/download_worker.h"
#include "bench_support.h"

extern char** environ;

namespace {

using zephyra::demo::DemoSite;

struct Sample {
  double seconds;
  double cpu_seconds;
};

// Forks the site into a child, which picks its port and sends it back through a pipe. The parent
// blocks in read until the port arrives, so on return the site has started and clients can connect
// at once. The caller owns the returned pid and has to end and reap it.
pid_t start_site(int64_t size, int* port) {
  int fds[2];
  if (pipe(fds) != 0) std::exit(2);
  pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    DemoSite site;
    site.add_stream("/stream", size);
    if (!site.start()) _exit(3);
    int p = site.port();
    if (write(fds[1], &p, sizeof p) != sizeof p) _exit(4);
    close(fds[1]);
    // The child never returns into main: it sleeps here while the site serves, until main's
    // SIGTERM ends it.
    for (;;) pause();
  }
  // The parent gives up its own copy of the write end, so a child that exits before sending a port
  // makes read return 0 and the run stop, rather than block forever.
  close(fds[1]);
  if (read(fds[0], port, sizeof *port) != sizeof *port) std::exit(2);
  close(fds[0]);
  return pid;
}

double cpu_of(const rusage& usage) {
  return usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6 + usage.ru_stime.tv_sec +
         usage.ru_stime.tv_usec / 1e6;
}

// Waits for one client and takes its CPU time from wait4, which reports the usage of that child
// and not of the site or of earlier clients. The clock starts at this call, when the child is
// already running. A client that fails ends the whole benchmark, so no partial transfer enters the
// medians.
Sample measure(pid_t child) {
  const auto start = std::chrono::steady_clock::now();
  int status = 0;
  rusage usage{};
  wait4(child, &status, 0, &usage);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "a client failed (status %d)\n", status);
    std::exit(1);
  }
  return {seconds, cpu_of(usage)};
}

// Runs the worker in a forked child, so its CPU time can be read the same way as for the other
// tools. The outcome comes back as the exit status: 0 only for complete_new.
Sample run_ours(const std::string& url, const std::string& dir) {
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = fork();
  if (pid == 0) {
    zephyra::DownloadTable table;
    table.add_download(url, dir, "ours", "bin", "ours", 0);
    auto item = table.at(0);
    item->status = zephyra::Status::idle;
    zephyra::download_worker(item, zephyra::claim_run(*item));
    // _exit skips the stdio flush; the buffers copied by fork may still hold the parent's printed
    // rounds, which would otherwise appear twice.
    _exit(item->status.load() == zephyra::Status::complete_new ? 0 : 1);
  }
  Sample s = measure(pid);
  // Replaces measure's time with one that starts before the fork, so creating the process is
  // counted too.
  s.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return s;
}

// `args` is taken by value because argv needs writable pointers into strings that stay alive
// through the spawn. The closing null pointer marks the end of the list.
Sample run_tool(std::vector<std::string> args) {
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid;
  if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) {
    std::fprintf(stderr, "cannot start %s\n", argv[0]);
    std::exit(1);
  }
  return measure(pid);
}

using zephyra::bench::median;

}  // namespace

int main(int argc, char** argv) {
  int64_t size_mib = 1024;
  int rounds = 3;
  std::string dir = "/dev/shm/zephyra-bench";
  // Flags are read in pairs with their values: an unknown flag is skipped along with its value,
  // and a last word without a partner is ignored.
  for (int i = 1; i + 1 < argc; i += 2) {
    std::string flag = argv[i];
    if (flag == "--size-mib") size_mib = std::atoll(argv[i + 1]);
    if (flag == "--rounds") rounds = std::atoi(argv[i + 1]);
    if (flag == "--dir") dir = argv[i + 1];
  }
  const int64_t size = size_mib << 20;
  std::filesystem::create_directories(dir);
  int port = 0;
  const pid_t site = start_site(size, &port);
  const std::string url = "http://127.0.0.1:" + std::to_string(port) + "/stream";

  const std::vector<std::string> clients = {"zephyra", "curl", "wget"};
  std::map<std::string, std::vector<Sample>> samples;
  for (int round = 0; round < rounds; ++round) {
    for (std::size_t k = 0; k < clients.size(); ++k) {
      // With three clients, round 0 starts with zephyra, round 1 with curl, round 2 with wget, and
      // round 3 with zephyra again.
      const std::string& client = clients[(k + round) % clients.size()];  // alternate who goes first
      const std::string out = dir + "/" + client + ".bin";
      Sample s = client == "zephyra" ? run_ours(url, dir)
                 : client == "curl"  ? run_tool({"curl", "-s", "-o", out, url})
                                     : run_tool({"wget", "-q", "-O", out, url});
      // The worker names its file from the "ours" and "bin" given to add_download, not from `out`.
      const std::string file = client == "zephyra" ? dir + "/ours.bin" : out;
      if (static_cast<int64_t>(std::filesystem::file_size(file)) != size) {
        std::fprintf(stderr, "%s wrote a file of the wrong size\n", client.c_str());
        return 1;
      }
      // Removing the file before the next client starts gives the memory of a RAM folder back, so
      // each client writes a new file. The .info file may not exist, which remove accepts.
      std::filesystem::remove(file);
      std::filesystem::remove(dir + "/ours.info");
      samples[client].push_back(s);
      std::printf("round %d %-8s %8.1f MB/s %6.3f s CPU\n", round + 1, client.c_str(),
                  size / 1e6 / s.seconds, s.cpu_seconds);
    }
  }
  kill(site, SIGTERM);
  waitpid(site, nullptr, 0);

  const double gib = static_cast<double>(size) / (1 << 30);
  std::map<std::string, std::pair<double, double>> result;
  for (auto& [client, list] : samples) {
    std::vector<double> rate, cpu;
    for (auto& s : list) {
      rate.push_back(size / 1e6 / s.seconds);
      cpu.push_back(s.cpu_seconds / gib);
    }
    // Rate and CPU get their medians separately, so the two figures of a row can come from
    // different rounds.
    result[client] = {median(rate), median(cpu)};
  }
  std::printf("\n%lld MiB, %d rounds, medians\n", static_cast<long long>(size_mib), rounds);
  std::printf("%-8s %12s %14s %10s %10s\n", "client", "MB/s", "CPU s/GiB", "rate/curl", "CPU/curl");
  for (auto& client : clients) {
    auto [rate, cpu] = result[client];
    // Both ratios are relative to curl, so curl's own row shows 1.00; a rate above 1 is faster, a
    // CPU figure below 1 is cheaper.
    std::printf("%-8s %12.1f %14.3f %10.2f %10.2f\n", client.c_str(), rate, cpu,
                rate / result["curl"].first, cpu / result["curl"].second);
  }
  return 0;
}
