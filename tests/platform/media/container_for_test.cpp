// The container chosen for a set of codecs takes them as they are.
#include <gtest/gtest.h>

#include "platform/media/media_join.h"

namespace zephyra::media {
namespace {

TEST(ContainerFor, TakesTheCodecsAsTheyAre) {
  struct Row {
    const char* codecs;
    bool audio_only;
    const char* container;
  } rows[] = {
      {"avc1.4d401f,mp4a.40.2", false, "mp4"},
      {"hvc1.1.6.L93.B0,mp4a.40.5", false, "mp4"},
      {"avc1.64001f,mp4a.6b", false, "mp4"},
      {"AVC1.4D401F , MP4A.40.2", false, "mp4"},  // as some playlists write them
      {"avc1.4d401f", false, "mp4"},
      {"vp09.00.10.08,opus", false, "webm"},
      {"av01.0.05M.08,opus", false, "webm"},
      {"vp8,vorbis", false, "webm"},
      {"avc1.4d401f,opus", false, "mkv"},
      {"vp09.00.10.08,mp4a.40.2", false, "mkv"},
      {"avc1.4d401f,ac-3", false, "mkv"},
      {"", false, "mp4"},
      {",", false, "mp4"},
      {"avc1.4d401f,mp4a.40.2", true, "m4a"},
      {"mp4a.40.29", true, "m4a"},
      {"vp09.00.10.08,opus", true, "opus"},
      {"vp8,vorbis", true, "ogg"},
      {"opus,mp4a.40.2", true, "opus"},  // the first audio
      // MP3 named by its MPEG-4 object type (34, MPEG-1 Layer 3) is no AAC: M4A can't hold it.
      {"mp4a.40.34", true, "mka"},
      {"avc1.4d401f,mp4a.40.34", false, "mp4"},
      {"mp4a.6b", true, "mka"},
      {"flac", true, "mka"},
      {"avc1.4d401f", true, "mka"},  // no audio named: the one container that takes any
      {"", true, "m4a"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.codecs) + (row.audio_only ? " audio only" : ""));
    EXPECT_EQ(container_for(row.codecs, row.audio_only), row.container);
  }
}

}  // namespace
}  // namespace zephyra::media
