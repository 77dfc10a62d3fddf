/*
 * A signal handler can safely do very little, so this one writes to a pipe that ordinary code
 * reads later. The handler finds the write end in a process-wide atomic, which is also the slot
 * that admits one instance at a time. install() claims the slot before setting handlers; the
 * destructor restores the earlier handlers before freeing it.
 */
#include "platform/program/termination_signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

namespace zephyra {
namespace {

constexpr int kSignals[] = {SIGTERM, SIGINT};

// The pipe's write end for the handler; -1 while none is installed.
std::atomic<int> signal_pipe{-1};
struct sigaction earlier[sizeof kSignals / sizeof kSignals[0]];  // install and the destructor only

extern "C" void on_termination(int) {
  // write() may change errno, which the interrupted code may be about to read.
  const int saved = errno;
  if (const int fd = signal_pipe.load(); fd >= 0) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(fd, &byte, 1);  // a full pipe already says so
  }
  errno = saved;
}

}  // namespace

std::unique_ptr<TerminationSignals> TerminationSignals::install() {
  int ends[2];
  // Non-blocking at both ends: the handler can't hang on a full pipe, and take() stops once the
  // pipe is empty.
  if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) return nullptr;
  int expected = -1;
  if (!signal_pipe.compare_exchange_strong(expected, ends[1])) {
    ::close(ends[0]);
    ::close(ends[1]);
    return nullptr;
  }
  // From here the object owns both ends, so they are closed by its destructor if a handler fails
  // to install.
  auto installed = std::make_unique<TerminationSignals>(Key{}, ends[0], ends[1]);
  struct sigaction action {};
  action.sa_handler = on_termination;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (std::size_t i = 0; i < std::size(kSignals); ++i)
    if (::sigaction(kSignals[i], &action, &earlier[i]) != 0) return nullptr;  // the destructor undoes the rest
  return installed;
}

TerminationSignals::~TerminationSignals() {
  for (std::size_t i = 0; i < std::size(kSignals); ++i) ::sigaction(kSignals[i], &earlier[i], nullptr);
  signal_pipe.store(-1);
  ::close(read_end_);
  ::close(write_end_);
}

bool TerminationSignals::take() {
  bool came = false;
  char bytes[64];
  while (::read(read_end_, bytes, sizeof bytes) > 0) came = true;
  return came;
}

}  // namespace zephyra
