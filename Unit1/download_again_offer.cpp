#include "Unit1/download_again_offer.h"

#include <QDateTime>
#include <QFontMetrics>
#include <QLocale>

namespace zephyra {

namespace {

QString already_downloaded(const HistoryEntry& before, const QString& path) {
  // The day is what a user remembers; the history dialog has the time too.
  const QDate day = QDateTime::fromSecsSinceEpoch(before.time).date();
  return DownloadAgainOffer::tr("already downloaded on %1: %2")
      .arg(QLocale().toString(day, QLocale::ShortFormat), path);
}

}  // namespace

QString already_downloaded_text(const HistoryEntry& before) {
  return already_downloaded(before, QString::fromStdString(before.path));
}

QString already_downloaded_note(const HistoryEntry& before, const QLabel& label) {
  // A path wrapped over more lines than the note has would be cut at its top and bottom.
  const QString path = QFontMetrics(label.font())
                           .elidedText(QString::fromStdString(before.path), Qt::ElideMiddle, label.width());
  return already_downloaded(before, QLatin1Char('\n') + path);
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
  // The tool tip and a screen reader get the whole path.
  note_.show_until_acted(already_downloaded_note(before, label_),
                         QString::fromStdString(address) + QStringLiteral(": ") + text, text);
  address_ = address;
  button_.show();
}

void DownloadAgainOffer::hide() {
  if (!button_.isVisible() && address_.empty()) return;
  button_.hide();
  address_.clear();
  label_.setAccessibleDescription(QString());
}

void DownloadAgainOffer::dismiss() {
  if (address_.empty()) return;
  hide();
  note_.end_shown();
  note_.show_state();
}

}  // namespace zephyra
