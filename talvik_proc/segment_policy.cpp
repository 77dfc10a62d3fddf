/*
 * Holds two pieces of process-wide state, each behind its own mutex: the policy for new runs and
 * the number of open connections per host. No function takes both locks. Each count or successful
 * try_add needs one release, or the host's places run out.
 */
#include "talvik_proc/segment_policy.h"

#include <algorithm>
#include <map>
#include <mutex>

namespace zephyra {

namespace {

std::mutex policy_mutex;
SegmentPolicy current_policy;  // policy_mutex

std::mutex hosts_mutex;
std::map<std::string, int> open_per_host;  // hosts_mutex

}  // namespace

void set_segment_policy(const SegmentPolicy& policy) {
  std::lock_guard lock(policy_mutex);
  current_policy = policy;
  current_policy.connections = std::clamp(policy.connections, 0, kMaxConnectionsPerFile);
}

// The caller gets a copy, so later changes don't reach a run that has already taken its policy.
SegmentPolicy segment_policy() {
  std::lock_guard lock(policy_mutex);
  return current_policy;
}

void set_connections(int connections) {
  std::lock_guard lock(policy_mutex);
  current_policy.connections = std::clamp(connections, 0, kMaxConnectionsPerFile);
}

std::string host_of(const std::string& url) {
  const auto scheme = url.find("://");
  if (scheme == std::string::npos) return {};
  const auto start = scheme + 3;
  const auto end = url.find_first_of("/?#", start);
  std::string host = url.substr(start, end == std::string::npos ? std::string::npos : end - start);
  // Credentials before an "@" name no other host.
  if (const auto at = host.rfind('@'); at != std::string::npos) host.erase(0, at + 1);
  return host;
}

void HostConnections::count(const std::string& host) {
  std::lock_guard lock(hosts_mutex);
  ++open_per_host[host];
}

bool HostConnections::try_add(const std::string& host) {
  std::lock_guard lock(hosts_mutex);
  int& open = open_per_host[host];
  // count ignores the limit, so the number may already be above it.
  if (open >= kMaxConnectionsPerHost) return false;
  ++open;
  return true;
}

void HostConnections::release(const std::string& host) {
  std::lock_guard lock(hosts_mutex);
  const auto it = open_per_host.find(host);
  if (it == open_per_host.end()) return;
  // Dropping the entry at zero keeps only hosts in use in the map.
  if (--it->second <= 0) open_per_host.erase(it);
}

int HostConnections::open_to(const std::string& host) {
  std::lock_guard lock(hosts_mutex);
  const auto it = open_per_host.find(host);
  return it == open_per_host.end() ? 0 : it->second;
}

}  // namespace zephyra
