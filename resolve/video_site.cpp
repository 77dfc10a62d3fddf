/*
 * Builds plain http addresses on the host of the site passed in, so a mirror changes them all
 * together. Typed text is sorted by kind first and becomes a search only when it is no address.
 */
#include "resolve/video_site.h"

#include <cstdlib>

#include "build_config.h"
#include "resolve/address_kind.h"
#include "talvik_proc/text.h"
#include "text/trim.h"

namespace zephyra {

VideoSite VideoSite::configured() {
  const char* mirror = std::getenv("ZEPHYRA_SITE");
  if (mirror && *mirror) return {mirror, mirror};
  return {ZEPHYRA_SITE_HOST, ZEPHYRA_SITE_DOMAIN};
}

std::string watch_address(const VideoSite& site, const std::string& id) {
  // The id goes in as it is, unlike the keyword below, which is encoded.
  return "http://" + site.host + "/watch?v=" + id;
}

std::string search_address(const VideoSite& site, const std::string& utf8_keyword) {
  return "http://" + site.host + "/results?search_query=" + url_encode(utf8_keyword);
}

std::string videos_address(const VideoSite& site) {
  return "http://" + site.host + "/videos?feature=mh";
}

std::string entry_address(const VideoSite& site, const std::string& utf8_text) {
  switch (address_kind(site, utf8_text)) {
    case AddressKind::site: return utf8_text;
    case AddressKind::other: return std::string(trim(utf8_text));
    case AddressKind::keyword: break;
  }
  return search_address(site, utf8_text);
}

}  // namespace zephyra
