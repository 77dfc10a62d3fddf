#include <openssl/evp.h>

#include <cstdlib>
#include <exception>

#include "build_config.h"
#include "platform/program/code_signature.h"
#include "talvik_proc/exe_version.h"
#include "talvik_proc/fetch.h"
#include "talvik_proc/text.h"
#include "text/hex.h"
#include "text/utf8.h"
#include "vendor/program_place.h"
#include "vendor/vendor_internal.h"
#include "vendor/version_order.h"
#include "platform/log/log.h"

namespace zephyra {

VendorSettings VendorSettings::built_in() {
  return {ZEPHYRA_VENDOR_SITE, ZEPHYRA_VENDOR_SITE_DIGEST, ZEPHYRA_VENDOR_PUBKEY};
}

bool vendor_site_intact(const VendorSettings& vendor) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int digest_size = 0;
  if (EVP_Digest(vendor.vendor_site.data(), vendor.vendor_site.size(), digest, &digest_size,
                 EVP_sha256(), nullptr) != 1)
    return false;
  std::string raw(reinterpret_cast<const char*>(digest), digest_size);
  return to_hex(raw) == vendor.vendor_site_digest;
}

void require_intact_vendor_site(const VendorSettings& vendor) {
  // A program whose vendor address was altered must not talk to, or install from, that address.
  if (!vendor_site_intact(vendor)) std::_Exit(1);
}

std::string version_page_value(std::string_view page, std::string_view key) {
  return find_between(page, {.start = key, .end = ";"});
}

std::string read_version_page(const VendorSettings& vendor) {
  FetchedText page = fetch_text(vendor.vendor_site + "/version.php");
  // Page texts stay UTF-8 on this platform; bytes that are not UTF-8 empty the whole text.
  if (!is_valid_utf8(page.content)) return {};
  return std::move(page.content);
}

void check_version(const VendorSettings& vendor, VendorUi& ui, const std::string& program_path) {
  require_intact_vendor_site(vendor);
  try {
    ui.navigate_pane(vendor.vendor_site + "/adv.php");
    std::string page = read_version_page(vendor);
    std::string published = version_page_value(page, "version=");
    ui.hide_offer();
    // An older or equal version is never offered: installing it would go back.
    if (!is_newer_version(published, exe_version())) return;
    // A program the update can't replace (a package's, or in a folder the user can't write)
    // would fail or go behind the package manager: the user only learns of the newer version.
    ui.show_offer({.version = published,
                   .installable = program_place(program_path) == ProgramPlace::replaceable});
  } catch (...) {
    // The thread ends silently; the rest of the program is not affected.
    log::swallowed("version check");
  }
}

}  // namespace zephyra
