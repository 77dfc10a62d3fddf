// The settings dialog, the pick dialog and the history dialog driven through their real widgets, over a registry
// database in a temporary configuration folder of each test's own.
#pragma once

#include <QLineEdit>
#include <QListWidget>
#include <QObject>
#include <QWidget>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Unit2/Unit2.h"
#include "Unit3/Unit3.h"
#include "manager/settings_model.h"
#include "platform/store/registry_support.h"

namespace zephyra::dialog_test {

// The settings dialog over a model of its own.
struct SettingsRig {
  SettingsRig() : form(settings) {}
  // Waits for the writes and loads asked for, then runs what they posted to the dialog.
  void settle();
  SettingsModel settings;
  TForm2 form;
};

// The pick dialog with a download callback that records every collection it is handed.
struct PickRig {
  PickRig();
  std::vector<std::vector<std::string>> downloads;
  TForm3 form;
};

// The seven values the dialog writes, in the order it writes them.
inline constexpr const char* kDialogValues[] = {"qualitytosave", "infoforeachfile", "execafterdl",
                                                "renametoor",    "dllistB",         "maxdls",
                                                "maxdls1page"};

std::optional<int32_t> stored_number(const char* name);
std::optional<std::string> stored_text(const char* name);
bool stored(const char* name);
// false when the write failed.
bool store_number(const char* name, int32_t value);
bool store_text(const char* name, const std::string& value);

// Replaces the entry's text by typing, as a user does; false when the entry shows otherwise.
bool retype(QLineEdit* edit, const QString& text);
// Clicks the indicator of a check box or radio button, where a click always lands.
void click_indicator(QWidget* button);
// Clicks the check indicator of one line of a check list; false when there is no such line.
bool click_line_check(QListWidget* list, int row);

QWidget* find_widget(QWidget* form, const QString& name);

}  // namespace zephyra::dialog_test

class DialogTests : public QObject {
  Q_OBJECT
 private slots:
  void init();
  void cleanup();

  void okWithUnchangedControlsRewritesTheSameValues_data();
  void okWithUnchangedControlsRewritesTheSameValues();
  void okStoresChangesAndShowsPlainDecimalLimits_data();
  void okStoresChangesAndShowsPlainDecimalLimits();
  void storedQualityShowsTheNearestItem_data();
  void storedQualityShowsTheNearestItem();
  void okKeepsTheDialogOpenWhenTheReloadStops_data();
  void okKeepsTheDialogOpenWhenTheReloadStops();
  void limitOutOfRangeKeepsTheDialogOpenAndNamesTheField_data();
  void limitOutOfRangeKeepsTheDialogOpenAndNamesTheField();
  void cancelWritesNothingAndKeepsTheControls();

  void downloadSendsTickedIdsInLineOrder();
  void selectAllAndUnselectAll_data();
  void selectAllAndUnselectAll();
  void secondShowReplacesTheLines();
  void cancelOrCloseSendsNothing_data();
  void cancelOrCloseSendsNothing();
  void downloadedVideosAreMarkedAndStartUnticked_data();
  void downloadedVideosAreMarkedAndStartUnticked();

  void historySearchesRunOffTheUiThreadAndTheNewestWins();
  void aHistorySearchAnsweredAfterTheDialogWentIsDropped();

  void layoutFacts_data();
  void layoutFacts();
  void tabOrder_data();
  void tabOrder();

 private:
  std::unique_ptr<zephyra::registry_test::TemporaryConfig> config_;
};
