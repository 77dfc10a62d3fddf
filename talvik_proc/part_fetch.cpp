#include "talvik_proc/part_fetch.h"

#include <cerrno>
#include <memory>

#include "platform/files/files.h"
#include "platform/program/aes_cbc.h"
#include "talvik_proc/answer_check.h"
#include "talvik_proc/fetch.h"

namespace zephyra {

namespace {

Failure open_failure(const inet::Request::OpenFailure& why) {
  if (why.words.empty()) return {.kind = FailureKind::unreachable};
  return {.kind = why.passing ? FailureKind::network : FailureKind::transport, .detail = why.words};
}

// What the answer must be before a byte of it is written; none when it is the part asked for.
Failure check_answer(const inet::Request& request, const MediaPart& part) {
  const long http = request.http_status();
  if (http >= 400) return {.kind = FailureKind::http_status, .http = static_cast<int>(http)};
  if (is_page_not_stream(request.content_type(), -1, -1)) return {.kind = FailureKind::page_not_video};
  if (part.offset < 0) {
    if (http == 200) return {};
    return http == 206 ? Failure{.kind = FailureKind::wrong_part} : Failure{.kind = FailureKind::http_status, .http = static_cast<int>(http)};
  }
  const auto range = request.content_range() ? parse_content_range(*request.content_range()) : std::nullopt;
  // A 200 to a range is the whole resource: not the part either.
  if (http != 206 || !range || range->first != part.offset || range->last != part.offset + part.length - 1)
    return {.kind = FailureKind::wrong_part};
  return {};
}

// The run holds the request while it is read, so a stop closes it.
class Held {
 public:
  Held(const PartRunHooks& hooks, std::shared_ptr<inet::Request> request) : hooks_(hooks), request_(std::move(request)) {}
  ~Held() { hooks_.drop(request_); }
  Held(const Held&) = delete;
  Held& operator=(const Held&) = delete;

 private:
  const PartRunHooks& hooks_;
  const std::shared_ptr<inet::Request> request_;
};

}  // namespace

PartResult fetch_part(const inet::Service& service, const MediaPart& part, const std::string& key,
                      const std::string& partial, const PartRunHooks& hooks) {
  PartResult result;
  std::string headers;
  if (part.offset >= 0)
    headers = "Range: bytes=" + std::to_string(part.offset) + "-" + std::to_string(part.offset + part.length - 1);
  inet::Request::OpenFailure why;
  const auto request = inet::Request::open(service, part.url, headers, inet::kNoFlags, &why);
  if (!request) {
    result.stopped = hooks.stopping();
    result.failure = open_failure(why);
    return result;
  }
  if (!hooks.hold(request)) {
    result.stopped = true;
    return result;
  }
  const Held held(hooks, request);
  if (Failure refused = check_answer(*request, part); refused.kind != FailureKind::none) {
    result.failure = std::move(refused);
    return result;
  }
  const int64_t announced = reported_size(*request);
  const int64_t expected = part.offset >= 0 ? part.length : announced;
  if (part.offset >= 0 && announced >= 0 && announced != part.length) {
    result.failure = {.kind = FailureKind::wrong_part};
    return result;
  }
  std::unique_ptr<crypto::AesCbcDecrypt> cipher;
  if (!key.empty()) {
    cipher = crypto::AesCbcDecrypt::create(key, iv_of(part));
    if (!cipher) {
      result.failure = {.kind = FailureKind::system_error};
      return result;
    }
  }
  std::unique_ptr<files::OutputFile> file;
  int error = 0;
  const bool created = hooks.guarded([&] {
    file = files::OutputFile::create(partial);
    error = errno;
    return file != nullptr;
  });
  if (!created) {
    result.stopped = hooks.stopping();
    result.failure = file_failure(error);
    return result;
  }
  std::string plain;
  const auto write = [&](const char* data, std::size_t count) {
    return hooks.guarded([&] {
      if (!file->write_all(data, count)) return false;
      result.bytes += static_cast<int64_t>(count);
      return true;
    });
  };
  for (;;) {
    const std::string_view got = request->read_view(inet::kReadChunk);
    if (got.empty()) break;
    result.moved += static_cast<int64_t>(got.size());
    hooks.moved(static_cast<int64_t>(got.size()));
    if (expected >= 0 && result.moved > expected) {
      result.failure = {.kind = FailureKind::too_long, .total = expected};
      return result;
    }
    bool written;
    if (cipher) {
      plain.clear();
      written = cipher->update(got, plain) && write(plain.data(), plain.size());
    } else {
      written = write(got.data(), got.size());
    }
    if (!written) {
      result.stopped = hooks.stopping();
      result.failure = file_failure(file->last_error());
      return result;
    }
  }
  if (hooks.stopping()) {
    result.stopped = true;
    return result;
  }
  if (request->failed() || (expected >= 0 && result.moved < expected)) {
    std::string words = request->failure_reason();
    if (words == "connection cut") words.clear();
    result.failure = {.kind = FailureKind::cut_short, .received = result.moved, .total = expected, .detail = std::move(words)};
    return result;
  }
  if (cipher) {
    plain.clear();
    if (!cipher->finish(plain)) {
      result.failure = {.kind = FailureKind::key_mismatch};
      return result;
    }
    if (!write(plain.data(), plain.size())) {
      result.stopped = hooks.stopping();
      result.failure = file_failure(file->last_error());
      return result;
    }
  }
  return result;
}

}  // namespace zephyra
