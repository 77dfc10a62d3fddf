// The few calls the handover makes on a local (Unix domain) stream socket, with bounded waits:
// every read and write gives up at its deadline, so a silent or stuck peer never holds a
// program. Descriptors are close-on-exec; a write to a closed peer is an error, never SIGPIPE.
#pragma once

#include <sys/socket.h>
#include <sys/types.h>
#include <sys/un.h>

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace zephyra::local_socket {

using Deadline = std::chrono::steady_clock::time_point;

// Owns one descriptor; -1 is none.
class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  Fd(Fd&& other) noexcept;
  Fd& operator=(Fd&& other) noexcept;
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd();
  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }

 private:
  int fd_;
};

// The socket address of `file`; nullopt when the path doesn't fit (sun_path is 108 bytes).
std::optional<sockaddr_un> address_of(const std::filesystem::path& file);

// The user id of the process at the other end (SO_PEERCRED); nullopt when it can't be learnt.
std::optional<uid_t> peer_uid(int fd);

enum class ReadEnd {
  ended,      // the peer shut its side: `into` holds all it sent
  too_long,   // more than max_bytes came
  timed_out,  // the deadline passed first
  stopped,    // `stop_fd` became readable
  failed,     // a socket error
  pending,    // read_ready only: all that came is taken, the peer may send more
};
// Appends what the peer sends to `into` until it shuts its side, waiting at most until
// `deadline`. `stop_fd`, when not -1, ends the wait as soon as it can be read.
ReadEnd read_to_end(int fd, std::string& into, std::size_t max_bytes, Deadline deadline,
                    int stop_fd = -1);

// Appends what has already come on `fd` to `into` without waiting, for a caller that watches
// many peers at once; too_long once `into` holds more than `max_total` bytes.
ReadEnd read_ready(int fd, std::string& into, std::size_t max_total);

// Writes every byte by `deadline`; false otherwise (the peer gone, the time up).
bool write_all(int fd, std::string_view bytes, Deadline deadline);

}  // namespace zephyra::local_socket
