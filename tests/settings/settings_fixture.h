// A private registry, the settings homes and plain controls: what every settings test starts from.
#pragma once

#include <gtest/gtest.h>

#include "manager/plain_settings_controls.h"
#include "manager/settings_store.h"
#include "registry/registry_support.h"

namespace zephyra {

class SettingsStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(config_.ok());
    settings_.set_dirtosave(default_download_dir());
  }

  static RegistryKey key() {
    auto opened = RegistryKey::open(kSettingsKey);
    EXPECT_TRUE(opened.has_value());
    return std::move(*opened);
  }

  registry_test::TemporaryConfig config_;
  Settings settings_;
  PlainSettingsControls controls_{settings_};
};

}  // namespace zephyra
