// A local video site, a save folder, a table and the shared resolver state: what every resolver
// test starts from, and watch pages written the way the site writes them.
#pragma once

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "demo_site/demo_site.h"
#include "manager/settings_model.h"
#include "resolve/resolver.h"
#include "support/temp_dir.h"
#include "talvik_proc/download_table.h"
#include "talvik_proc/text.h"

namespace zephyra::testing {

struct Param {
  std::string key;
  std::string value;  // plain; percent-encoded when the page is written
};
using Stream = std::vector<Param>;

// One stream of the map: its parameters joined by the page's escaped ampersand.
inline std::string stream_text(const Stream& stream) {
  std::string text;
  for (const Param& param : stream) {
    if (!text.empty()) text += "\\u0026";
    text += param.key + "=" + url_encode(param.value);
  }
  return text;
}

inline std::string stream_map_text(const std::vector<Stream>& streams) {
  std::string map;
  for (const Stream& stream : streams) {
    if (!map.empty()) map += ",";
    map += stream_text(stream);
  }
  return map;
}

// A watch page around a stream map text, with the title element and some of the site's clutter.
inline std::string watch_page_with_map(const std::string& title, const std::string& map) {
  return "<!DOCTYPE html><html lang=\"en\"><head><meta charset=\"utf-8\">\n<title>" + title +
         "</title>\n<link rel=\"stylesheet\" href=\"/s/player.css\"></head><body>\n"
         "<div id=\"player\"><a href=\"/watch?v=Related01\">Related</a></div>\n"
         "<script>var ytplayer = {\"args\": {\"length_seconds\": \"212\", "
         "\"url_encoded_fmt_stream_map\": \"" +
         map + "\", \"ptk\": \"youtube_none\"}};</script>\n</body></html>\n";
}

inline std::string watch_page(const std::string& title, const std::vector<Stream>& streams) {
  return watch_page_with_map(title, stream_map_text(streams));
}

class ResolveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(site.start());
    context.site = VideoSite{host(), host()};
    settings.set(Setting::dirtosave, dir.path());
  }

  std::string host() const { return site.base_url().substr(std::string("http://").size()); }
  std::string url(const std::string& route) const { return site.base_url() + route; }

  // A stream route whose probe gives `size`; a negative size serves it without Content-Length.
  std::string stream_url(const std::string& route, int64_t size) {
    if (size < 0) {
      demo::StreamOptions no_length;
      no_length.content_length = false;
      site.add_stream(route, 1000, no_length);
    } else {
      site.add_stream(route, size);
    }
    return url(route);
  }

  void serve_watch(const std::string& id, const std::string& title,
                   const std::vector<Stream>& streams) {
    site.add_page("/watch?v=" + id, watch_page(title, streams));
  }

  void resolve(const std::string& id, bool listing_fallback = false, bool save_list = true) {
    dl_file(context, watch_address(context.site, id), listing_fallback, save_list);
  }

  // The item added last, nullptr when the table is empty.
  std::shared_ptr<Tinetfile> last_item() const { return table.at(table.download_count() - 1); }

  demo::DemoSite site;
  TempDir dir;
  DownloadTable table;
  SettingsModel settings;
  Candidates candidates;
  // The number of items at each save of the download list. Resolvers on several threads save
  // at once: saves_mutex while they run; read once they are joined.
  std::vector<int> saves;
  std::mutex saves_mutex;
  ResolverContext context{VideoSite{}, table, settings, candidates, [this] {
                            std::lock_guard lock(saves_mutex);
                            saves.push_back(table.download_count());
                          }};
};

}  // namespace zephyra::testing
