// What a resolution reads of the settings while it runs. The settings model (manager/) is the
// one home of these values; the resolver sits below it and sees only this view, read from its
// own threads while the UI thread changes the values.
#pragma once

#include <cstdint>
#include <string>

namespace zephyra {

class ResolverSettings {
 public:
  virtual ~ResolverSettings() = default;
  // The stream quality: 0 large, 1 medium, 2 small; other values are kept as stored.
  virtual int32_t qualitytosave() const = 0;
  // The download folder, as typed.
  virtual std::string dirtosave() const = 0;
  // Only the audio track of each video is kept (remuxed, never re-encoded).
  virtual bool audio_only() const { return false; }
};

}  // namespace zephyra
