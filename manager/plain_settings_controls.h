// SettingsControls without widgets, for the headless front end and tests. Starts as the dialog
// and the main window lay their controls out: no quality chosen, all boxes clear, limits "5" and
// "10", "Save to:" showing the default folder.
#pragma once

#include <array>
#include <string>

#include "manager/settings.h"

namespace zephyra {

class PlainSettingsControls final : public SettingsControls {
 public:
  // `settings` receives the "Save to:" changes and must outlive the controls.
  explicit PlainSettingsControls(Settings& settings);

  int quality_index() const override { return quality_; }
  void set_quality_index(int index) override { quality_ = index; }
  // Numbers outside 1 to 4 read as clear and are not set.
  bool box(int number) const override;
  void set_box(int number, bool on) override;
  // Numbers other than 1 and 2 read as empty and are not set.
  std::string limit_text(int number) const override;
  void set_limit_text(int number, const std::string& text) override;
  std::string save_to_text() const override { return save_to_; }
  // Like typing into the entry: a different text runs save_to_changed.
  void set_save_to_text(const std::string& text) override;

 private:
  Settings& settings_;
  int quality_ = -1;
  std::array<bool, 4> boxes_{};
  std::array<std::string, 2> limits_{"5", "10"};
  std::string save_to_;
};

}  // namespace zephyra
