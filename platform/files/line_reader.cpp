/*
 * Cuts a file into lines from a chunk buffer that is refilled only once used up. next() looks for
 * a break from at_ on and gathers the pieces in line_, so a line may span several chunks. The read
 * position and a CR that may still have its LF to come are kept in fields between calls.
 */
#include "platform/files/line_reader.h"

#include <algorithm>

namespace zephyra::files {
namespace {

constexpr std::size_t kChunk = 64 * 1024;

}  // namespace

LineReader::LineReader(std::unique_ptr<RegularFile> file, std::size_t max_line,
                       const std::atomic<bool>* stop)
    : file_(std::move(file)), max_line_(max_line), stop_(stop), chunk_(kChunk, '\0') {}

bool LineReader::fill() {
  // Once the reading has ended, for whatever reason, later calls don't touch the file again.
  if (end_ != End::reading) return false;
  if (stop_ != nullptr && stop_->load()) {
    end_ = End::stopped;
    return false;
  }
  const int64_t n = file_->read(chunk_.data(), chunk_.size(), error_);
  if (n <= 0) {
    end_ = n == 0 ? End::done : End::failed;
    return false;
  }
  at_ = 0;
  filled_ = static_cast<std::size_t>(n);
  return true;
}

std::optional<std::string_view> LineReader::next() {
  line_.clear();
  cut_ = false;
  bool started = false;  // a byte of this line was seen
  for (;;) {
    if (at_ == filled_ && !fill()) {
      // The last line, when the file ends without a break; nothing of a line cut short by a
      // failure or a stop.
      if (end_ == End::done && started) return line_;
      return std::nullopt;
    }
    // The LF of a pair may be the first byte of the next chunk, so it is dropped here and not
    // where the CR is found.
    if (after_cr_) {
      after_cr_ = false;
      if (chunk_[at_] == '\n') {
        ++at_;
        continue;
      }
    }
    const std::string_view rest(chunk_.data() + at_, filled_ - at_);
    const std::size_t brk = rest.find_first_of("\r\n");
    const std::string_view part = rest.substr(0, brk);
    // With max_line_ 4, "abcdef" keeps "abcd" and sets cut_; "abcd" fills the room exactly and
    // isn't cut.
    const std::size_t room = max_line_ - line_.size();
    line_.append(part.substr(0, room));
    cut_ = cut_ || part.size() > room;
    started = true;
    if (brk == std::string_view::npos) {
      at_ = filled_;
      continue;
    }
    after_cr_ = rest[brk] == '\r';
    at_ += brk + 1;
    return line_;
  }
}

}  // namespace zephyra::files
