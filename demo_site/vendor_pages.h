// The demo site dressed as the vendor's site: the promotion page shown in the main window's pane,
// the version page the version check and the self-update read, and the new program file.
#pragma once

#include <optional>
#include <string>

#include "demo_site/demo_site.h"

namespace zephyra::demo {

struct VendorPages {
  std::string version = "1.1.2.8";  // the published version
  std::string exe = "zephyra-new";  // file name of the new program file under "/downloads/"
  std::string verb;                 // its check value as published; written as given, so a test
                                    // can publish a wrong one
  std::string extra_page_text;      // a further paragraph on the promotion page (escaped)
  // Served instead of the well-formed version page when set: a broken page for tests.
  std::optional<std::string> version_page;
};

// "version=V;exe=E;verb=C;" of `pages`.
std::string version_page_text(const VendorPages& pages);

// The promotion page: a title, a paragraph, `extra_page_text` and a link to the vendor's site.
std::string promotion_page(const VendorPages& pages);

// Registers on `site`: "/adv.php" (the promotion page), "/version.php" (the version page, plain
// UTF-8 text) and "/downloads/<exe>" answering `download_file_bytes` as they are; serving other
// bytes than the signed file whose check value is published is how a test offers an unsigned or
// altered file.
void add_vendor_site(DemoSite& site, const VendorPages& pages, const std::string& download_file_bytes);

}  // namespace zephyra::demo
