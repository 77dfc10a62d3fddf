/*
 * Renders the vendor's pages from one VendorPages value and registers them together with the
 * download. The text is built once, at registration, so later changes to that value do not reach
 * the pages.
 */
#include "demo_site/vendor_pages.h"

#include "demo_site/video_pages.h"

namespace zephyra::demo {


std::string version_page_text(const VendorPages& pages) {
  return "version=" + pages.version + ";exe=" + pages.exe + ";verb=" + pages.verb + ";";
}

std::string promotion_page(const VendorPages& pages) {
  std::string page =
      "<html><head><meta charset=\"utf-8\"><title>Zephyra</title></head><body>\n"
      "<h2>Zephyra video downloader</h2>\n"
      "<p>Download videos with Zephyra: several at once, resumed where they stopped.</p>\n";
  if (!pages.extra_page_text.empty()) page += "<p>" + html_escape(pages.extra_page_text) + "</p>\n";
  page += "<p><a href=\"/\">Visit the Zephyra site</a></p>\n</body></html>\n";
  return page;
}

void add_vendor_site(DemoSite& site, const VendorPages& pages, const std::string& download_file_bytes) {
  site.add_page("/adv.php", promotion_page(pages));
  // A `version_page` that is set wins even when it holds an empty string.
  site.add_page("/version.php", pages.version_page.value_or(version_page_text(pages)), 200,
                "text/plain; charset=utf-8");
  site.add_page("/downloads/" + pages.exe, download_file_bytes, 200, "application/octet-stream");
}

}  // namespace zephyra::demo
