/*
 * Gives the dialog's radio items, check boxes and limit entries, and the main window's entry, one
 * numbered interface to read and write. Two private lookups turn a number into its widget, or null
 * where there is none; the box and limit methods go through them, so an unknown number reads as
 * unticked or empty and writes nothing. No value is kept here: the widgets hold the state, and
 * text crosses as UTF-8.
 */
#include "Unit2/form_settings_controls.h"

#include "Unit2/Unit2.h"

namespace zephyra {
namespace {

std::string to_bytes(const QString& text) { return text.toUtf8().toStdString(); }

}  // namespace

FormSettingsControls::FormSettingsControls(TForm2& form, QLineEdit& save_to)
    : form_(form), save_to_(save_to) {}

// With no item chosen Qt gives -1, and passing that to set_quality_index() clears the choice
// again.
int FormSettingsControls::quality_index() const { return form_.radio_items->checkedId(); }

void FormSettingsControls::set_quality_index(int index) {
  if (QAbstractButton* item = form_.radio_items->button(index)) {
    item->setChecked(true);
    return;
  }
  QAbstractButton* checked = form_.radio_items->checkedButton();
  if (checked == nullptr) return;
  // An exclusive group refuses to uncheck its last checked button.
  form_.radio_items->setExclusive(false);
  checked->setChecked(false);
  form_.radio_items->setExclusive(true);
}

QCheckBox* FormSettingsControls::box_widget(int number) const {
  switch (number) {
    case 1: return form_.CheckBox1;
    case 2: return form_.CheckBox2;
    case 3: return form_.CheckBox3;
    case 4: return form_.CheckBox4;
    default: return nullptr;
  }
}

QLineEdit* FormSettingsControls::limit_widget(int number) const {
  switch (number) {
    case 1: return form_.Edit1;
    case 2: return form_.Edit2;
    default: return nullptr;
  }
}

bool FormSettingsControls::box(int number) const {
  const QCheckBox* widget = box_widget(number);
  return widget != nullptr && widget->isChecked();
}

void FormSettingsControls::set_box(int number, bool on) {
  // A real change fires toggled, which TForm2 answers by writing the flag to its settings; setting
  // the state the box already has fires nothing.
  if (QCheckBox* widget = box_widget(number)) widget->setChecked(on);
}

std::string FormSettingsControls::limit_text(int number) const {
  const QLineEdit* widget = limit_widget(number);
  return widget != nullptr ? to_bytes(widget->text()) : std::string();
}

void FormSettingsControls::set_limit_text(int number, const std::string& text) {
  if (QLineEdit* widget = limit_widget(number)) widget->setText(QString::fromStdString(text));
}

std::string FormSettingsControls::save_to_text() const { return to_bytes(save_to_.text()); }

void FormSettingsControls::set_save_to_text(const std::string& text) {
  const QString shown = QString::fromStdString(text);
  if (shown != save_to_.text()) save_to_.setText(shown);
}

}  // namespace zephyra
