// The files a stream of parts leaves beside its output go with the item's other side files,
// and nothing else of the folder does.
#include <gtest/gtest.h>

#include <filesystem>

#include "support/file_bytes.h"
#include "support/temp_dir.h"
#include "talvik_proc/part_names.h"
#include "talvik_proc/side_files.h"

namespace zephyra::testing {
namespace {

TEST(PartFiles, GoWithTheOutputsSideFilesAndNothingElse) {
  TempDir dir;
  const std::string output = dir.file("clip.mp4");
  struct Row {
    std::string name;
    bool removed;
  } rows[] = {
      {"clip.mp4.0.3.part", true},
      {"clip.mp4.1.0.part", true},
      {"clip.mp4.0.12.part.partial", true},
      {"clip.mp4.0.track", true},
      {"clip.mp4.part-1048576", true},  // a plain download's side file, as before
      {"clip.mp4", false},
      {"clip.mp4.0.03.part", false},  // not a number as this program writes it
      {"clip.mp4.x.1.part", false},
      {"clip.mp4.0.part", false},
      {"clip.mp4.0.1.part.old", false},
      {"clip.mp4.0.1.track", false},
      {"clip.mp4.0.1.partial", false},
      {"other.mp4.0.1.part", false},
      {"clip.mp40.0.1.part", false},
      {"vid.info", false},
  };
  for (const Row& row : rows) write_file(dir.file(row.name), "x");
  EXPECT_TRUE(remove_side_files(output));
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(std::filesystem::exists(dir.file(row.name)), !row.removed);
  }
}

TEST(PartFiles, NamesAreTheOutputsOwn) {
  EXPECT_EQ(part_file_path("/v/clip.mp4", 1, 7), "/v/clip.mp4.1.7.part");
  EXPECT_EQ(partial_file_path("/v/clip.mp4", 0, 0), "/v/clip.mp4.0.0.part.partial");
  EXPECT_EQ(track_file_path("/v/clip.mp4", 1), "/v/clip.mp4.1.track");
}

}  // namespace
}  // namespace zephyra::testing
