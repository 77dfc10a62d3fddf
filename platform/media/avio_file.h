// FFmpeg's output written through our own file opening: no symbolic link followed, no file of
// another user written, and the system's reason for a failed write (a full disk) kept.
#pragma once

extern "C" {
#include <libavformat/avio.h>
}

#include <cstdint>
#include <memory>
#include <string>

#include "platform/files/files.h"

namespace zephyra::media {

class AvioFile {
 public:
  // Creates (or empties) the file; nullptr when it can't be opened, `error` then holds errno.
  static std::unique_ptr<AvioFile> create(const std::string& path, int& error);
  ~AvioFile();
  AvioFile(const AvioFile&) = delete;
  AvioFile& operator=(const AvioFile&) = delete;

  AVIOContext* context() { return context_; }
  // Writes what FFmpeg still holds; false when that or any write before failed.
  bool flush();
  int last_error() const { return file_->last_error(); }

 private:
  AvioFile() = default;
  static int write_packet(void* opaque, uint8_t* data, int size);  // FFmpeg 5.1: not const
  static int64_t seek(void* opaque, int64_t offset, int whence);

  std::unique_ptr<files::OutputFile> file_;
  AVIOContext* context_ = nullptr;  // owns its buffer (av_malloc'd)
  int64_t position_ = 0;            // where the next write lands; the joining thread's alone
};

}  // namespace zephyra::media
