#include "Unit1/download_again_offer.h"

#include <QDateTime>
#include <QLocale>

namespace zephyra {

QString already_downloaded_text(const HistoryEntry& before) {
  // The day is what a user remembers; the history dialog has the time too.
  const QDate day = QDateTime::fromSecsSinceEpoch(before.time).date();
  return DownloadAgainOffer::tr("already downloaded on %1: %2")
      .arg(QLocale().toString(day, QLocale::ShortFormat), QString::fromStdString(before.path));
}

DownloadAgainOffer::DownloadAgainOffer(QPushButton& button, QLabel& label, ResolutionNote& note,
                                       std::function<void(const std::string&)> download)
    : button_(button), label_(label), note_(note), download_(std::move(download)) {
  button_.hide();
  QObject::connect(&button_, &QPushButton::clicked, &button_, [this] {
    const std::string address = address_;
    hide();
    note_.end_shown();
    download_(address);
  });
}

void DownloadAgainOffer::show(const std::string& address, const HistoryEntry& before) {
  const QString text = already_downloaded_text(before);
  // A long path runs past the note's two lines: the tool tip and a screen reader get all of it.
  note_.show_for_a_while(text, QString::fromStdString(address) + QStringLiteral(": ") + text, text);
  address_ = address;
  button_.show();
}

void DownloadAgainOffer::hide() {
  if (!button_.isVisible() && address_.empty()) return;
  button_.hide();
  address_.clear();
  label_.setAccessibleDescription(QString());
}

}  // namespace zephyra
