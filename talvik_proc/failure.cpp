#include "talvik_proc/failure.h"

#include <cerrno>
#include <cstring>

#include "platform/net/transport_reason.h"

#include "talvik_proc/answer_check.h"

namespace zephyra {

namespace {

std::string file_error_words(int error) {
  switch (error) {
    case ENOTDIR: return "the save folder is a file";
    case ENOENT: return "the save folder is missing";
    case EACCES:
    case EPERM: return "no permission to write the file";
    case EROFS: return "the save folder is read-only";
    case ELOOP: return "the file's name is a link, which is not followed";
    case EINVAL: return "the file's name is taken by something that is not a file";
    default: return std::string("file error: ") + std::strerror(error);
  }
}

std::string cut_words(const Failure& f) {
  std::string words = "connection cut at " + std::to_string(f.received) + " of " +
                      (f.total >= 0 ? std::to_string(f.total) : std::string("an unknown number of")) + " bytes";
  return f.detail.empty() ? words : words + ": " + f.detail;
}

std::string key_words(const Failure& f) {
  const std::string words = "the key can't be fetched";
  if (f.http != 0) return words + ": HTTP " + std::to_string(f.http);
  return f.detail.empty() ? words : words + ": " + f.detail;
}

std::string kind_words(const Failure& f) {
  switch (f.kind) {
    case FailureKind::none: return {};
    case FailureKind::resource_changed: return "resource changed: started again from byte 0";
    case FailureKind::no_stream: return "no stream address";
    case FailureKind::unreachable: return "could not reach the server";
    case FailureKind::not_fetched: return std::string(inet::kNotFetchedScheme);
    case FailureKind::network:
    case FailureKind::transport: return f.detail;
    case FailureKind::http_status: return "HTTP " + std::to_string(f.http);
    case FailureKind::page_not_video: return kPageInsteadOfVideo;
    case FailureKind::wrong_part: return "the server sent another part of the video than asked for";
    case FailureKind::too_long: return "the server sent more than the " + std::to_string(f.total) + " bytes announced";
    case FailureKind::cut_short: return cut_words(f);
    case FailureKind::resume_unchecked: return "the stream ended before the resumed bytes could be compared";
    case FailureKind::file_in_use: return "name taken: another download writes this file";
    case FailureKind::disk_full: return f.error == EDQUOT ? "disk quota exceeded" : "disk full";
    case FailureKind::file_error: return file_error_words(f.error);
    case FailureKind::sidecar: return "could not write the sidecar file";
    case FailureKind::file_changed: return "the file changed on disk as the download went on";
    case FailureKind::file_position: return "could not position the file";
    case FailureKind::file_removed: return "the file was removed while it downloaded";
    case FailureKind::folder_lost:
      return f.error == EACCES || f.error == EPERM
                 ? "the save folder can no longer be read: no permission"
                 : std::string("the save folder can no longer be reached: ") + std::strerror(f.error);
    case FailureKind::system_error: return "the transfer failed: out of memory or a system error";
    case FailureKind::key_unavailable: return key_words(f);
    case FailureKind::key_mismatch: return "the key does not decrypt the segment";
    case FailureKind::join_failed: return "the parts can't be joined: " + f.detail;
  }
  return {};  // a number no kind names
}

}  // namespace

Failure file_failure(int error) {
  if (error == EWOULDBLOCK) return {.kind = FailureKind::file_in_use, .error = error};
  if (error == ENOSPC || error == EDQUOT) return {.kind = FailureKind::disk_full, .error = error};
  return {.kind = FailureKind::file_error, .error = error};
}

std::string describe(const Failure& f) {
  std::string words = kind_words(f);
  if (f.part <= 0 || words.empty()) return words;
  return "segment " + std::to_string(f.part) + " of " + std::to_string(f.parts) + ": " + words;
}

}  // namespace zephyra
