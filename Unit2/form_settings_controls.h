// The settings dialog's widgets and the main window's "Save to:" entry as the settings store sees
// them. UI thread only.
#pragma once

#include <QCheckBox>
#include <QLineEdit>

#include <string>

#include "manager/settings.h"

namespace zephyra {

class TForm2;

class FormSettingsControls final : public SettingsControls {
 public:
  // Both must outlive the controls.
  FormSettingsControls(TForm2& form, QLineEdit& save_to);

  int quality_index() const override;
  // An index outside 0 to 2 leaves no item chosen.
  void set_quality_index(int index) override;
  bool box(int number) const override;
  void set_box(int number, bool on) override;
  std::string limit_text(int number) const override;
  void set_limit_text(int number, const std::string& text) override;
  std::string save_to_text() const override;
  // Sets the entry only when the text differs; the entry's textChanged then runs the main
  // window's handler, as an edit control signals real changes only.
  void set_save_to_text(const std::string& text) override;

 private:
  QCheckBox* box_widget(int number) const;
  QLineEdit* limit_widget(int number) const;

  TForm2& form_;
  QLineEdit& save_to_;
};

}  // namespace zephyra
