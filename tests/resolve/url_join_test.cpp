// Relative addresses in playlists, manifests and pages made absolute as RFC 3986 section 5.4
// resolves its own examples.
#include <gtest/gtest.h>

#include <string>

#include "resolve/url_join.h"

namespace zephyra::testing {
namespace {

// The rows follow RFC 3986's strict reading, with one difference: fragments are dropped, so "g#s"
// gives ".../g" and "#s" gives the base itself. Excess ".." segments stop at the root. For
// "../../../g" the base path is first cut to /b/c/, two steps up reach /, the third has nothing
// left to remove, and the result is /g.
TEST(UrlJoin, ResolvesTheReferenceExamples) {
  // The base carries both a parameter and a query, so the rows can tell what survives: "?y" keeps
  // d;p and replaces only the query, while an empty reference keeps the query too.
  const std::string base = "http://a/b/c/d;p?q";
  struct Row {
    const char* reference;
    const char* absolute;
  } rows[] = {
      {"g:h", "g:h"},
      {"g", "http://a/b/c/g"},
      {"./g", "http://a/b/c/g"},
      {"g/", "http://a/b/c/g/"},
      {"/g", "http://a/g"},
      {"//g", "http://g"},
      {"?y", "http://a/b/c/d;p?y"},
      {"g?y", "http://a/b/c/g?y"},
      {"#s", "http://a/b/c/d;p?q"},
      {"g#s", "http://a/b/c/g"},
      {";x", "http://a/b/c/;x"},
      {"", "http://a/b/c/d;p?q"},
      {".", "http://a/b/c/"},
      {"./", "http://a/b/c/"},
      {"..", "http://a/b/"},
      {"../", "http://a/b/"},
      {"../g", "http://a/b/g"},
      {"../..", "http://a/"},
      {"../../g", "http://a/g"},
      {"../../../g", "http://a/g"},
      {"../../../../g", "http://a/g"},
      {"/./g", "http://a/g"},
      {"/../g", "http://a/g"},
      {"g.", "http://a/b/c/g."},
      {".g", "http://a/b/c/.g"},
      {"g..", "http://a/b/c/g.."},
      {"..g", "http://a/b/c/..g"},
      {"./../g", "http://a/b/g"},
      {"./g/.", "http://a/b/c/g/"},
      {"g/./h", "http://a/b/c/g/h"},
      {"g/../h", "http://a/b/c/h"},
      {"g;x=1/./y", "http://a/b/c/g;x=1/y"},
      {"g;x=1/../y", "http://a/b/c/y"},
      {"g?y/./x", "http://a/b/c/g?y/./x"},
      {"g#s/../x", "http://a/b/c/g"},
      {"http:g", "http:g"},
      {"HTTPS://Host/x/../y", "https://Host/y"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.reference);
    EXPECT_EQ(join_url(base, row.reference), row.absolute);
  }
}

// A base without a path counts as having "/", and one without a scheme gives an empty string.
// Spaces and non-ASCII bytes are percent-encoded, but an existing %C3%A9 isn't encoded twice. Line
// breaks, tabs and leading blanks are dropped instead of encoded.
TEST(UrlJoin, BasesOfEveryShape) {
  struct Row {
    const char* base;
    const char* reference;
    const char* absolute;
  } rows[] = {
      {"https://cdn.example/live", "seg1.ts", "https://cdn.example/seg1.ts"},
      {"https://cdn.example", "seg1.ts", "https://cdn.example/seg1.ts"},
      {"https://cdn.example/a/master.m3u8?token=1", "v/index.m3u8",
       "https://cdn.example/a/v/index.m3u8"},
      {"https://cdn.example:8443/a/b.mpd", "//other.example/x.mp4", "https://other.example/x.mp4"},
      {"no scheme here", "x.ts", ""},
      {"https://cdn.example/a/", "my clip.mp4?t=a b", "https://cdn.example/a/my%20clip.mp4?t=a%20b"},
      {"https://cdn.example/a/", "caf\xC3\xA9/%C3%A9.mp4", "https://cdn.example/a/caf%C3%A9/%C3%A9.mp4"},
      {"https://cdn.example/a/", "\n  long/\r\n\tname.mp4", "https://cdn.example/a/long/name.mp4"},
  };
  for (const Row& row : rows) {
    // Several rows share a base, so the trace needs both halves to name the failing row.
    SCOPED_TRACE(std::string(row.base) + " + " + row.reference);
    EXPECT_EQ(join_url(row.base, row.reference), row.absolute);
  }
}

// The scheme is matched in either case and user information may come before the host. A port alone
// is no host, and "http:/a" lacks the second slash that would introduce one.
TEST(UrlJoin, OnlyWebAddressesWithAHost) {
  struct Row {
    const char* url;
    bool web;
  } rows[] = {
      {"http://a/b", true},   {"HTTPS://a", true},    {"https://user@host/x", true},
      {"ftp://a/b", false},   {"data:video/mp4,x", false}, {"http:/a", false},
      {"http://", false},     {"https://:80/x", false},    {"skd://key", false},
      {"javascript:alert(1)", false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.url);
    EXPECT_EQ(is_web_address(row.url), row.web);
  }
}

}  // namespace
}  // namespace zephyra::testing
