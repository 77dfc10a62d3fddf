/*
 * Lets libcurl's URL API split an address and copies the two parts out.
 */
#include "platform/net/url_peer.h"

#include <curl/curl.h>

#include "platform/net/curl_handles.h"

namespace zephyra::inet {

std::optional<UrlPeer> url_peer(std::string_view url) {
  UrlPtr parsed(curl_url());
  if (!parsed || curl_url_set(parsed.get(), CURLUPART_URL, std::string(url).c_str(), 0) != CURLUE_OK)
    return std::nullopt;
  char* host = nullptr;
  char* port = nullptr;
  curl_url_get(parsed.get(), CURLUPART_HOST, &host, 0);
  curl_url_get(parsed.get(), CURLUPART_PORT, &port, CURLU_DEFAULT_PORT);
  // curl_url_get allocates both texts, so they get owners before the early return below; the peer
  // returned holds copies.
  CurlTextPtr own_host(host), own_port(port);
  if (!host || !port || *host == '\0') return std::nullopt;
  return UrlPeer{host, port};
}

}  // namespace zephyra::inet
