// One part of a stream of parts: one request through the transfer engine, written (decrypted
// when it has a key) into its partial file, and checked whole before it counts: the status
// (200, or 206 starting where asked for a range), the length (Content-Length, or exactly the
// range's), no page where media was asked for, no cut.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/net/inet.h"
#include "talvik_proc/failure.h"
#include "talvik_proc/part_key.h"
#include "talvik_proc/part_plan.h"

namespace zephyra {

struct PartRunHooks {
  HoldRequest hold;
  DropRequest drop;
  // Runs a write to the part's file while the run owns the item; false when it does not or
  // the write failed.
  std::function<bool(const std::function<bool()>&)> guarded;
  // Bytes of the answer received so far (network bytes), as they come.
  std::function<void(int64_t)> moved;
  // True once the run is stopped: a write refused then is no failure of the part.
  std::function<bool()> stopping;
};

struct PartResult {
  Failure failure;       // none: the partial file holds the whole part
  bool stopped = false;  // the run was stopped: nothing to retry or report
  int64_t bytes = 0;     // what the partial file holds
  int64_t moved = 0;     // network bytes the attempt counted through `moved`
};

// `key`: the part's 16 key bytes, empty for a part in the clear.
PartResult fetch_part(const inet::Service& service, const MediaPart& part, const std::string& key,
                      const std::string& partial, const PartRunHooks& hooks);

}  // namespace zephyra
