// The video site's addresses. Host and domain are build settings; ZEPHYRA_SITE (a host with an
// optional port) replaces both at run time, so the program can be pointed at a mirror.
#pragma once

#include <string>

namespace zephyra {

struct VideoSite {
  std::string host;    // put between "http://" and a path
  std::string domain;  // a text holding it is taken as an address, not as a keyword

  // The build's values, or ZEPHYRA_SITE's when it is set.
  static VideoSite configured();
};

std::string watch_address(const VideoSite& site, const std::string& id);
std::string search_address(const VideoSite& site, const std::string& utf8_keyword);
std::string videos_address(const VideoSite& site);  // the address entry's initial text
// The address entry's rule (address_kind.h): the site's address or another site's is kept (the
// other's trimmed), anything else is searched for on the site.
std::string entry_address(const VideoSite& site, const std::string& utf8_text);

}  // namespace zephyra
