// The keys of a stream's AES-128 parts: each key address fetched once per run through the
// transfer engine, and the IV of a part.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "platform/net/inet.h"
#include "talvik_proc/failure.h"
#include "talvik_proc/part_plan.h"

namespace zephyra {

// A key's 16 bytes, or why there are none (key_unavailable, with the status or the words).
struct PartKey {
  std::string key;
  Failure failure;
};

// The IV of a part: its own, else its sequence number big-endian in 16 bytes, as HLS says.
std::string iv_of(const MediaPart& part);

// Hands a request open to the run, so a stop closes it; false when the run is stopping.
using HoldRequest = std::function<bool(const std::shared_ptr<inet::Request>&)>;
using DropRequest = std::function<void(const std::shared_ptr<inet::Request>&)>;

// Safe from several threads: a key asked for while another thread fetches it waits for that
// fetch. A fetch that failed is tried again at the next ask (the parts are retried).
class KeyRing {
 public:
  explicit KeyRing(std::shared_ptr<inet::Service> service) : service_(std::move(service)) {}
  PartKey get(const std::string& url, const HoldRequest& hold, const DropRequest& drop);

 private:
  struct Entry {
    std::mutex fetching;  // held across the fetch of this address only
    std::string key;      // fetching; empty until fetched
  };
  PartKey fetch(const std::string& url, const HoldRequest& hold, const DropRequest& drop);

  const std::shared_ptr<inet::Service> service_;
  std::mutex mutex_;  // guards entries_; never held while a key is fetched
  std::map<std::string, std::shared_ptr<Entry>> entries_;
};

}  // namespace zephyra
