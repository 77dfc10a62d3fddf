// What the transport knows reaches the user: an untrusted certificate and a dead proxy are named,
// trusted certificates follow the environment as the curl tool's do, and a probe takes next to
// nothing of a body it never reads.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "demo_site/demo_site.h"
#include "platform/net/inet.h"
#include "support/temp_dir.h"
#include "support/tls_server.h"
#include "support/wait.h"

namespace zephyra::testing {
namespace {

using inet::Request;
using inet::Service;

struct ReasonCase {
  const char* name;
  const char* variable;  // set to `value` for the request, when not null
  std::string value;
  std::string url;
  std::string reason;
};

TEST(InetTransport, AFailureToOpenNamesItsCause) {
  TempDir dir;
  SelfSignedServer tls(dir);
  ASSERT_TRUE(tls.running());
  demo::DemoSite site;
  site.add_redirect("/to-ftp", "ftp://127.0.0.1/v");
  ASSERT_TRUE(site.start());
  const ReasonCase cases[] = {
      {"self-signed certificate", nullptr, "", tls.url(),
       "the server's certificate is not trusted: self-signed certificate"},
      {"dead proxy", "http_proxy", "http://127.0.0.1:" + std::to_string(free_port()),
       "http://zephyra-proxied.invalid/v", "the proxy can't be reached"},
      // Nothing more to tell than "can't be reached": the caller's own words stand.
      {"server refuses", nullptr, "", "http://127.0.0.1:" + std::to_string(free_port()) + "/", ""},
      // libcurl says the same of a bad address and a bad redirect; only the redirect is one.
      {"scheme not fetched", nullptr, "", "htp:/127.0.0.1/v",
       "the address is not http or https: its scheme is not one we fetch"},
      {"ftp address", nullptr, "", "FTP://127.0.0.1/v",
       "the address is not http or https: its scheme is not one we fetch"},
      {"redirected to ftp", nullptr, "", site.base_url() + "/to-ftp",
       "redirected to an address that is not http or https"},
  };
  for (const ReasonCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Only the row's own variable speaks: a machine's proxy settings would change the answer.
    std::vector<std::unique_ptr<ScopedEnv>> cleared;
    for (const char* name : {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY",
                             "no_proxy", "NO_PROXY"})
      cleared.push_back(std::make_unique<ScopedEnv>(name, std::nullopt));
    std::optional<ScopedEnv> env;
    if (c.variable) env.emplace(c.variable, c.value);
    for (const unsigned flags : {unsigned{inet::kNoFlags}, unsigned{inet::kPageFetch | inet::kHeadersOnly}}) {
      SCOPED_TRACE(flags);
      Service service("ZephyraTest");
      std::string why = "untouched";
      EXPECT_EQ(Request::open(service, c.url, "", flags, &why), nullptr);
      EXPECT_EQ(why, c.reason);
    }
  }
}

// CURL_CA_BUNDLE, SSL_CERT_FILE and SSL_CERT_DIR name the trusted certificates, as for curl.
TEST(InetTransport, TrustedCertificatesFollowTheEnvironment) {
  TempDir dir;
  SelfSignedServer tls(dir);
  ASSERT_TRUE(tls.running());
  const std::string hashed = dir.file("certs");
  ASSERT_EQ(std::system(("mkdir -p '" + hashed + "' && cp '" + tls.cert() + "' '" + hashed +
                         "/' && openssl rehash '" + hashed + "' >/dev/null 2>&1").c_str()), 0);
  const std::pair<const char*, std::optional<std::string>> settings[] = {
      {"CURL_CA_BUNDLE", tls.cert()}, {"SSL_CERT_FILE", tls.cert()}, {"SSL_CERT_DIR", hashed}};
  for (const auto& [variable, value] : settings) {
    SCOPED_TRACE(variable);
    // Only the one variable of the row speaks (a machine may set all three).
    ScopedEnv bundle("CURL_CA_BUNDLE", std::nullopt), file("SSL_CERT_FILE", std::nullopt),
        folder("SSL_CERT_DIR", std::nullopt);
    ScopedEnv env(variable, value);
    Service service("ZephyraTest");
    std::string why;
    auto request = Request::open(service, tls.url(), "", inet::kNoFlags, &why);
    ASSERT_NE(request, nullptr) << why;
    EXPECT_EQ(request->http_status(), 200);
  }
}

// A probe wants the headers only: next to nothing of the body reaches it, where a request that
// read on after its headers took a megabyte or more that nobody read.
TEST(InetTransport, AProbeTakesNextToNothingOfTheBody) {
  demo::DemoSite site;
  ASSERT_TRUE(site.start());
  site.add_stream("/v/big", 64 << 20);
  Service service("ZephyraTest");
  {
    auto probe = Request::open(service, site.base_url() + "/v/big", "", inet::kPageFetch | inet::kHeadersOnly);
    ASSERT_NE(probe, nullptr);
    EXPECT_EQ(probe->content_length(), std::to_string(64 << 20));
  }
  ASSERT_TRUE(eventually([&] { return site.connections_closed() == 1; }));
  EXPECT_LT(site.bytes_acked(), 256 * 1024);
}

}  // namespace
}  // namespace zephyra::testing
