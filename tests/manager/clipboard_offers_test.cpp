// What a copy to the clipboard offers for the queue, and that nothing is offered twice.
#include <gtest/gtest.h>

#include <string>

#include "manager/clipboard_offers.h"

namespace zephyra::testing {
namespace {

// The rows share one object and run in order, because what was offered earlier decides later rows:
// the first address is offered once, then refused both as it was and with blanks around it. A row
// moved or inserted can change the result of those after it.
TEST(ClipboardOffers, OneAddressOfTheSiteOrOneMediaLinkOnceAndNothingElse) {
  // Both parts of the site are site.test, so every elsewhere.test row is a foreign address and
  // passes only as a media link. The clip row shows that the extension counts in upper case and
  // with a query behind it.
  ClipboardOffers offers(VideoSite{"site.test", "site.test"});
  const struct {
    const char* name;
    const char* copied;
    std::optional<std::string> offered;
  } rows[] = {
      {"an address", "http://site.test/watch?v=abc", "http://site.test/watch?v=abc"},
      {"the same again", "http://site.test/watch?v=abc", std::nullopt},
      {"the same with blanks around", "  http://site.test/watch?v=abc \n", std::nullopt},
      {"another address", "https://site.test/watch?v=def\r\n", "https://site.test/watch?v=def"},
      {"without a scheme", "site.test/watch?v=ghi", "http://site.test/watch?v=ghi"},
      {"plain words", "a grocery list", std::nullopt},
      {"words around an address", "look at http://site.test/watch?v=jkl", std::nullopt},
      {"an address and a word", "http://site.test/watch?v=jkl\nbanana", std::nullopt},
      {"two addresses", "http://site.test/watch?v=mno\nhttp://site.test/watch?v=pqr", std::nullopt},
      {"another site's page", "http://elsewhere.test/watch?v=stu", std::nullopt},
      {"another site's clip", "https://elsewhere.test/media/clip.MP4?sig=1", "https://elsewhere.test/media/clip.MP4?sig=1"},
      {"another site's playlist", "http://elsewhere.test/hls/master.m3u8", "http://elsewhere.test/hls/master.m3u8"},
      {"another site's manifest", "http://elsewhere.test/dash/manifest.mpd", "http://elsewhere.test/dash/manifest.mpd"},
      {"another site's page by its name", "http://elsewhere.test/videos/index.html", std::nullopt},
      {"nothing", "", std::nullopt},
      {"blanks", " \t\n", std::nullopt},
      // Not offered while it stood beside words: offered once copied alone.
      {"the address of the words alone", "http://site.test/watch?v=jkl", "http://site.test/watch?v=jkl"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    // One call for each row, since a call that offers an address also remembers it; a second call
    // would get nothing.
    EXPECT_EQ(offers.offer(row.copied), row.offered);
  }
}

}  // namespace
}  // namespace zephyra::testing
