// The lines of a file a person named, one at a time: memory stays a chunk and one line however
// large the file, a line longer than the bound is cut, and a raised stop flag ends the reading
// before the next chunk, so Ctrl-C stops even a read of many gigabytes.
#pragma once

#include <atomic>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/files/regular_file.h"

namespace zephyra::files {

class LineReader {
 public:
  enum class End { reading, done, failed, stopped };

  // `stop`, when given, is looked at before every chunk is read; it must outlive the reader.
  LineReader(std::unique_ptr<RegularFile> file, std::size_t max_line,
             const std::atomic<bool>* stop = nullptr);

  // The next line without its break, valid until the next call; nullopt once the file has ended,
  // a read failed or the stop was raised, and end() says which. A line ends at CR, LF or the pair
  // CR LF; a break at the very end starts no further line, as split_lines has it.
  std::optional<std::string_view> next();
  // Whether the line just given was longer than max_line: it holds its first max_line bytes.
  bool cut() const { return cut_; }
  End end() const { return end_; }
  int error() const { return error_; }  // errno of the failed read

 private:
  bool fill();  // reads the next chunk; false at the end, on a failure or a stop

  std::unique_ptr<RegularFile> file_;
  std::size_t max_line_;
  const std::atomic<bool>* stop_;
  std::string chunk_;
  std::size_t at_ = 0;      // the first byte of chunk_ not yet given
  std::size_t filled_ = 0;  // bytes of chunk_ read
  std::string line_;
  bool cut_ = false;
  bool after_cr_ = false;  // the last line ended at a CR: an LF right behind it belongs to it
  End end_ = End::reading;
  int error_ = 0;
};

}  // namespace zephyra::files
