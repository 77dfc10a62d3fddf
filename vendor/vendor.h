// Vendor services: the version check, the self-update and the check value of a program file.
// The windows hand their widgets in through VendorUi; everything else is core code.
#pragma once

#include <string>
#include <string_view>

namespace zephyra {

// What the build fixes about the vendor. Tests point it at the local site with their own key.
struct VendorSettings {
  std::string vendor_site;       // scheme and host, no trailing slash
  std::string vendor_site_digest;  // SHA-256 of vendor_site, hex, fixed in the same build
  std::string public_key_hex;    // the vendor's Ed25519 public key, 64 hex digits
  static VendorSettings built_in();  // the build's values
};

// The widget steps of the vendor services. check_version calls them on its own thread, so the
// window's implementation hands each one to the UI thread, in call order; self_update calls them
// on the UI thread itself.
class VendorUi {
 public:
  virtual ~VendorUi() = default;
  virtual void navigate_pane(const std::string& address) = 0;  // load a page into wb1
  virtual void hide_offer() = 0;                                // Label5 hidden
  virtual void show_offer(const std::string& caption) = 0;      // Label5 visible with caption
  virtual void set_offer_caption(const std::string& caption) = 0;
  virtual void show_restart_message() = 0;  // modal "Please restart the application."
};

// The value of `key` ("version=", "exe=", "verb=") in a version page: from behind its first
// occurrence (letter case ignored) up to the next ";"; empty when either is missing.
std::string version_page_value(std::string_view page, std::string_view key);

// True when the SHA-256 of vendor_site (lower-case hex) equals vendor_site_digest.
bool vendor_site_intact(const VendorSettings& vendor);

// Ends the program when vendor_site does not match the digest fixed beside it.
void require_intact_vendor_site(const VendorSettings& vendor);

// The version check thread's work.
void check_version(const VendorSettings& vendor, VendorUi& ui);

enum class UpdateOutcome { no_file, mismatch, finished, failed };
// The self-update of the program file at `program_path`, on the UI thread.
UpdateOutcome self_update(const VendorSettings& vendor, VendorUi& ui, const std::string& program_path);

// Decimal check value of a file's bytes, as the vendor publishes it.
std::string file_check_value(const std::string& path);

}  // namespace zephyra
