/*
 * Keeps a connection count per host under a mutex and passes each change to a callback after
 * unlocking.
 */
#include "talvik_proc/server_needs.h"

#include <utility>

namespace zephyra {

ServerNeeds::ServerNeeds(std::map<std::string, int> known, Recorded recorded)
    : known_(std::move(known)), recorded_(std::move(recorded)) {}

int ServerNeeds::connections_for(const std::string& host) const {
  std::lock_guard lock(mutex_);
  const auto it = known_.find(host);
  return it == known_.end() ? 0 : it->second;
}

void ServerNeeds::record(const std::string& host, int connections) {
  if (host.empty() || connections < 1) return;
  {
    std::lock_guard lock(mutex_);
    // A new host starts at 0, which no accepted count equals, so its first count always passes as
    // a change.
    int& known = known_[host];
    if (known == connections) return;
    known = connections;
  }
  if (recorded_) recorded_(host, connections);
}

}  // namespace zephyra
