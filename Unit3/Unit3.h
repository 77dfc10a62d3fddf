// The pick dialog: the videos a listing page links, ticked but for those downloaded before
// (marked), to download or cancel.
#pragma once

#include <QAction>
#include <QDialog>
#include <QFrame>
#include <QListWidget>
#include <QPushButton>
#include <QWidget>

#include <functional>
#include <string>
#include <vector>

#include "resolve/candidates.h"
#include "resolve/stream_pick.h"

namespace zephyra {

// A dialog, so the keyboard works as in any other: Escape is Cancel, Enter is Download.
class TForm3 : public QDialog {
  Q_OBJECT
 public:
  // `download` receives the ticked ids in line order and runs them on a thread of its own.
  using DownloadPicked = std::function<void(std::vector<std::string>)>;
  explicit TForm3(DownloadPicked download, QWidget* parent = nullptr);

  // Replaces the lines and their ids, ticks every line but the videos marked downloaded (which
  // get a mark instead) and shows the dialog without waiting.
  void show_candidates(const CandidateList& candidates);
  std::vector<std::string> ticked_ids() const;

  QListWidget* clb1;
  QFrame* Panel1;
  QPushButton* BitBtn3;  // select all
  QPushButton* BitBtn4;  // unselect all
  QPushButton* BitBtn1;  // Download
  QPushButton* BitBtn2;  // Cancel

  void BitBtn1Click();
  void BitBtn2Click();
  void BitBtn3Click();
  void BitBtn4Click();
  // Escape and the window's close button: Cancel.
  void reject() override;

  // The list's context menu "choose stream..." (and Ctrl+Enter): the current line's video's
  // streams through `choose_stream`, whose pick the line keeps; Download then hands the ticked
  // ids with their picks to `download_chosen`. Both set by the main window; unset, the command
  // does nothing and Download goes to `download` alone.
  using ChooseStream =
      std::function<void(const std::string& id, std::function<void(const StreamPick&)> chosen)>;
  using DownloadChosen = std::function<void(std::vector<std::string>, StreamPicks)>;
  ChooseStream choose_stream;
  DownloadChosen download_chosen;
  QAction* choosestream1;
  void choosestream1Click();
  // The picks of the ticked lines.
  StreamPicks ticked_picks() const;

 private:
  void build_stream_choice();
  void keep_pick(const std::string& id, const StreamPick& pick);

  DownloadPicked download_;
  std::vector<std::string> ids_;  // the dialog's own copy: line i stands for ids_[i]
  StreamPicks picks_;             // of lines of ids_, chosen since show_candidates
};

}  // namespace zephyra
