// One accepted client socket as httplib sees it. The site runs its own connection loop (instead
// of httplib's) so that stop() can wake every worker at once by shutting its socket down.
#pragma once

#include <httplib.h>

#include <array>
#include <string>

namespace zephyra::demo {

class SiteConnection final : public httplib::Stream {
 public:
  SiteConnection(int fd, int read_timeout_ms, int write_timeout_ms)
      : fd_(fd), read_timeout_ms_(read_timeout_ms), write_timeout_ms_(write_timeout_ms) {}

  bool is_readable() const override;
  bool is_writable() const override;
  ssize_t read(char* ptr, size_t size) override;
  ssize_t write(const char* ptr, size_t size) override;
  using httplib::Stream::write;
  void get_remote_ip_and_port(std::string& ip, int& port) const override;
  void get_local_ip_and_port(std::string& ip, int& port) const override;
  socket_t socket() const override { return fd_; }

  // True when a next request (or the client's close) arrives within the timeout.
  bool wait_for_request(int timeout_ms) const;

 private:
  bool wait(short events, int timeout_ms) const;

  int fd_;
  int read_timeout_ms_;
  int write_timeout_ms_;
  // Request lines are read a byte at a time by httplib; buffer them.
  std::array<char, 4096> buffer_{};
  size_t begin_ = 0;
  size_t end_ = 0;
};

}  // namespace zephyra::demo
