/*
 * Moves bytes over a stream socket with transfers that never block, so the only waiting is in
 * poll, bounded by a steady-clock deadline. read_to_end alternates that wait with read_ready,
 * which drains what has arrived; a caller with its own poll loop uses read_ready directly.
 * write_all sends first and polls only when the socket takes no more.
 */
#include "platform/local/local_socket.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace zephyra::local_socket {
namespace {

// Milliseconds left until `deadline` for poll; 0 once it has passed.
int left_ms(Deadline deadline) {
  // Rounded up: 0.3 ms left gives 1, so poll doesn't wake just before the deadline.
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
  if (left.count() <= 0) return 0;
  return left.count() > 60'000 ? 60'000 : static_cast<int>(left.count());
}

}  // namespace

Fd::Fd(Fd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

Fd& Fd::operator=(Fd&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

Fd::~Fd() {
  if (fd_ >= 0) ::close(fd_);
}

std::optional<sockaddr_un> address_of(const std::filesystem::path& file) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string& text = file.native();
  // The terminating zero must fit too.
  if (text.empty() || text.size() >= sizeof(address.sun_path)) return std::nullopt;
  // A zero byte inside would end the path early and name another file.
  if (text.find('\0') != std::string::npos) return std::nullopt;
  std::memcpy(address.sun_path, text.data(), text.size());
  return address;
}

std::optional<uid_t> peer_uid(int fd) {
  ucred credentials{};
  socklen_t length = sizeof(credentials);
  if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0 ||
      length != sizeof(credentials))
    return std::nullopt;
  return credentials.uid;
}

ReadEnd read_to_end(int fd, std::string& into, std::size_t max_bytes, Deadline deadline,
                    int stop_fd) {
  // The limit counts from what `into` already holds: 10 bytes there and 100 allowed make 110.
  const std::size_t max_total = into.size() + max_bytes;
  for (;;) {
    pollfd watched[2] = {{fd, POLLIN, 0}, {stop_fd, POLLIN, 0}};
    const int ready = ::poll(watched, 2, left_ms(deadline));
    if (ready < 0) {
      if (errno == EINTR) continue;
      return ReadEnd::failed;
    }
    // Looked at before the peer's data, so a stop wins when both are ready. poll ignores a
    // descriptor of -1.
    if (stop_fd >= 0 && (watched[1].revents & (POLLIN | POLLHUP))) return ReadEnd::stopped;
    if (ready == 0) return ReadEnd::timed_out;
    if (watched[0].revents & POLLNVAL) return ReadEnd::failed;
    const ReadEnd end = read_ready(fd, into, max_total);
    if (end != ReadEnd::pending) return end;
  }
}

ReadEnd read_ready(int fd, std::string& into, std::size_t max_total) {
  char buffer[4096];
  for (;;) {
    const ssize_t got = ::recv(fd, buffer, sizeof(buffer), MSG_DONTWAIT);
    if (got == 0) return ReadEnd::ended;
    if (got < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN || errno == EWOULDBLOCK) return ReadEnd::pending;
      return ReadEnd::failed;
    }
    into.append(buffer, static_cast<std::size_t>(got));
    // Checked after appending: exactly max_total bytes pass, and on too_long `into` may exceed it
    // by up to one buffer.
    if (into.size() > max_total) return ReadEnd::too_long;
  }
}

bool write_all(int fd, std::string_view bytes, Deadline deadline) {
  while (!bytes.empty()) {
    // Tried before the deadline is looked at, so even an expired one gets a first attempt. On
    // false, part of the bytes may already be sent.
    const ssize_t sent = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (sent > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(sent));
      continue;
    }
    if (sent < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) return false;
    pollfd watched{fd, POLLOUT, 0};
    const int ready = ::poll(&watched, 1, left_ms(deadline));
    if (ready == 0) return false;
    if (ready < 0 && errno != EINTR) return false;
  }
  return true;
}

}  // namespace zephyra::local_socket
