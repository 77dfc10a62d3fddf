// The test media hold what they claim: every form cut from the clip decodes to the clip's
// pictures, and the files are laid out as the playlists and manifests name them.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "support/media_maker.h"
#include "support/temp_dir.h"

namespace zephyra::testing {
namespace {

std::string text_of(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

TEST(MediaMaker, ClipsDecodeToTheirLength) {
  TempDir dir;
  for (const ClipCodecs codecs : {ClipCodecs::h264_aac, ClipCodecs::vp9_opus}) {
    SCOPED_TRACE(static_cast<int>(codecs));
    const MadeMedia clip = make_clip(dir.path(), {.codecs = codecs, .seconds = 2});
    ASSERT_TRUE(clip.ok()) << clip.error;
    const FrameHashes video = framemd5(clip.path, 'v');
    const FrameHashes audio = framemd5(clip.path, 'a');
    ASSERT_EQ(video.error, "");
    ASSERT_EQ(audio.error, "");
    EXPECT_EQ(video.lines.size(), 50u);  // 2 s at 25 a second
    EXPECT_FALSE(audio.lines.empty());
  }
}

TEST(MediaMaker, HlsAndDashFormsHoldTheClipsPictures) {
  TempDir dir;
  const MadeMedia clip = make_clip(dir.path());
  ASSERT_TRUE(clip.ok()) << clip.error;
  const FrameHashes source = framemd5(clip.path, 'v');
  ASSERT_EQ(source.error, "");

  struct Row {
    const char* name;
    HlsOptions hls;
    bool dash;
    DashOptions dash_options;
    const char* must_hold;  // a line of the playlist or manifest that shows the form
  } rows[] = {
      {"ts", {}, false, {}, "seg002.ts"},
      {"variants", {.two_variants = true}, false, {}, "RESOLUTION=160x90"},
      {"aes128", {.aes128 = true}, false, {}, "METHOD=AES-128,URI=\"key.bin\""},
      {"fmp4", {.fmp4 = true}, false, {}, "#EXT-X-MAP:URI=\"init.mp4\""},
      {"byte_ranges", {.byte_ranges = true}, false, {}, "#EXT-X-BYTERANGE:"},
      {"dash_number", {}, true, {}, "$Number%05d$"},
      {"dash_timeline", {}, true, {.timeline = true}, "<SegmentTimeline>"},
      {"dash_single", {}, true, {.single_file = true}, "mediaRange="},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string folder = dir.file(row.name);
    ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
    const MadeMedia form = row.dash ? make_dash(clip.path, folder, row.dash_options)
                                    : make_hls(clip.path, folder, row.hls);
    ASSERT_TRUE(form.ok()) << form.error;
    EXPECT_NE(text_of(form.path).find(row.must_hold), std::string::npos) << text_of(form.path);
    // The first variant carries the clip's own packets; the second is smaller.
    // FFmpeg's own DASH reader shifts the pictures by one and loops on byte ranges: a DASH
    // form is decoded as the parts engine lays its video parts end to end.
    std::string pictures = row.hls.two_variants ? folder + "/v0.m3u8" : form.path;
    if (row.dash) {
      pictures = folder + "/video.mp4";
      std::ofstream joined(pictures, std::ios::binary);
      if (row.dash_options.single_file) {
        joined << text_of(folder + "/manifest-stream0.mp4");
      } else {
        joined << text_of(folder + "/init-stream0.m4s");
        for (int number = 1; number <= 3; ++number) {
          char name[64];
          std::snprintf(name, sizeof name, "/chunk-stream0-%05d.m4s", number);
          joined << text_of(folder + name);
        }
      }
    }
    const FrameHashes decoded = framemd5(pictures, 'v');
    ASSERT_EQ(decoded.error, "");
    EXPECT_EQ(decoded.contents(), source.contents());
    if (row.hls.two_variants) {
      const FrameHashes smaller = framemd5(folder + "/v1.m3u8", 'v');
      ASSERT_EQ(smaller.error, "");
      EXPECT_EQ(smaller.lines.size(), source.lines.size());
      EXPECT_NE(smaller.contents(), source.contents());
    }
  }
}

}  // namespace
}  // namespace zephyra::testing
