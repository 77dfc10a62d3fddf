/*
 * Shared helpers of the dialog tests: some read and write the registry directly, past the dialogs,
 * and others drive widgets with synthetic keys and clicks. Every registry helper opens the key
 * afresh; a key that does not open reads as nothing stored and writes as a failure. init() has to
 * set up the temporary configuration before the first of them runs, and cleanup() drops it.
 */
#include "dialog_tests.h"

#include <QCheckBox>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QtTest>

#include "manager/settings_store.h"
#include "platform/store/registry.h"

namespace zephyra::dialog_test {

// Flush comes first, so that what the writes and loads post is already queued when the events are
// sent.
void SettingsRig::settle() {
  settings.flush();
  QCoreApplication::sendPostedEvents();
}

PickRig::PickRig() : form([this](std::vector<std::string> ids) { downloads.push_back(ids); }) {}

namespace {

std::optional<RegistryKey> settings_key() { return RegistryKey::open(kSettingsKey); }

}  // namespace

std::optional<int32_t> stored_number(const char* name) {
  const auto key = settings_key();
  return key ? key->read_integer(name) : std::nullopt;
}

std::optional<std::string> stored_text(const char* name) {
  const auto key = settings_key();
  return key ? key->read_string(name) : std::nullopt;
}

bool stored(const char* name) {
  const auto key = settings_key();
  return key && key->value_exists(name);
}

bool store_number(const char* name, int32_t value) {
  auto key = settings_key();
  return key && key->write_integer(name, value);
}

bool store_text(const char* name, const std::string& value) {
  auto key = settings_key();
  return key && key->write_string(name, value);
}

// Goes through key events, so the entry's own limits on typing apply: "3abc" typed where only
// digits pass leaves "3" and returns false.
bool retype(QLineEdit* edit, const QString& text) {
  edit->setFocus();
  QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClick(edit, Qt::Key_Backspace);
  if (!edit->text().isEmpty()) return false;
  QTest::keyClicks(edit, text);
  return edit->text() == text;
}

void click_indicator(QWidget* button) {
  // Near the left edge, because the middle of a wide check box can lie past its caption, where a
  // click does nothing.
  QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(6, button->height() / 2));
}

bool click_line_check(QListWidget* list, int row) {
  QListWidgetItem* line = list->item(row);
  if (line == nullptr) return false;
  list->scrollToItem(line);
  QStyleOptionViewItem option;
  option.initFrom(list);
  option.rect = list->visualItemRect(line);
  // The style leaves room for an indicator only when the option says there is one.
  option.features = QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDisplay;
  option.text = line->text();
  option.font = list->font();
  const QRect check =
      list->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, list);
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, check.center());
  return true;
}

QWidget* find_widget(QWidget* form, const QString& name) {
  // findChild() looks at descendants only, so the form itself is matched here.
  if (form->objectName() == name) return form;
  return form->findChild<QWidget*>(name);
}

}  // namespace zephyra::dialog_test

void DialogTests::init() {
  // Before anything opens the registry: every test gets a database of its own.
  config_ = std::make_unique<zephyra::registry_test::TemporaryConfig>();
  QVERIFY(config_->ok());
}

void DialogTests::cleanup() { config_.reset(); }

QTEST_MAIN(DialogTests)
