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

// The widget steps of the vendor services. check_version and self_update call them on threads of
// their own, so the window's implementation hands each one to the UI thread, in call order.
class VendorUi {
 public:
  virtual ~VendorUi() = default;
  virtual void navigate_pane(const std::string& address) = 0;  // load a page into wb1
  virtual void hide_offer() = 0;                                // Label5 hidden
  virtual void show_offer(const std::string& caption) = 0;      // Label5 visible with caption
  virtual void set_offer_caption(const std::string& caption) = 0;
  // Why the update failed, beside its caption ("Error try again."); the caption alone shows none.
  virtual void set_offer_reason(const std::string& reason) = 0;
  // Label5 visible with a plain note in place of the offer: a newer version that this program
  // can't install itself. Clicks on a note do nothing.
  virtual void show_note(const std::string& text) = 0;
  // Modal "Please restart the application."; returns once the user closed it.
  virtual void show_restart_message() = 0;
};

// The value of `key` ("version=", "exe=", "verb=") in a version page: from behind its first
// occurrence (letter case ignored) up to the next ";"; empty when either is missing.
std::string version_page_value(std::string_view page, std::string_view key);

// True when the SHA-256 of vendor_site (lower-case hex) equals vendor_site_digest.
bool vendor_site_intact(const VendorSettings& vendor);

// Ends the program when vendor_site does not match the digest fixed beside it.
void require_intact_vendor_site(const VendorSettings& vendor);

// The version check thread's work. Only a version newer than the program's own is offered; when
// the program file at `program_path` can't be replaced by the update (its folder not writable,
// or a package's), a note tells of the newer version instead of the offer.
void check_version(const VendorSettings& vendor, VendorUi& ui, const std::string& program_path);

// The note shown for a newer `version` that the program can't install itself.
std::string newer_version_note(const std::string& version);

// The caption of a failed update; its reason goes beside it.
inline constexpr char kUpdateRetryCaption[] = "Error try again.";

enum class UpdateOutcome { no_file, mismatch, finished, failed };
// The self-update of the program file at `program_path`, on a thread of its own (it waits on the
// network). Every failure sets the caption "Error try again." and its reason.
UpdateOutcome self_update(const VendorSettings& vendor, VendorUi& ui, const std::string& program_path);

// Decimal check value of a file's bytes, as the vendor publishes it.
std::string file_check_value(const std::string& path);

}  // namespace zephyra
