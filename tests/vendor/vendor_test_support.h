// What the vendor tests share: a VendorUi that records its calls, and settings that point the
// vendor services at the local site.
#pragma once

#include <openssl/evp.h>

#include <string>
#include <vector>

#include "demo_site/demo_site.h"
#include "platform/code_signature.h"
#include "text/hex.h"
#include "vendor/vendor.h"

namespace zephyra::testing {

class RecordingUi : public VendorUi {
 public:
  void navigate_pane(const std::string& address) override { calls.push_back("navigate " + address); }
  void hide_offer() override { calls.push_back("hide"); }
  void show_offer(const std::string& caption) override { calls.push_back("show " + caption); }
  void set_offer_caption(const std::string& caption) override { calls.push_back("caption " + caption); }
  void show_note(const std::string& text) override { calls.push_back("note " + text); }
  void show_restart_message() override { calls.push_back("restart"); }
  // Kept apart from the calls, so that the steps of a failure read the same with or without it.
  void set_offer_reason(const std::string& reason) override { reasons.push_back(reason); }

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
