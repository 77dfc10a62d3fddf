// The history dialog, opened by the popup menu's "history...": what was downloaded, newest first,
// a filter box over the titles, and for the chosen entry open / show in folder / download again.
// Thin: the list is history::list's, the buttons are the shell's calls the popup menu makes and
// the main window's Download.
#pragma once

#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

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
  HistoryDialog(Shell& shell, DownloadAgain again, QWidget* parent = nullptr);

  // Reads the history again through the filter box's words.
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

  Shell& shell_;
  DownloadAgain again_;
  std::vector<HistoryEntry> shown_;  // line i is shown_[i]
};

}  // namespace zephyra
