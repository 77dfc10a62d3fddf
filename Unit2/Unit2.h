// The settings dialog: quality, four flags and the two limits.
#pragma once

#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QWidget>

#include <memory>

#include "manager/settings.h"

namespace zephyra {

class TForm2 : public QWidget {
  Q_OBJECT
 public:
  // `save_to` is the main window's "Save to:" entry, which the settings load refreshes.
  TForm2(Settings& settings, QLineEdit& save_to, QWidget* parent = nullptr);

  QGroupBox* RadioGroup1;
  QButtonGroup* radio_items;  // "large", "medium", "small" as ids 0, 1, 2
  QPushButton* BitBtn1;       // OK
  QCheckBox* CheckBox1;
  QCheckBox* CheckBox2;
  QCheckBox* CheckBox3;
  QCheckBox* CheckBox4;
  QLineEdit* Edit1;
  QLineEdit* Edit2;
  QLabel* Label1;
  QLabel* Label2;
  QPushButton* BitBtn2;       // Cancel

  // The dialog's controls and the "Save to:" entry as the settings store sees them.
  SettingsControls& controls();

  void BitBtn1Click();
  void BitBtn2Click();

 private:
  Settings& settings_;
  std::unique_ptr<SettingsControls> controls_;
};

}  // namespace zephyra
