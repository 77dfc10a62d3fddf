// When a run may open more connections for one file: the user's choice (the CLI's --connections,
// the window's stored value, both applied by the session) and the thresholds the adding follows.
// Tests shorten the thresholds.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace zephyra {

inline constexpr int kMaxConnectionsPerFile = 8;
inline constexpr int kMaxConnectionsPerHost = 16;

struct SegmentPolicy {
  // 0: as many as help (up to kMaxConnectionsPerFile); 1: one, as a run always had; N: up to N.
  int connections = 0;
  // A connection is added only while this much of the file is left to fetch.
  int64_t min_left = int64_t{8} << 20;
  // A new part is at least this long.
  int64_t min_part = int64_t{1} << 20;
  // The file's rate is measured over this span, once with each number of connections. Short, so
  // a throttled file has all its connections within a second: a server that sends each
  // connection's share in bursts once a second (nginx's limit_rate) sends a new connection's
  // first share at once, and a window starts afresh when one answers.
  std::chrono::milliseconds measure{250};
  // A connection's first window, the first connection's alone and each added one's: this long,
  // so a short file behind a throttle has its connections before it is over.
  std::chrono::milliseconds first_measure{50};
  // A file whose bytes came and then stopped for this long is held by its server (a throttle's
  // burst, nginx's limit_rate): its window ends there, and its burst's pace says nothing of when
  // it is done. Longer than the gaps of a steady trickle.
  std::chrono::milliseconds stall{20};
  // Nothing is added to a file that would be done within this time at its rate.
  std::chrono::milliseconds soon{500};
  // Nothing is added while the file moves at least this many bytes a second (0: no such
  // bound): every byte of a part is copied once more when it joins the file, which at this
  // pace costs about what another connection would gain.
  int64_t fast_line = int64_t{256} << 20;
  // Connections are added in steps (one to two, then doubling); adding goes on only while each
  // added connection moves, in its first window, at least this many percent of what the first
  // moved alone in its own (a server that holds each connection to a rate gives it about all,
  // one that shares a fixed rate among them half or less).
  int each_percent = 60;
};

// The "host:port" an address leads to, the scheme's port filled in ("http://A.b/x" -> "a.b:80");
// empty when it names no host.
std::string host_of(const std::string& url);

// Connections to each host across the queue: a run counts its main connection and asks for a
// place for each added one.
class HostConnections {
 public:
  // Counts a connection that is opened in any case (a run's main one).
  static void count(const std::string& host);
  // Counts one more only while the host has fewer than kMaxConnectionsPerHost.
  static bool try_add(const std::string& host);
  static void release(const std::string& host);
};

}  // namespace zephyra
