// Routes built at request time: which one answers a target, next to the fixed routes.
#include <gtest/gtest.h>

#include <string>

#include "demo_site/demo_site.h"
#include "site_client.h"

namespace zephyra::demo {
namespace {

using testing::get_url;

// One request and the answer expected for it. The target holds path and query together, since it
// is appended to the base address as it stands; for a 404 the body stays unchecked.
struct RouteCase {
  const char* name;
  std::string target;
  long status;
  std::string body;
};

void PrintTo(const RouteCase& c, std::ostream* os) { *os << c.name; }

class HandlerRouteTest : public ::testing::TestWithParam<RouteCase> {
 protected:
  void SetUp() override {
    // Each handler names itself and echoes the target it was given.
    const auto echo = [](std::string name) {
      // The name is captured by value, because echo's parameter is gone by the time a request
      // calls the handler.
      return [name](const std::string& target) { return PageAnswer{name + " " + target, 200, "text/plain"}; };
    };
    site.add_page("/a/page", "fixed page");
    site.add_page("/q?exact=1", "fixed query");
    // "/a/" is added before "/a/b/", yet "/a/b/c/d?z" must reach folder-ab, so taking the first
    // match in order of adding would fail. A key without a final slash, like "/q", answers that
    // path with or without a query, but not "/qq".
    site.add_handler("/a/", echo("folder-a"));
    site.add_handler("/a/b/", echo("folder-ab"));
    site.add_handler("/q", echo("path-q"));
    site.add_handler("/teapot", [](const std::string&) { return PageAnswer{"short and stout", 418, "text/plain"}; });
    ASSERT_TRUE(site.start());
  }

  DemoSite site;
};

TEST_P(HandlerRouteTest, AnswersFromTheRightRoute) {
  const RouteCase& c = GetParam();
  const auto got = get_url(site.base_url() + c.target);
  // An HTTP error status still gives CURLE_OK, as get_url does not set CURLOPT_FAILONERROR, so the
  // 404 and 418 cases pass this line too.
  ASSERT_EQ(got.result, CURLE_OK);
  EXPECT_EQ(got.status, c.status);
  if (c.status != 404) {
    EXPECT_EQ(got.body, c.body);
  }
  // Requests are looked up by the raw target, query included, and those answered with 404 count as
  // well.
  EXPECT_EQ(site.requests_for(c.target).size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Targets, HandlerRouteTest,
    ::testing::Values(RouteCase{"fixed_page_wins_over_folder", "/a/page", 200, "fixed page"},
                      RouteCase{"fixed_query_wins_over_path", "/q?exact=1", 200, "fixed query"},
                      RouteCase{"path_with_query_gets_the_raw_target", "/q?k=caf%C3%A9+x", 200,
                                "path-q /q?k=caf%C3%A9+x"},
                      RouteCase{"path_without_query", "/q", 200, "path-q /q"},
                      RouteCase{"path_is_not_a_prefix", "/qq", 404, ""},
                      RouteCase{"folder", "/a/x", 200, "folder-a /a/x"},
                      RouteCase{"folder_itself", "/a/", 200, "folder-a /a/"},
                      RouteCase{"deeper_folder_wins", "/a/b/c/d?z", 200, "folder-ab /a/b/c/d?z"},
                      RouteCase{"name_of_deeper_folder_without_slash", "/a/b", 200, "folder-a /a/b"},
                      RouteCase{"outside_every_folder", "/b/x", 404, ""},
                      RouteCase{"status_of_the_handler", "/teapot", 418, "short and stout"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zephyra::demo
