// What a run follows that its session decides: when it may open more connections for its file,
// and the receive limit its requests share. Taken when the run starts; the limit's value may
// change while it runs.
#pragma once

#include <algorithm>
#include <memory>

#include "platform/net/receive_share.h"
#include "talvik_proc/segment_policy.h"
#include "talvik_proc/server_needs.h"

namespace zephyra {

struct RunPolicy {
  SegmentPolicy segments;
  std::shared_ptr<inet::ReceiveLimit> receive_limit;  // null: the run's requests are not limited
  // What each server needed last time, shared by the session's runs; null: nothing is remembered.
  std::shared_ptr<ServerNeeds> server_needs;
};

// The user's choice of connections per file, within what a file may have.
inline int connections_within_limits(int connections) {
  return std::clamp(connections, 0, kMaxConnectionsPerFile);
}

}  // namespace zephyra
