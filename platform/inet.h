// The internet transfer service over libcurl: a service carries the agent text, a request is one
// GET whose open returns once the answer's headers are in and whose body is pulled in reads.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace zephyra::inet {

enum RequestFlags : unsigned {
  kNoFlags = 0,
  kNoCacheWrite = 1,  // the answer is not kept in any cache; we keep none, so it is advisory
};

inline constexpr std::size_t kReadChunk = 32768;

// Open service: the agent text every request of it sends. Proxies come from the environment.
class Service {
 public:
  explicit Service(std::string agent);
  const std::string& agent() const { return agent_; }
  // Safe from any thread; requests opened afterwards fail.
  void close() { closed_.store(true); }
  bool closed() const { return closed_.load(); }

 private:
  std::string agent_;
  std::atomic<bool> closed_{false};
};

class Request {
 public:
  // Sends a GET with the extra header lines ("Name: value", CR LF between several) and returns
  // once the final answer's headers are in (redirects followed), or nullptr when the address
  // can't be reached or opened.
  static std::shared_ptr<Request> open(const Service& service, const std::string& url,
                                       const std::string& extra_headers, unsigned flags);
  ~Request();
  Request(const Request&) = delete;
  Request& operator=(const Request&) = delete;

  long http_status() const;
  // The Content-Length header's text as the server sent it, when it sent one.
  std::optional<std::string> content_length() const;

  // Up to `capacity` bytes (at most kReadChunk are asked for by callers); blocks until data is
  // there; 0 at the end of the body, on failure, on a silent connection, and after close().
  // Called by the owning thread only.
  std::size_t read(char* buffer, std::size_t capacity);

  // Safe from any thread: a read blocked in another thread returns 0 at once. The handle itself
  // is freed by whoever drops the last reference.
  void close();
  bool closed() const;

  struct Impl;
  explicit Request(std::unique_ptr<Impl> impl);

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace zephyra::inet
