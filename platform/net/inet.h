// The internet transfer service over libcurl: a service carries the agent text, a request is one
// GET whose open returns once the answer's headers are in and whose body is pulled in reads.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/net/receive_share.h"

namespace zephyra::inet {

enum RequestFlags : unsigned {
  kNoFlags = 0,
  kNoCacheWrite = 1,  // the answer is not kept in any cache; we keep none, so it is advisory
  kPageFetch = 2,     // a one-off fetch: the whole request must end within Limits::page_seconds
  // Only the headers are wanted (a size probe): the connection ends at the first body byte and
  // the socket's buffers stay small, so the server pushes next to nothing that is thrown away.
  kHeadersOnly = 4,
};

// Every wait of a request is bounded: a page fetch as a whole, and every transfer by the rule of
// silence (fewer than low_speed_bytes a second for low_speed_seconds ends it).
struct Limits {
  long page_seconds = 60;
  long low_speed_seconds = 60;
  long low_speed_bytes = 1;
};
// The limits of requests opened from now on; process-wide. Tests shorten them.
void set_limits(const Limits& limits);
Limits limits();

inline constexpr std::size_t kReadChunk = 32768;
// What a file's transfer gathers per read before handing the bytes on, so a gigabyte costs a
// thousand writes and lock rounds rather than thirty thousand.
inline constexpr std::size_t kBulkChunk = std::size_t{1} << 20;
// What one recv of a body brings at most (libcurl's receive buffer): on a fast line a fifth of
// the recvs and polls of 200 KB, about a tenth less CPU for a gigabyte.
inline constexpr std::size_t kBodyRecv = std::size_t{1} << 20;
// A block for read_block: a bulk chunk and the rest of the recv that completed it, so that recv
// never pauses the transfer (a pause has libcurl copy what it holds aside).
inline constexpr std::size_t kBlockBytes = kBulkChunk + kBodyRecv;

// Open service: the agent text every request of it sends, and the receive limit they share, if
// any. Proxies come from the environment.
class Service {
 public:
  explicit Service(std::string agent, std::shared_ptr<ReceiveLimit> receive_limit = nullptr);
  const std::string& agent() const { return agent_; }
  const std::shared_ptr<ReceiveLimit>& receive_limit() const { return receive_limit_; }
  // Safe from any thread; requests opened afterwards fail.
  void close() { closed_.store(true); }
  bool closed() const { return closed_.load(); }

 private:
  std::string agent_;
  const std::shared_ptr<ReceiveLimit> receive_limit_;
  std::atomic<bool> closed_{false};
};

// Closes every request open in this process and makes every later open fail: for a program
// that is ending (Ctrl-C), so that no page or stream keeps it waiting. Safe from any thread.
void close_all();

class Request {
 public:
  // Sends a GET with the extra header lines ("Name: value", CR LF between several) and returns
  // once the final answer's headers are in (redirects followed), or nullptr when the address
  // can't be reached or opened.
  // `failure`, when given, receives why nothing opened when the transport can tell more than
  // "can't be reached" (an untrusted certificate, a dead proxy, an unknown host); else empty.
  static std::shared_ptr<Request> open(const Service& service, const std::string& url,
                                       const std::string& extra_headers, unsigned flags,
                                       std::string* failure = nullptr);
  // Why nothing opened: the words as above, and whether the trouble may pass by itself (see
  // transport_may_pass()); a retry waits for the one and not for the other.
  struct OpenFailure {
    std::string words;
    bool passing = false;
  };
  static std::shared_ptr<Request> open(const Service& service, const std::string& url,
                                       const std::string& extra_headers, unsigned flags,
                                       OpenFailure* failure);
  ~Request();
  Request(const Request&) = delete;
  Request& operator=(const Request&) = delete;

  long http_status() const;
  // The Content-Length header's text as the server sent it, when it sent one.
  std::optional<std::string> content_length() const;
  // What names this version of the resource for If-Range: the strong ETag, else Last-Modified;
  // empty when the answer has neither.
  std::string validator() const;
  // The Content-Type header as sent ("video/mp4", "text/html; charset=utf-8"); empty without one.
  std::string content_type() const;
  // True when the answer says "Accept-Ranges: bytes": the server serves parts of the body.
  bool accepts_ranges() const;
  // The Content-Range header as sent ("bytes 100-199/1000"), when the answer carries one.
  std::optional<std::string> content_range() const;

  // True once the body has ended by a transport error (connection cut, a chunked body cut short,
  // the silence limit) rather than by its clean end; close() is not such an error.
  bool failed() const;
  // Why the body ended by a transport error, in the user's words; empty when it did not.
  std::string failure_reason() const;

  // Up to `capacity` bytes (at most kReadChunk are asked for by callers); blocks until data is
  // there; 0 at the end of the body, on failure, on a silent connection, and after close().
  // Under a receive limit the bytes are handed out evenly, a tenth of a second's share at a
  // time. Called by the owning thread only.
  std::size_t read(char* buffer, std::size_t capacity);

  // The same bytes without a copy into the caller's buffer: a view of up to `capacity` bytes
  // (kBlockBytes at most is of use) held in the request, valid until the next read or read_view;
  // empty where read() gives 0.
  std::string_view read_view(std::size_t capacity);

  // The same bytes into `block` (kBlockBytes, the caller's), which keeps them while later reads
  // go on: what the socket holds joins them up to kBulkChunk, and when the pull buffer holds no
  // more than `capacity`, the two buffers change places rather than bytes. Returns how many are
  // at the block's start, as read_view's size.
  std::size_t read_block(std::unique_ptr<char[]>& block, std::size_t capacity);

  // Safe from any thread: a read blocked in another thread returns 0 at once. The handle itself
  // is freed by whoever drops the last reference.
  void close();
  bool closed() const;
  // The owning thread only: close(), and the connection itself closed now rather than when the
  // last reference goes, so a server holding the rest of an answer no one will read has its
  // place back at once.
  void let_go();

  struct Impl;
  explicit Request(std::unique_ptr<Impl> impl);

 private:
  // read() without the pacing.
  std::size_t take(char* buffer, std::size_t capacity);
  // How much a read may give now under the receive limit; 0 when closed meanwhile.
  std::size_t paced(std::size_t capacity);

  std::unique_ptr<Impl> impl_;
};

}  // namespace zephyra::inet
