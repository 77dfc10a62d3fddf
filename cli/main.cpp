// zephyra-cli: the downloader without windows, for scripts and machines without a display.
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include "cli/cli_run.h"
#include "cli/history_run.h"
#include "cli/interrupt_watch.h"
#include "cli/terminal_text.h"
#include "platform/local/instance_lock.h"
#include "platform/log/log.h"
#include "platform/store/store_damage.h"
#include "talvik_proc/program_version.h"

int main(int argc, char** argv) {
  std::signal(SIGPIPE, SIG_IGN);
  std::atomic<bool> interrupted{false};
  // First: the signals are blocked in every thread started after it.
  zephyra::cli::InterruptWatch watch(interrupted);
  std::vector<std::string> args(argv + 1, argv + argc);
  auto parsed = zephyra::cli::parse_options(args);
  if (parsed.version) {
    std::fputs(zephyra::version_report("zephyra-cli").c_str(), stdout);
    return 0;
  }
  if (!parsed.options) {
    std::fputs(zephyra::cli::usage().c_str(), parsed.help ? stdout : stderr);
    if (!parsed.error.empty()) std::fprintf(stderr, "zephyra-cli: %s\n", parsed.error.c_str());
    return parsed.help ? zephyra::cli::kExitComplete : zephyra::cli::kExitUsage;
  }
  if (parsed.options->verbose) zephyra::log::set_stderr_level(zephyra::log::Level::debug);
  // Reading the history changes no queue: it needs no lock, and works beside a running window.
  if (parsed.options->history) return zephyra::cli::list_history(*parsed.options, stdout, stderr);
  // The window program on the same store owns its queue; this run would overwrite it. Exit code
  // 3 tells a script that the store is busy, 4 that the lock can't be taken at all: without it
  // a second program could run on the store unseen.
  const zephyra::InstanceLock lock = zephyra::InstanceLock::take();
  switch (lock.outcome()) {
    case zephyra::InstanceLock::Outcome::kHeld:
      std::fprintf(stderr, "%s\n", zephyra::kAlreadyRunningMessage);
      return zephyra::cli::kExitStoreBusy;
    case zephyra::InstanceLock::Outcome::kFailed:
      std::fprintf(stderr, "zephyra-cli: %s: %s\n", zephyra::kLockFailedMessage,
                   zephyra::cli::terminal_text(lock.reason()).c_str());
      return zephyra::cli::kExitStoreUnlockable;
    case zephyra::InstanceLock::Outcome::kTaken:
      break;
  }
  // The store is this run's alone: a damaged one may be set aside.
  zephyra::store_damage::allow_setting_aside(true);
  return zephyra::cli::run(*parsed.options, interrupted, stdout, isatty(STDOUT_FILENO) != 0);
}
