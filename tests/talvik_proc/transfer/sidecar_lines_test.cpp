// The sidecar's lines: the parts waiting in side files follow the fifth line, where readers of
// five lines never look, and a sidecar of older runs reads as before.
#include <gtest/gtest.h>

#include "talvik_proc/sidecar.h"
#include "talvik_proc/text.h"

namespace zephyra::testing {
namespace {

struct SidecarText {
  const char* name;
  std::string text;
  std::string validator;
  std::vector<SidecarSegment> segments;
  std::vector<SidecarPart> parts = {};
};

TEST(SidecarLines, OldAndNewSidecarsRead) {
  const std::string head = "3145728\r\n/v/clip.mp4\r\nclip\r\nmp4\r\n";
  const SidecarText cases[] = {
      {"four lines, as the oldest runs wrote", head, "", {}},
      {"five lines", head + "\"e1\"\r\n", "\"e1\"", {}},
      {"five lines and two parts, as earlier runs wrote them",
       head + "\"e1\"\r\nsegment 1048576\r\nsegment 2097152\r\n", "\"e1\"", {{1048576, 0}, {2097152, 0}}},
      {"parts with what their side files held", head + "\"e1\"\r\nsegment 1048576 4096\r\nsegment 2097152 0\r\n",
       "\"e1\"", {{1048576, 4096}, {2097152, 0}}},
      {"parts without a validator keep the fifth line empty", head + "\r\nsegment 1048576 5\r\n", "",
       {{1048576, 5}}},
      {"LF only", "3145728\n/v/clip.mp4\nclip\nmp4\n\"e1\"\nsegment 7\n", "\"e1\"", {{7, 0}}},
      {"lines that name no part in order are left out",
       head + "\"e1\"\r\nsegment 9\r\nsegment 9\r\nsegment 4\r\nsegment -1\r\nsegment x\r\nsegment 0\r\nnote\r\n"
              "segment 10 -5\r\nsegment 11 x\r\nsegment 12 3\r\n",
       "\"e1\"", {{9, 0}, {12, 3}}},
      {"whole parts of a stream of parts", head + "\r\npart 0 0 800\r\npart 0 3 1200\r\npart 1 2 70\r\n", "", {},
       {{0, 0, 800}, {0, 3, 1200}, {1, 2, 70}}},
      {"part lines that are not three numbers, or name a part twice, are left out",
       head + "\r\npart 0 1 5\r\npart 0 1 9\r\npart 0 2\r\npart x 3 4\r\npart 0 -4 4\r\npart 2 1 1\r\n"
              "part 0 5 -1\r\npart 1 1 6\r\n",
       "", {}, {{0, 1, 5}, {1, 1, 6}}},
  };
  for (const SidecarText& c : cases) {
    SCOPED_TRACE(c.name);
    const auto info = parse_sidecar(c.text);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->total, 3145728);
    EXPECT_EQ(info->path, "/v/clip.mp4");
    EXPECT_EQ(info->extension, "mp4");
    EXPECT_EQ(info->validator, c.validator);
    EXPECT_EQ(info->segments, c.segments);
    EXPECT_EQ(info->parts, c.parts);
    // Written again, it reads the same, and a reader of five lines finds its fields unchanged.
    const std::string again = format_sidecar(*info);
    const auto reread = parse_sidecar(again);
    ASSERT_TRUE(reread);
    EXPECT_EQ(reread->segments, c.segments);
    EXPECT_EQ(reread->parts, c.parts);
    EXPECT_EQ(reread->validator, c.validator);
    std::vector<std::string> five = split_lines(again, 5);
    five.resize(5);
    EXPECT_EQ(five[0], "3145728");
    EXPECT_EQ(five[3], "mp4");
    EXPECT_EQ(five[4], c.validator);
  }
}

}  // namespace
}  // namespace zephyra::testing
