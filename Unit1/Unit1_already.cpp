// "already downloaded on DATE: PATH" beside Download, with its offer to download the video again
// (BitBtn4 in the note; Shift+Download does the same for whatever the entry holds). The note
// goes the way of a failure's reason: it stays kReasonShownMs, the whole text in its tool tip.
#include <QDateTime>
#include <QLocale>

#include "Unit1/Unit1.h"
#include "qt/form_place.h"

namespace zephyra {

QString already_downloaded_text(const HistoryEntry& before) {
  // The day is what a user remembers; the history dialog has the time too.
  const QDate day = QDateTime::fromSecsSinceEpoch(before.time).date();
  return TForm1::tr("already downloaded on %1: %2")
      .arg(QLocale().toString(day, QLocale::ShortFormat),
           QString::fromUtf8(before.path.data(), static_cast<qsizetype>(before.path.size())));
}

void TForm1::build_again_offer() {
  // Right of the note, above "settings" and as high, ending where it ends: the note keeps its
  // two lines.
  BitBtn4 = place(new QPushButton(tr("download again"), Panel1), "BitBtn4", {346, 150, 79, 17});
  BitBtn4->hide();
  connect(BitBtn4, &QPushButton::clicked, this, [this] {
    const std::string address = again_address_;
    hide_again_offer();
    reason_shown_->stop();
    download_address(address, true);
  });
}

void TForm1::show_already_downloaded(const std::string& address, const HistoryEntry& before) {
  const QString text = already_downloaded_text(before);
  // A long path runs past the note's two lines: the tool tip and a screen reader get all of it.
  Label7->setText(text);
  Label7->setToolTip(QString::fromUtf8(address.c_str()) + QStringLiteral(": ") + text);
  Label7->setAccessibleDescription(text);
  Label7->show();
  again_address_ = address;
  BitBtn4->show();
  reason_shown_->start();
}

void TForm1::hide_again_offer() {
  if (!BitBtn4->isVisible() && again_address_.empty()) return;
  BitBtn4->hide();
  again_address_.clear();
  Label7->setAccessibleDescription(QString());
}

}  // namespace zephyra
