// The watch-page reader the resolver and the preview share: which of its parts a page gives, and
// which reason wins when a page fails twice over.
#include "resolve/watch_page_read.h"
#include "resolve_rig.h"

namespace zephyra::testing {
namespace {

using WatchPageReader = ResolveTest;

TEST_F(WatchPageReader, PartsAndReasonOfEachKindOfPage) {
  const std::string map = stream_map_text({{{"url", url("/s/a")}, {"type", "video/mp4"}}});
  const std::string watch = watch_page_with_map("Harbour Lights - YouTube", map);
  const std::string listing = "<html><a href=\"/watch?v=Cat1\">Cat</a></html>";
  site.add_page("/watch?v=ok", watch);
  site.add_page("/results", listing);
  site.add_page("/watch?v=latin1", watch_page_with_map("caf\xE9", map));
  // The resolver has always gone on with a map it found on an error page.
  site.add_page("/watch?v=gone", watch, 404);
  site.add_page("/watch?v=gonelatin1", watch_page_with_map("caf\xE9", map), 410);
  struct Row {
    std::string address;
    std::string text;
    std::string stream_map;
    std::string title;
    std::string reason;
  } rows[] = {
      {url("/watch?v=ok"), watch, map, "Harbour Lights", ""},
      {url("/results"), listing, "", "", ""},
      {url("/watch?v=latin1"), "", "", "", "the page is not valid UTF-8"},
      {url("/watch?v=gone"), watch, map, "Harbour Lights", "the page answered HTTP 404"},
      // The status says more than the bytes do.
      {url("/watch?v=gonelatin1"), "", "", "", "the page answered HTTP 410"},
      {"http://127.0.0.1:1/watch?v=x", "", "", "", "the page can't be reached"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.address);
    const WatchPageRead read = read_watch_page(row.address);
    EXPECT_EQ(read.text, row.text);
    EXPECT_EQ(read.stream_map, row.stream_map);
    EXPECT_EQ(read.title, row.title);
    EXPECT_EQ(read.reason, row.reason);
  }
}

TEST_F(WatchPageReader, VideoIdIsTheTextAfterVUpToTheFirstAmpersand) {
  const struct {
    std::string address;
    std::string id;
  } rows[] = {
      {"http://h/watch?v=AbC1&feature=related&v=zz", "AbC1"},
      {"http://h/watch?V=AbC1", "AbC1"},
      {"http://h/watch?v=", ""},
      {"http://h/watch?feature=x&v=AbC1", ""},
      {"http://h/watch?v=a?v=b", "a?v=b"},
  };
  for (const auto& row : rows) EXPECT_EQ(video_id_of(row.address), row.id) << row.address;
}

}  // namespace
}  // namespace zephyra::testing
