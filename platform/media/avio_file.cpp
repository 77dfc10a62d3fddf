// An AVIOContext over files::OutputFile.
#include "platform/media/avio_file.h"

#include <cerrno>
#include <cstdio>

extern "C" {
#include <libavutil/error.h>
#include <libavutil/mem.h>
}

namespace zephyra::media {
namespace {
constexpr int kBufferBytes = 1 << 16;
}

std::unique_ptr<AvioFile> AvioFile::create(const std::string& path, int& error) {
  std::unique_ptr<AvioFile> out(new AvioFile());
  // Cleared so that an older failure's errno isn't reported as this one's; if the opening sets
  // none, EIO stands in.
  errno = 0;
  out->file_ = files::OutputFile::create(path);
  if (!out->file_) {
    error = errno != 0 ? errno : EIO;
    return nullptr;
  }
  auto* buffer = static_cast<unsigned char*>(av_malloc(kBufferBytes));
  if (buffer == nullptr) {
    error = ENOMEM;
    return nullptr;
  }
  // The callbacks get this object's address back as `opaque`, so it must stay where it is while
  // the context lives.
  out->context_ = avio_alloc_context(buffer, kBufferBytes, 1, out.get(), nullptr,
                                     &AvioFile::write_packet, &AvioFile::seek);
  if (out->context_ == nullptr) {
    av_free(buffer);
    error = ENOMEM;
    return nullptr;
  }
  return out;
}

AvioFile::~AvioFile() {
  if (context_ != nullptr) {
    // avio_context_free leaves the buffer alone, so it goes first, and through the context, since
    // FFmpeg may have replaced the one allocated in create. Bytes not yet flushed are dropped.
    av_freep(&context_->buffer);
    avio_context_free(&context_);
  }
}

bool AvioFile::flush() {
  avio_flush(context_);
  return context_->error == 0;
}

int AvioFile::write_packet(void* opaque, uint8_t* data, int size) {
  auto* self = static_cast<AvioFile*>(opaque);
  // Goes to position_ before each write because seek() below only records it; position_ moves on
  // only after a whole write.
  if (!self->file_->seek(self->position_) ||
      !self->file_->write_all(reinterpret_cast<const char*>(data), static_cast<std::size_t>(size)))
    return AVERROR(self->file_->last_error() != 0 ? self->file_->last_error() : EIO);
  self->position_ += size;
  return size;
}

int64_t AvioFile::seek(void* opaque, int64_t offset, int whence) {
  auto* self = static_cast<AvioFile*>(opaque);
  // A question about the size, not a move: position_ stays.
  if (whence & AVSEEK_SIZE) return self->file_->size();
  int64_t target = offset;
  switch (whence & ~AVSEEK_FORCE) {
    case SEEK_SET: break;
    case SEEK_CUR: target = self->position_ + offset; break;
    case SEEK_END: target = self->file_->size() + offset; break;
    default: return AVERROR(EINVAL);
  }
  if (target < 0) return AVERROR(EINVAL);
  self->position_ = target;
  return target;
}

}  // namespace zephyra::media
