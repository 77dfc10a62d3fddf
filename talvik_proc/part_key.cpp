#include "talvik_proc/part_key.h"

namespace zephyra {

namespace {

constexpr std::size_t kKeyBytes = 16;
// A key's answer is read this far at most: a page where a key was asked for is no key anyway.
constexpr std::size_t kMostRead = 4096;

}  // namespace

std::string iv_of(const MediaPart& part) {
  if (part.iv.size() == kKeyBytes) return part.iv;
  std::string iv(kKeyBytes, '\0');
  auto sequence = static_cast<uint64_t>(part.sequence);
  for (std::size_t i = 0; i < 8; ++i, sequence >>= 8) iv[kKeyBytes - 1 - i] = static_cast<char>(sequence & 0xff);
  return iv;
}

PartKey KeyRing::get(const std::string& url, const HoldRequest& hold, const DropRequest& drop) {
  std::shared_ptr<Entry> entry;
  {
    std::lock_guard lock(mutex_);
    auto& slot = entries_[url];
    if (!slot) slot = std::make_shared<Entry>();
    entry = slot;
  }
  std::lock_guard fetching(entry->fetching);
  if (!entry->key.empty()) return {entry->key, {}};
  PartKey got = fetch(url, hold, drop);
  if (got.failure.kind == FailureKind::none) entry->key = got.key;
  return got;
}

PartKey KeyRing::fetch(const std::string& url, const HoldRequest& hold, const DropRequest& drop) {
  inet::Request::OpenFailure why;
  const auto request = inet::Request::open(*service_, url, "", inet::kPageFetch, &why);
  if (!request)
    return {{}, {.kind = FailureKind::key_unavailable, .detail = why.words.empty() ? "could not reach the server" : why.words}};
  if (!hold(request)) return {{}, {.kind = FailureKind::key_unavailable, .detail = "stopped"}};
  std::string body;
  char buffer[kMostRead];
  while (body.size() < kMostRead) {
    const std::size_t got = request->read(buffer, kMostRead - body.size());
    if (got == 0) break;
    body.append(buffer, got);
  }
  const long http = request->http_status();
  const bool failed = request->failed();
  const std::string reason = request->failure_reason();
  drop(request);
  if (http != 200) return {{}, {.kind = FailureKind::key_unavailable, .http = static_cast<int>(http)}};
  if (failed) return {{}, {.kind = FailureKind::key_unavailable, .detail = reason}};
  if (body.size() != kKeyBytes)
    return {{}, {.kind = FailureKind::key_unavailable,
                 .detail = (body.size() >= kMostRead ? "more than " + std::to_string(kMostRead) : std::to_string(body.size())) +
                           " bytes, not 16"}};
  return {std::move(body), {}};
}

}  // namespace zephyra
