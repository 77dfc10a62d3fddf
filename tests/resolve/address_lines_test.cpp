// Pasted and dropped text sorted into addresses and the lines to ignore: an address of the site
// or any other http(s) address is queued; words, files and other schemes are left alone.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "resolve/address_lines.h"

namespace zephyra {
namespace {

const VideoSite kSite{"www.youtube.com", "youtube.com"};

// The verdict rests on the scheme and the host, not on finding the domain somewhere in the line.
// The domain is refused in a query, in a path, before an @ and as the start of a longer host such
// as youtube.com.example.org. The scheme may be http, https or absent, in either case of letters;
// ftp is refused even with the site's own host.
TEST(AddressLines, OnlyAddressesOfTheSiteAreAddresses) {
  const struct Row {
    const char* line;
    bool address;
  } rows[] = {
      {"http://www.youtube.com/watch?v=abcDEF12345", true},
      {"https://www.youtube.com/watch?v=abcDEF12345&t=30", true},
      {"HTTPS://WWW.YOUTUBE.COM/watch?v=abcDEF12345", true},
      {"https://youtube.com/watch?v=a", true},
      {"https://m.youtube.com/watch?v=a", true},
      {"www.youtube.com/watch?v=a", true},           // copied without its scheme
      {"https://www.youtube.com", true},              // the site's own page, a listing
      {"  https://youtube.com/watch?v=a\t", true},    // padding is trimmed
      {"https://www.youtube.com/watch?v=a b", false},  // a blank inside
      {"kiwi", false},                                 // a search word
      {"kiwi birds", false},
      {"youtube", false},
      {"https://vimeo.com/12345", false},              // another site
      {"https://notyoutube.com/watch?v=a", false},     // a name that only ends like it
      {"https://youtube.com.example.org/watch?v=a", false},
      {"https://example.org/?u=youtube.com", false},   // the domain later on
      {"https://youtube.com@example.org/watch?v=a", false},
      {"file:///home/u/youtube.com/video.mp4", false},
      {"ftp://youtube.com/a", false},
      {"https://", false},
      {"https:///watch?v=a", false},
      {"", false},
      {"#https://youtube.com/watch?v=a", false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.line);
    // The line goes in untrimmed, so is_site_address itself must drop the padding around an
    // address. A blank inside is different: it refuses the whole line.
    EXPECT_EQ(is_site_address(kSite, row.line), row.address);
  }
}

TEST(AddressLines, LinesAreSortedInOrderAndBlankOnesAndCommentsDropped) {
  const struct Row {
    const char* name;
    std::string text;
    LinesKind kind;
    std::vector<std::string> addresses;
    std::vector<std::string> ignored;
  } rows[] = {
      {"one address", "https://youtube.com/watch?v=a", LinesKind::plain_text,
       {"https://youtube.com/watch?v=a"}, {}},
      {"CRLF, blank lines and spaces",
       "\r\n  https://youtube.com/watch?v=a  \r\n\r\n\thttps://youtube.com/watch?v=b\r\n \r\n",
       LinesKind::plain_text, {"https://youtube.com/watch?v=a", "https://youtube.com/watch?v=b"}, {}},
      {"bare CR and LF", "https://youtube.com/watch?v=a\rhttps://youtube.com/watch?v=b\n",
       LinesKind::plain_text, {"https://youtube.com/watch?v=a", "https://youtube.com/watch?v=b"}, {}},
      {"words and files are ignored, other sites' addresses kept, in order",
       "kiwi birds\nhttps://youtube.com/watch?v=a\nhttps://vimeo.com/1\nfile:///tmp/x.mp4\n"
       "vimeo.com/2\nhttps://cdn.example.org/v a.mp4\nhttps://u@example.org/a.mp4\n",
       LinesKind::plain_text, {"https://youtube.com/watch?v=a", "https://vimeo.com/1"},
       {"kiwi birds", "file:///tmp/x.mp4", "vimeo.com/2", "https://cdn.example.org/v a.mp4",
        "https://u@example.org/a.mp4"}},
      {"a dropped link to another site's file",
       "# from a browser\r\nhttps://cdn.example.org/clips/a.mp4?sig=1\r\n", LinesKind::uri_list,
       {"https://cdn.example.org/clips/a.mp4?sig=1"}, {}},
      {"a uri-list comment is no line",
       "# dropped by a browser\r\nhttps://youtube.com/watch?v=a\r\n", LinesKind::uri_list,
       {"https://youtube.com/watch?v=a"}, {}},
      {"in plain text a # line is text", "#kiwi\nhttps://youtube.com/watch?v=a",
       LinesKind::plain_text, {"https://youtube.com/watch?v=a"}, {"#kiwi"}},
      {"files dropped from a file manager",
       "file:///home/u/a.mp4\r\nfile:///home/u/b.mp4\r\n", LinesKind::uri_list, {},
       {"file:///home/u/a.mp4", "file:///home/u/b.mp4"}},
      {"no scheme gets http", "www.youtube.com/watch?v=a", LinesKind::plain_text,
       {"http://www.youtube.com/watch?v=a"}, {}},
      {"a repeated address once",
       "https://youtube.com/watch?v=a\nhttps://youtube.com/watch?v=b\nhttps://youtube.com/watch?v=a",
       LinesKind::plain_text, {"https://youtube.com/watch?v=a", "https://youtube.com/watch?v=b"}, {}},
      {"nothing", "", LinesKind::plain_text, {}, {}},
      {"blanks only", " \r\n\t\n", LinesKind::uri_list, {}, {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const AddressLines sorted = address_lines(kSite, row.text, row.kind);
    EXPECT_EQ(sorted.addresses, row.addresses);
    EXPECT_EQ(sorted.ignored, row.ignored);
  }
}

// A mirror named with its port (ZEPHYRA_SITE, the tests' local site) is matched with it.
TEST(AddressLines, AMirrorIsMatchedWithItsPort) {
  // Both strings are the same because this site has no separate www name. The port is part of the
  // match: 8081 is refused, and so is an address without a port, which means port 80 for http.
  const VideoSite mirror{"127.0.0.1:8080", "127.0.0.1:8080"};
  EXPECT_TRUE(is_site_address(mirror, "http://127.0.0.1:8080/watch?v=a"));
  EXPECT_FALSE(is_site_address(mirror, "http://127.0.0.1:8081/watch?v=a"));
  EXPECT_FALSE(is_site_address(mirror, "http://127.0.0.1/watch?v=a"));
}

}  // namespace
}  // namespace zephyra
