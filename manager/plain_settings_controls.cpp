/*
 * Holds the dialog's values in plain members and maps 1-based control numbers to array slots; only
 * a changed folder text is passed on to the settings, while the other setters just store.
 */
#include "manager/plain_settings_controls.h"

#include "manager/settings_store.h"

namespace zephyra {

// The folder is filled in directly, so save_to_changed does not run during construction.
PlainSettingsControls::PlainSettingsControls(Settings& settings)
    : settings_(settings), save_to_(default_download_dir()) {}

bool PlainSettingsControls::box(int number) const {
  if (number < 1 || number > 4) return false;
  return boxes_[static_cast<std::size_t>(number - 1)];
}

void PlainSettingsControls::set_box(int number, bool on) {
  if (number >= 1 && number <= 4) boxes_[static_cast<std::size_t>(number - 1)] = on;
}

std::string PlainSettingsControls::limit_text(int number) const {
  if (number < 1 || number > 2) return {};
  return limits_[static_cast<std::size_t>(number - 1)];
}

void PlainSettingsControls::set_limit_text(int number, const std::string& text) {
  if (number >= 1 && number <= 2) limits_[static_cast<std::size_t>(number - 1)] = text;
}

void PlainSettingsControls::set_save_to_text(const std::string& text) {
  // An edit control signals a change only when its text really changes.
  if (text == save_to_) return;
  // Stored first, so save_to_text already gives the new folder while save_to_changed runs.
  save_to_ = text;
  save_to_changed(settings_, save_to_);
}

}  // namespace zephyra
