// The controls that hold the settings the resolver does not read, beside the live values it
// does (resolve/live_settings.h). The windows bind real widgets to SettingsControls; the headless
// front end and tests bind a plain struct.
#pragma once

#include <string>

#include "resolve/live_settings.h"

namespace zephyra {

inline constexpr const char* kSettingsKey = "\\SOFTWARE\\Talvik\\Zephyra\\Settings";

// The default download folder ("c:\MyVideo" and "C:\MyVideo" on Windows): MyVideo in the user's
// home folder, $HOME or else the account's home; "MyVideo" alone when there is neither. HOME is
// read on every call.
std::string default_download_dir();

// The settings dialog's controls and the main window's "Save to:" entry, UI thread only.
class SettingsControls {
 public:
  virtual ~SettingsControls() = default;
  virtual int quality_index() const = 0;  // -1 when none is chosen
  virtual void set_quality_index(int index) = 0;
  // Boxes 1 to 4: infoforeachfile, execafterdl, renametoor, dllistB.
  virtual bool box(int number) const = 0;
  virtual void set_box(int number, bool on) = 0;
  // The dialog's two limit entries: 1 maxdls, 2 maxdls1page.
  virtual std::string limit_text(int number) const = 0;
  virtual void set_limit_text(int number, const std::string& text) = 0;
  // The "Save to:" entry. Setting a different text runs its change handler (save_to_changed).
  virtual std::string save_to_text() const = 0;
  virtual void set_save_to_text(const std::string& text) = 0;
};

}  // namespace zephyra
