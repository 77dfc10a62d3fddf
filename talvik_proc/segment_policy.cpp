/*
 * Keeps one count of open connections per host for the whole process, behind one mutex. Each
 * count() or successful try_add() is to be paired with one release() of the same key.
 */
#include "talvik_proc/segment_policy.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <optional>

#include "platform/net/url_peer.h"
#include "text/ascii.h"

namespace zephyra {

namespace {

std::mutex hosts_mutex;
std::map<std::string, int> open_per_host;  // hosts_mutex

}  // namespace

std::string host_of(const std::string& url) {
  const std::optional<inet::UrlPeer> peer = inet::url_peer(url);
  // Host names ignore case: "H.example" and "h.example" are one host.
  return peer ? ascii_lowered(peer->host) + ":" + peer->port : std::string();
}

// Ignores the limit, so a host may exceed it; try_add() then refuses until releases bring it below
// 16.
void HostConnections::count(const std::string& host) {
  std::lock_guard lock(hosts_mutex);
  ++open_per_host[host];
}

bool HostConnections::try_add(const std::string& host) {
  std::lock_guard lock(hosts_mutex);
  // A host not seen before starts at 0 here.
  int& open = open_per_host[host];
  if (open >= kMaxConnectionsPerHost) return false;
  ++open;
  return true;
}

void HostConnections::release(const std::string& host) {
  std::lock_guard lock(hosts_mutex);
  const auto it = open_per_host.find(host);
  // An unknown host is ignored, so no count goes negative.
  if (it == open_per_host.end()) return;
  if (--it->second <= 0) open_per_host.erase(it);
}

}  // namespace zephyra
