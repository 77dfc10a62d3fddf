// The connections each server ("host:port") needed for its last file, for the life of a
// session and shared by its runs: the next file from a server that held each connection to a
// rate starts with as many at once instead of finding them again step by step. A run records
// what its steps settled on when its parts stop; `recorded` hears of it (the session stores it).
//
// Threads: any run's thread reads and records; known_ is guarded by mutex_, and `recorded` is
// called after it is let go, on the recording thread.
#pragma once

#include <functional>
#include <map>
#include <mutex>
#include <string>

namespace zephyra {

class ServerNeeds {
 public:
  using Recorded = std::function<void(const std::string& host, int connections)>;

  explicit ServerNeeds(std::map<std::string, int> known = {}, Recorded recorded = {});

  // 0 when nothing is known of the server.
  int connections_for(const std::string& host) const;
  // A number that did not change is not told again.
  void record(const std::string& host, int connections);

 private:
  mutable std::mutex mutex_;
  std::map<std::string, int> known_;  // mutex_
  const Recorded recorded_;
};

}  // namespace zephyra
