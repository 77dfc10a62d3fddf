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

// A newer version than the program's own, as the version check found it.
struct VersionOffer {
  std::string version;
  // False for a program the update can't replace (a package's, or in a folder the user can't
  // write): the user only learns of the version.
  bool installable = false;
};

// Why an update failed. Each kind gets the retry caption; a further click retries.
enum class UpdateFailure {
  program_not_found,      // the program's own file, or its folder, can't be found
  not_replaceable,        // a package's program, or its folder not writable
  not_saved,              // no file for the download in the program's folder
  not_downloaded,
  download_unreadable,
  not_verified,           // the check value or the signature failed
  program_unreadable,
  not_named,              // the verified file can't be given its name
  backup_taken,           // an older backup holds the backup's name and is kept
  no_backup,
  not_replaced,
  interrupted,            // the update's thread stopped unexpectedly, or none could be started
};

struct UpdateFailed {
  UpdateFailure kind;
  std::string reason;  // English, with the names involved; shown beside the caption
};

// The widget steps of the vendor services, told as what happened; the window words them.
// check_version and self_update call them on threads of their own, so the window's
// implementation hands each one to the UI thread, in call order.
class VendorUi {
 public:
  virtual ~VendorUi() = default;
  virtual void navigate_pane(const std::string& address) = 0;  // load a page into wb1
  virtual void hide_offer() = 0;                                // Label5 hidden
  // Label5 visible: the offer of the version, or a plain note of it when it is not installable.
  // Clicks on a note do nothing.
  virtual void show_offer(const VersionOffer& offer) = 0;
  virtual void update_finished() = 0;
  virtual void update_failed(const UpdateFailed& failure) = 0;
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
// or a package's), the offer is not installable.
void check_version(const VendorSettings& vendor, VendorUi& ui, const std::string& program_path);

enum class UpdateOutcome { no_file, mismatch, finished, failed };
// The self-update of the program file at `program_path`, on a thread of its own (it waits on the
// network). Every failure is told through update_failed, with its kind and reason.
UpdateOutcome self_update(const VendorSettings& vendor, VendorUi& ui, const std::string& program_path);

// Decimal check value of a file's bytes, as the vendor publishes it.
std::string file_check_value(const std::string& path);

}  // namespace zephyra
