// A file a person named (an archive, a list of pages), opened for reading only when it is a
// regular file: a FIFO would block the open or a read for ever, a device such as /dev/zero
// would never end, and neither can be stopped from another thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace zephyra::files {

// The `error` of a path that names no regular file; no errno value is negative.
inline constexpr int kNotRegularFile = -1;

class RegularFile {
 public:
  // nullptr when the path can't be opened or names no regular file; `error` then receives errno
  // (ENOENT for a missing file) or kNotRegularFile, and `why` the reason to show.
  static std::unique_ptr<RegularFile> open(const std::string& path, int& error, std::string& why);
  ~RegularFile();
  RegularFile(const RegularFile&) = delete;
  RegularFile& operator=(const RegularFile&) = delete;

  // Up to `length` bytes from the read position into `out`: how many, 0 at the end, -1 on a
  // failure (/proc/self/mem gives EIO), with errno in `error`.
  int64_t read(char* out, std::size_t length, int& error);
  int64_t size() const;  // as the open found it

 private:
  RegularFile(int fd, int64_t size) : fd_(fd), size_(size) {}
  int fd_;
  int64_t size_;
};

// The reason to show for an `error` of RegularFile: the system's text, or "not a regular file".
std::string open_failure_reason(int error);

}  // namespace zephyra::files
