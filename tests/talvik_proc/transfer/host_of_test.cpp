// Connections are counted per host: two addresses that lead to the same host and port are one
// host, however each writes it.
#include <gtest/gtest.h>

#include <string>

#include "talvik_proc/segment_policy.h"

namespace zephyra::testing {
namespace {

TEST(HostOf, NamesTheHostAndPortTheAddressLeadsTo) {
  const struct {
    const char* url;
    const char* host;
  } cases[] = {
      {"http://h.example/clip.mp4", "h.example:80"},
      {"http://h.example:80/clip.mp4", "h.example:80"},
      {"https://h.example/clip.mp4", "h.example:443"},
      {"https://h.example:443/clip.mp4", "h.example:443"},
      {"http://h.example:8080/clip.mp4", "h.example:8080"},
      {"https://h.example:80/clip.mp4", "h.example:80"},
      {"http://h.example?q=1", "h.example:80"},
      {"http://[::1]:8080/clip.mp4", "[::1]:8080"},
      {"http://[::1]/clip.mp4", "[::1]:80"},
      {"http://user:secret@h.example:81/clip.mp4", "h.example:81"},
      {"http://user@h.example/clip.mp4", "h.example:80"},
      {"http://H.Example/clip.mp4", "h.example:80"},
      {"HTTPS://H.EXAMPLE:8443/Clip.mp4", "h.example:8443"},
      {"file:///tmp/clip.mp4", ""},
      {"h.example/clip.mp4", ""},
      {"", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    EXPECT_EQ(host_of(c.url), c.host);
  }
}

}  // namespace
}  // namespace zephyra::testing
