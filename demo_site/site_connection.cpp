/*
 * Adapts one connected socket to httplib's stream interface, with a poll timeout ahead of each
 * transfer. Reads drain a buffer and turn to the socket only once it is empty, so the readiness
 * checks look there before they poll. Writes go straight out. The descriptor is never closed here.
 */
#include "demo_site/site_connection.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace zephyra::demo {
namespace {

using AddressGetter = int (*)(int, sockaddr*, socklen_t*);

// Leaves `ip` and `port` as the caller had them when the lookup fails or the family is neither
// IPv4 nor IPv6.
void address_of(int fd, AddressGetter get, std::string& ip, int& port) {
  sockaddr_storage addr{};
  socklen_t len = sizeof addr;
  if (get(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) return;
  std::array<char, INET6_ADDRSTRLEN> text{};
  if (addr.ss_family == AF_INET) {
    const auto* in = reinterpret_cast<const sockaddr_in*>(&addr);
    inet_ntop(AF_INET, &in->sin_addr, text.data(), text.size());
    port = ntohs(in->sin_port);
  } else if (addr.ss_family == AF_INET6) {
    const auto* in6 = reinterpret_cast<const sockaddr_in6*>(&addr);
    inet_ntop(AF_INET6, &in6->sin6_addr, text.data(), text.size());
    port = ntohs(in6->sin6_port);
  } else {
    return;
  }
  ip = text.data();
}

}  // namespace

bool SiteConnection::wait(short events, int timeout_ms) const {
  pollfd p{fd_, events, 0};
  int r = 0;
  do {
    // A signal restarts the wait with the full timeout, so it can last longer than `timeout_ms`.
    r = ::poll(&p, 1, timeout_ms);
  } while (r < 0 && errno == EINTR);
  if (r <= 0) return false;
  if (events == POLLOUT) return (p.revents & POLLOUT) != 0 && (p.revents & (POLLERR | POLLHUP)) == 0;
  return true;  // readable, or closed: the read that follows tells which
}

bool SiteConnection::is_readable() const { return begin_ < end_ || wait(POLLIN, read_timeout_ms_); }

bool SiteConnection::is_writable() const { return wait(POLLOUT, write_timeout_ms_); }

bool SiteConnection::wait_for_request(int timeout_ms) const {
  return begin_ < end_ || wait(POLLIN, timeout_ms);
}

ssize_t SiteConnection::read(char* ptr, size_t size) {
  if (begin_ == end_) {
    if (!wait(POLLIN, read_timeout_ms_)) return -1;
    ssize_t n = 0;
    do {
      n = ::recv(fd_, buffer_.data(), buffer_.size(), 0);
    } while (n < 0 && errno == EINTR);
    // A close (0) or an error leaves begin_ equal to end_, so the next call asks the socket again.
    if (n <= 0) return n;
    begin_ = 0;
    end_ = static_cast<size_t>(n);
  }
  // With 300 bytes received and 1 asked for, the other 299 serve later calls without a recv.
  const size_t n = std::min(size, end_ - begin_);
  std::memcpy(ptr, buffer_.data() + begin_, n);
  begin_ += n;
  return static_cast<ssize_t>(n);
}

ssize_t SiteConnection::write(const char* ptr, size_t size) {
  if (!is_writable()) return -1;
  ssize_t n = 0;
  do {
    // MSG_NOSIGNAL makes a closed peer an error return instead of a SIGPIPE, which by default ends
    // the process.
    n = ::send(fd_, ptr, size, MSG_NOSIGNAL);
  } while (n < 0 && errno == EINTR);
  return n;
}

void SiteConnection::get_remote_ip_and_port(std::string& ip, int& port) const {
  address_of(fd_, &::getpeername, ip, port);
}

void SiteConnection::get_local_ip_and_port(std::string& ip, int& port) const {
  address_of(fd_, &::getsockname, ip, port);
}

}  // namespace zephyra::demo
