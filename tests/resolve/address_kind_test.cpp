// What a typed or handed-in text names, and what another site's answer is: the rules every way
// in shares, so a word still searches the site and an address of another site is never one.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "resolve/address_id.h"
#include "resolve/address_kind.h"
#include "resolve/answer_kind.h"
#include "resolve/other_address_read.h"
#include "resolve/resolver.h"

namespace zephyra {
namespace {

const VideoSite kSite{"www.youtube.com", "youtube.com"};

TEST(AddressKind, TheSiteOtherSitesAndKeywords) {
  const struct Row {
    const char* text;
    AddressKind kind;
    const char* entry;  // what the entry makes of it; nullptr: a search for the text
  } rows[] = {
      {"http://www.youtube.com/watch?v=abc", AddressKind::site, "http://www.youtube.com/watch?v=abc"},
      // The written rule: naming the domain anywhere is the site's.
      {"youtube.com/watch?v=abc", AddressKind::site, "youtube.com/watch?v=abc"},
      {"https://example.org/?ref=youtube.com", AddressKind::site, "https://example.org/?ref=youtube.com"},
      {"https://cdn.example.org/a.mp4", AddressKind::other, "https://cdn.example.org/a.mp4"},
      {"HTTP://Example.org/live/index.m3u8", AddressKind::other, "HTTP://Example.org/live/index.m3u8"},
      {"  https://example.org/page.html \n", AddressKind::other, "https://example.org/page.html"},
      {"http://127.0.0.1:8081/v.webm", AddressKind::other, "http://127.0.0.1:8081/v.webm"},
      {"kiwi", AddressKind::keyword, nullptr},
      {"kiwi birds", AddressKind::keyword, nullptr},
      {"example.org/a.mp4", AddressKind::keyword, nullptr},
      {"ftp://example.org/a.mp4", AddressKind::keyword, nullptr},
      {"https://example.org/a b.mp4", AddressKind::keyword, nullptr},
      {"https://user@example.org/a.mp4", AddressKind::keyword, nullptr},
      {"https://", AddressKind::keyword, nullptr},
      {"https:///a.mp4", AddressKind::keyword, nullptr},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    EXPECT_EQ(address_kind(kSite, row.text), row.kind);
    EXPECT_EQ(entry_address(kSite, row.text), row.entry ? row.entry : search_address(kSite, row.text));
  }
}

TEST(AddressKind, AnAnswerIsJudgedByItsTypeThenByItsName) {
  const struct Row {
    const char* type;
    const char* address;
    AnswerKind kind;
  } rows[] = {
      {"video/mp4", "http://h/watch", AnswerKind::media},
      {"audio/ogg; codecs=vorbis", "http://h/a", AnswerKind::media},
      {"Video/WebM", "http://h/a", AnswerKind::media},
      {"application/octet-stream", "http://h/a.mp4?sig=x#t=3", AnswerKind::media},
      {"", "http://h/dir/a.MKV", AnswerKind::media},
      {"application/octet-stream", "http://h/a.zip", AnswerKind::none},
      {"application/octet-stream", "http://h/a.mp4/readme", AnswerKind::none},
      {"text/plain", "http://h/a.mp4", AnswerKind::none},  // a text is no video by its name
      {"text/plain", "http://h/notes.txt", AnswerKind::none},
      {"application/vnd.apple.mpegurl", "http://h/x", AnswerKind::hls},
      {"application/x-mpegURL", "http://h/x", AnswerKind::hls},
      {"audio/mpegurl", "http://h/x", AnswerKind::hls},  // not an audio file
      {"text/plain", "http://h/live/index.m3u8", AnswerKind::hls},
      {"application/octet-stream", "http://h/index.m3u8?token=1", AnswerKind::hls},
      {"application/dash+xml", "http://h/x", AnswerKind::dash},
      {"application/xml", "http://h/manifest.mpd", AnswerKind::dash},
      {"application/xml", "http://h/feed.xml", AnswerKind::none},
      {"text/html; charset=utf-8", "http://h/a.mp4", AnswerKind::page},  // an error or player page
      {"application/xhtml+xml", "http://h/", AnswerKind::page},
      {"application/json", "http://h/a.m3u8", AnswerKind::none},
      {"image/png", "http://h/a.png", AnswerKind::none},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.type) + " " + row.address);
    EXPECT_EQ(answer_kind(row.type, row.address), row.kind);
  }
}

TEST(AddressKind, AMediaFileIsNamedByItsAddress) {
  const struct Row {
    const char* type;
    const char* address;
    const char* extension;
    const char* title;
  } rows[] = {
      {"video/mp4", "http://h/clips/Harbour%20Lights.mp4?sig=1", "mp4", "Harbour Lights"},
      {"video/webm", "http://h/watch", "webm", "watch"},
      {"video/x-matroska", "http://h/get?id=3", "mkv", "get"},
      {"audio/mpeg", "http://h/a/b/Song.MP3", "mp3", "Song"},
      {"video/mp4", "http://h/", "mp4", ""},
      {"video/mp4", "http://h", "mp4", ""},
      {"video/mp4", "http://h/%C3%A9t%C3%A9.mp4", "mp4", "\xC3\xA9t\xC3\xA9"},
      {"video/mp4", "http://h/%FF%FE.mp4", "mp4", ""},       // not UTF-8: no title
      {"video/mp4", "http://h/a%0Ab.mp4", "mp4", "a b"},     // a control byte
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.address);
    EXPECT_EQ(media_extension(row.type, row.address), row.extension);
    EXPECT_EQ(title_from_address(row.address), row.title);
  }
}

TEST(AddressKind, AnAddressGivesOneSafeIdOfItsOwn) {
  const std::string a = "https://cdn.example.org/a.mp4";
  EXPECT_EQ(address_id(a), address_id(a));
  std::set<std::string> ids;
  for (const std::string& address :
       {a, std::string("https://cdn.example.org/b.mp4"), std::string("https://cdn.example.org/a.mp4?x"),
        std::string("http://cdn.example.org/a.mp4"), std::string("")}) {
    SCOPED_TRACE(address);
    const std::string id = address_id(address);
    EXPECT_EQ(id.size(), 17u);
    EXPECT_EQ(id.front(), 'u');
    EXPECT_TRUE(is_safe_video_id(id));
    ids.insert(id);
  }
  EXPECT_EQ(ids.size(), 5u);
  EXPECT_EQ(history_id(a), address_id(a));
  EXPECT_EQ(history_id("abcDEF12345"), "abcDEF12345");
}

}  // namespace
}  // namespace zephyra
