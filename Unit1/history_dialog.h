// The history dialog, opened by the popup menu's "history...": what was downloaded, newest first,
// a filter box over the titles, and for the chosen entry open / show in folder / download again.
// Thin: the list is history::list's, the buttons are the shell's calls the popup menu makes and
// the main window's Download. The dialog never waits for the disk: each search runs off the UI
// thread and its answer is shown when it comes, unless a newer search was asked for since.
#pragma once

#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

#include <cstdint>
#include <functional>
#include <vector>

#include "manager/shell.h"
#include "platform/store/history.h"

namespace zephyra {

class HistoryDialog : public QDialog {
  Q_OBJECT
 public:
  // `again` downloads the entry's video again (the main window's forced Download).
  using DownloadAgain = std::function<void(const HistoryEntry&)>;
  // Runs a job on a thread other than the UI thread (the settings store's, in the window).
  using OffUiThread = std::function<void(std::function<void()> job)>;
  HistoryDialog(Shell& shell, DownloadAgain again, OffUiThread off_ui_thread, QWidget* parent = nullptr);

  // Reads the history again through the filter box's words; the list changes when the answer
  // comes back through the event loop.
  void refresh();

  QLineEdit* Edit1;       // the filter: words of the title
  QTreeWidget* entries;   // date, title, where it was saved
  QPushButton* BitBtn1;   // open
  QPushButton* BitBtn2;   // show in folder
  QPushButton* BitBtn3;   // download again
  QPushButton* BitBtn4;   // close

 private:
  const HistoryEntry* current() const;  // the focused entry; nullptr when none
  void show_buttons();                  // enabled while an entry is focused
  // The answer of search number `search`; an older one than the newest asked is dropped.
  void show_found(uint64_t search, std::vector<HistoryEntry> found);

  Shell& shell_;
  DownloadAgain again_;
  OffUiThread off_ui_thread_;
  std::vector<HistoryEntry> shown_;  // line i is shown_[i]
  uint64_t searches_ = 0;            // searches asked for; UI thread only
};

}  // namespace zephyra
