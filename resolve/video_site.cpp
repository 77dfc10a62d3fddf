/*
 * Builds the site's page addresses from its host, and decides whether typed text is an address or
 * a search.
 */
#include "resolve/video_site.h"

#include <cstdlib>

#include "build_config.h"
#include "talvik_proc/text.h"

namespace zephyra {

VideoSite VideoSite::configured() {
  const char* mirror = std::getenv("ZEPHYRA_SITE");
  // An empty variable counts as unset. A port given here becomes part of the domain too, so
  // entry_address then looks for host and port together.
  if (mirror && *mirror) return {mirror, mirror};
  return {ZEPHYRA_SITE_HOST, ZEPHYRA_SITE_DOMAIN};
}

std::string watch_address(const VideoSite& site, const std::string& id) {
  return "http://" + site.host + "/watch?v=" + id;
}

std::string search_address(const VideoSite& site, const std::string& utf8_keyword) {
  return "http://" + site.host + "/results?search_query=" + url_encode(utf8_keyword);
}

std::string videos_address(const VideoSite& site) {
  return "http://" + site.host + "/videos?feature=mh";
}

std::string entry_address(const VideoSite& site, const std::string& utf8_text) {
  // The domain may stand anywhere in the text, but its case must match.
  if (utf8_text.find(site.domain) != std::string::npos) return utf8_text;
  return search_address(site, utf8_text);
}

}  // namespace zephyra
