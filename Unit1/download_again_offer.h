// "already downloaded on DATE: PATH" beside Download, with its offer to download the video again
// (BitBtn4 in the note; Shift+Download does the same for whatever the entry holds). The note stays
// until the offer is taken, another Download begins or the entry's text changes; it shows the
// path cut in the middle to the note's lines, the whole text in its tool tip. UI thread only.
#pragma once

#include <QCoreApplication>
#include <QPushButton>
#include <QString>

#include <functional>
#include <string>

#include "Unit1/resolution_note.h"
#include "platform/store/history.h"

namespace zephyra {

// "already downloaded on DATE: PATH", the date in the user's format.
QString already_downloaded_text(const HistoryEntry& before);
// The same in the lines of `label`: the date on the first, the path cut in its middle to fit.
QString already_downloaded_note(const HistoryEntry& before, const QLabel& label);

class DownloadAgainOffer {
  // The texts keep the window's class in the translations, where they were first written.
  Q_DECLARE_TR_FUNCTIONS(zephyra::TForm1)

 public:
  // `download` downloads an address whatever the history holds (a forced Download).
  DownloadAgainOffer(QPushButton& button, QLabel& label, ResolutionNote& note,
                     std::function<void(const std::string& address)> download);

  void show(const std::string& address, const HistoryEntry& before);
  // The button goes, and the note takes its usual shape.
  void hide();
  // The offer is no longer what the user is at (the entry changed): the note goes with it.
  void dismiss();

 private:
  QPushButton& button_;
  QLabel& label_;  // the note's label, whose description tells of the offer
  ResolutionNote& note_;
  std::function<void(const std::string&)> download_;
  std::string address_;  // what the button downloads again; empty while it is hidden
};

}  // namespace zephyra
