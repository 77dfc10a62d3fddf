#include "platform/net/transport_reason.h"

#include <curl/curl.h>

#include <optional>

#include "platform/net/url_peer.h"
#include "platform/net/url_scheme.h"

namespace zephyra::inet {
namespace {

// "host port" of an address as libcurl connects to it (the scheme's port when none is given).
std::string host_and_port(std::string_view url) {
  const std::optional<UrlPeer> peer = url_peer(url);
  return peer ? peer->host + " port " + peer->port : std::string();
}

// libcurl names the peer it could not connect to ("Failed to connect to H port P after ..."):
// when that is not the address's own host and port, it was the proxy.
bool proxy_failed(std::string_view detail, std::string_view url) {
  constexpr std::string_view lead = "Failed to connect to ";
  if (!detail.starts_with(lead)) return false;
  const std::string_view peer = detail.substr(lead.size(), detail.find(" after ") - lead.size());
  const std::string own = host_and_port(url);
  return !own.empty() && peer != own;
}

std::string after(std::string_view detail, std::string_view marker) {
  const auto at = detail.find(marker);
  return std::string(at == std::string_view::npos ? detail : detail.substr(at + marker.size()));
}

}  // namespace

std::string transport_reason(int code, std::string_view detail, std::string_view url) {
  switch (static_cast<CURLcode>(code)) {
    case CURLE_OK: return {};
    case CURLE_PEER_FAILED_VERIFICATION:
      return "the server's certificate is not trusted: " + after(detail, "SSL certificate problem: ");
    case CURLE_SSL_CACERT_BADFILE: return "the trusted certificates can't be read";
    case CURLE_SSL_CONNECT_ERROR: return "the secure connection failed: " + std::string(detail);
    case CURLE_COULDNT_RESOLVE_PROXY: return "the proxy can't be reached: unknown host";
    case CURLE_PROXY: return "the proxy refused the connection";
    case CURLE_COULDNT_RESOLVE_HOST: return "the server's name is unknown";
    case CURLE_COULDNT_CONNECT:
      return proxy_failed(detail, url) ? "the proxy can't be reached" : std::string();
    case CURLE_OPERATION_TIMEDOUT: return "the server stopped answering";
    case CURLE_TOO_MANY_REDIRECTS: return "too many redirects";
    case CURLE_UNSUPPORTED_PROTOCOL:
      // The address asked for tells which: libcurl says the same of both.
      return fetched_scheme(url) ? "redirected to an address that is not http or https"
                                 : std::string(kNotFetchedScheme);
    case CURLE_GOT_NOTHING: return "the server closed the connection without an answer";
    case CURLE_PARTIAL_FILE:
    case CURLE_RECV_ERROR: return "connection cut";
    default: return detail.empty() ? std::string(curl_easy_strerror(static_cast<CURLcode>(code)))
                                   : std::string(detail);
  }
}

bool transport_may_pass(int code) {
  switch (static_cast<CURLcode>(code)) {
    case CURLE_COULDNT_RESOLVE_PROXY:  // a name server that is away for a moment, as below
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT:
    case CURLE_OPERATION_TIMEDOUT:
    case CURLE_GOT_NOTHING:
    case CURLE_PARTIAL_FILE:
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR: return true;
    default: return false;
  }
}

}  // namespace zephyra::inet
