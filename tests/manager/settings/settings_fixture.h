// A private registry and the settings model: what every settings test starts from.
#pragma once

#include <gtest/gtest.h>

#include "manager/settings_model.h"
#include "manager/settings_store.h"
#include "platform/store/registry_support.h"

namespace zephyra {

class SettingsStoreTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(config_.ok()); }

  static RegistryKey key() {
    auto opened = RegistryKey::open(kSettingsKey);
    EXPECT_TRUE(opened.has_value());
    return std::move(*opened);
  }

  // The dialog's OK with these entries, waited for; its outcome.
  struct Confirmed {
    bool all_written = false;
    SettingsLoad load;
  };
  Confirmed press_ok(const DialogEntries& entries) {
    Confirmed confirmed;
    save_settings(settings_, entries, [&confirmed](bool all, const SettingsLoad& load) {
      confirmed = {all, load};
    });
    settings_.flush();
    return confirmed;
  }

  registry_test::TemporaryConfig config_;
  SettingsModel settings_;
};

}  // namespace zephyra
