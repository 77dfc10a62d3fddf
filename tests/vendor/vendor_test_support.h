// What the vendor tests share: a VendorUi that records its calls, and settings that point the
// vendor services at the local site.
#pragma once

#include <openssl/evp.h>

#include <string>
#include <vector>

#include "demo_site/demo_site.h"
#include "platform/program/code_signature.h"
#include "text/hex.h"
#include "vendor/vendor.h"

namespace zephyra::testing {

// A failure's kind as the recorded calls name it.
inline std::string failure_name(UpdateFailure kind) {
  switch (kind) {
    case UpdateFailure::program_not_found: return "program_not_found";
    case UpdateFailure::not_replaceable: return "not_replaceable";
    case UpdateFailure::not_saved: return "not_saved";
    case UpdateFailure::not_downloaded: return "not_downloaded";
    case UpdateFailure::download_unreadable: return "download_unreadable";
    case UpdateFailure::not_verified: return "not_verified";
    case UpdateFailure::program_unreadable: return "program_unreadable";
    case UpdateFailure::not_named: return "not_named";
    case UpdateFailure::backup_taken: return "backup_taken";
    case UpdateFailure::no_backup: return "no_backup";
    case UpdateFailure::not_replaced: return "not_replaced";
    case UpdateFailure::interrupted: return "interrupted";
  }
  return "unknown " + std::to_string(static_cast<int>(kind));
}

class RecordingUi : public VendorUi {
 public:
  void navigate_pane(const std::string& address) override { calls.push_back("navigate " + address); }
  void hide_offer() override { calls.push_back("hide"); }
  void show_offer(const VersionOffer& offer) override {
    calls.push_back((offer.installable ? "offer " : "note ") + offer.version);
  }
  void update_finished() override { calls.push_back("finished"); }
  // The reason is kept apart from the calls, so that the steps of a failure read the same
  // whatever the names in it.
  void update_failed(const UpdateFailed& failure) override {
    calls.push_back("failed " + failure_name(failure.kind));
    reasons.push_back(failure.reason);
  }
  void show_restart_message() override { calls.push_back("restart"); }

  std::vector<std::string> calls;
  std::vector<std::string> reasons;
};

inline std::string sha256_hex(const std::string& text) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  EVP_Digest(text.data(), text.size(), digest, &size, EVP_sha256(), nullptr);
  return to_hex(std::string(reinterpret_cast<const char*>(digest), size));
}

inline VendorSettings local_vendor(const demo::DemoSite& site, const std::string& public_key_hex = "") {
  return {site.base_url(), sha256_hex(site.base_url()), public_key_hex};
}

}  // namespace zephyra::testing
