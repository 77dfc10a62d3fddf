// The settings dialog: quality, four flags and the two limits.
#pragma once

#include <QButtonGroup>
#include <QCheckBox>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QWidget>

#include <functional>

#include "manager/settings_model.h"

namespace zephyra {

// A dialog, so the keyboard works as in any other: Escape is Cancel, Enter is OK.
class TForm2 : public QDialog {
  Q_OBJECT
 public:
  // An editor of `settings`, which must outlive the dialog.
  explicit TForm2(SettingsModel& settings, QWidget* parent = nullptr);
  // Waits for an OK's writes, whose end is told to this dialog.
  ~TForm2() override;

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
  QLabel* Label3;             // why OK was refused: the limit entry out of its range, hidden until then
  QLabel* Label4;             // "Speed limit (KB/s):", under the quality, beside its entry
  QLineEdit* Edit3;           // speedlimit: KB/s for all downloads together, 0 for none

  void BitBtn1Click();
  void BitBtn2Click();
  // Escape and the window's close button: Cancel.
  void reject() override;

 private:
  void show_quality();
  void show_flags(const SettingsLoad* load);  // all four, or those a load applied
  void show_limits();
  void show_speed_limit();
  // Shows why the limit entry `number` (1 or 2) was refused and puts the focus there.
  void refuse_limit(int number);
  // Runs `show` on the UI thread: at once there, posted from the store's thread.
  void on_ui_thread(std::function<void()> show);

  SettingsModel& settings_;
  SettingsModel::Observation watch_;  // ends before the widgets go
};

}  // namespace zephyra
