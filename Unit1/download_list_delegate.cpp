#include "Unit1/download_list_delegate.h"

#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>

#include <algorithm>
#include <chrono>
#include <optional>

#include "Unit1/failure_text.h"
#include "manager/progress_text.h"
#include "qt/user_locale.h"
#include "platform/log/log.h"

namespace zephyra {

namespace {

// Column offsets: the number from the row's left edge; the percentage and size columns, as laid
// out on the list's whole 409 pixels, from the right edge of what is visible, so a scrollbar
// moves them left instead of covering the megabytes.
constexpr int kNumberX = 15;
constexpr int kNameX = 35;        // at least; further right when the widest number needs it
constexpr int kNumberGap = 4;     // between the widest number and the name
constexpr int kLaidOutWidth = 409;
constexpr int kNameCutX = 305;
constexpr int kPercentLineX = 310;
constexpr int kPercentX = 315;
constexpr int kSizeLineX = 350;
constexpr int kSizeX = 355;

const QColor kSelectedBackground(0, 100, 0);

QColor to_qcolor(Rgb rgb) { return QColor(rgb.red, rgb.green, rgb.blue); }

// Meters kept for rows painted lately; beyond this many, those of items gone or no longer
// receiving are dropped.
constexpr std::size_t kKeptMeters = 256;

// Text with its top-left corner at (x, y), like a plain text-out.
void text_at(QPainter& painter, int x, int y, int height, const QString& text) {
  painter.drawText(QRect(x, y, 1 << 16, height), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                   text);
}

}  // namespace

DownloadListDelegate::DownloadListDelegate(const DownloadTable& table, const RetryPolicy& retries,
                                           QListWidget& list, bool& drawing, QObject* parent)
    : QStyledItemDelegate(parent), table_(table), retries_(retries), list_(list), drawing_(drawing) {
  // Every row is 18 pixels high, so the list lays out thousands of rows without asking each one.
  list_.setUniformItemSizes(true);
}

QSize DownloadListDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
  return QSize(option.rect.width(), kRowHeight);
}

void DownloadListDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                 const QModelIndex& index) const {
  drawing_ = false;
  painter->save();
  try {
    paint_row(*painter, option, index.row());
  } catch (...) {
    log::swallowed("download list: drawing a row");
    // A row that fails to draw is drawn again at the next tick.
  }
  painter->restore();
  drawing_ = true;
}

void DownloadListDelegate::paint_row(QPainter& painter, const QStyleOptionViewItem& option,
                                     int row) const {
  const QRect& r = option.rect;
  const int left = r.left();
  const int top = r.top();
  const int height = r.height();
  // Where the right-hand columns start: their laid-out distance from the visible right edge.
  const int right_shift = list_.viewport()->width() - kLaidOutWidth;
  const int name_x = std::max(
      kNameX, kNumberX + option.fontMetrics.horizontalAdvance(QString::number(list_.count())) + kNumberGap);

  const QModelIndex index = list_.model()->index(row, 0);
  const bool selected = (option.state & QStyle::State_Selected) &&
                        list_.selectionModel()->isSelected(index);
  // Rows take the list's own colours (white and black in a light palette), as the entries do, so
  // a dark palette darkens both; the selection keeps its written green, under white text.
  const QPalette& colours = list_.palette();
  const QColor background = selected ? kSelectedBackground : colours.color(QPalette::Base);
  const QColor text = selected ? QColor(Qt::white) : colours.color(QPalette::Text);

  painter.setRenderHint(QPainter::Antialiasing, false);
  painter.setFont(option.font);
  painter.fillRect(r, background);
  painter.setPen(text);
  // Texts are drawn opaque on the row's background.
  painter.setBackgroundMode(Qt::OpaqueMode);
  painter.setBackground(background);

  // One locked read of the slot; the fields below are atomics written by the item's worker.
  const std::shared_ptr<Tinetfile> item = table_.at(row);
  if (!item) return;
  const int64_t total = item->total.load();
  const int64_t received = item->received.load();
  const Status status = item->status.load();
  if (status == Status::receiving) rates_[item].sample(received, RateMeter::Clock::now());
  if (rates_.size() > kKeptMeters) {
    std::erase_if(rates_, [](const auto& entry) {
      const auto kept = entry.first.lock();
      return !kept || kept->status.load() != Status::receiving;
    });
  }

  text_at(painter, left + kNumberX, top, height, QString::number(row + 1));
  text_at(painter, left + name_x, top, height, QString::fromStdString(item->name));

  // Cuts a long name at the percentage column.
  const int columns = left + right_shift;
  painter.fillRect(QRect(QPoint(columns + kNameCutX, top), QPoint(r.right(), r.bottom())), background);
  painter.fillRect(QRect(columns + kPercentLineX, top, 1, height), colours.color(QPalette::Text));
  text_at(painter, columns + kPercentX, top, height,
          QString::number(percent_of(received, total)) + QLatin1Char('%'));
  painter.fillRect(QRect(columns + kSizeLineX, top, 1, height), colours.color(QPalette::Text));
  text_at(painter, columns + kSizeX, top, height,
          QString::fromStdString(megabyte_text(received, user_decimal_point())) + QStringLiteral("Mb."));

  // The mark sits at x 2..12 of the list's client area, whatever the row's left edge.
  const QColor mark = to_qcolor(status_mark_colour(status));
  painter.setBackgroundMode(Qt::TransparentMode);
  painter.setPen(mark);
  painter.setBrush(mark);
  painter.drawEllipse(QRect(2, top + 2, 9, 9));
}

bool DownloadListDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view,
                                     const QStyleOptionViewItem&, const QModelIndex& index) {
  if (event == nullptr || event->type() != QEvent::ToolTip) return false;
  const QString text = index.isValid() ? tooltip(index.row()) : QString();
  if (text.isEmpty()) {
    QToolTip::hideText();
    event->ignore();
    return false;
  }
  QToolTip::showText(event->globalPos(), text, view);
  return true;
}

QString DownloadListDelegate::status_word(Status status) {
  switch (status) {
    case Status::queued:
      return tr("queued");
    case Status::idle:
      return tr("starting");
    case Status::receiving:
      return tr("receiving");
    case Status::complete_new:
    case Status::complete:
      return tr("complete");
    case Status::incomplete:
      return tr("incomplete");
    case Status::no_source:
      return tr("no source");
    case Status::open_failed:
      return tr("can't be opened");
    case Status::pause_request:
      return tr("pausing");
    case Status::delete_request:
      return tr("deleting");
  }
  return tr("unknown");
}

QString DownloadListDelegate::accessible_text(int row) const {
  const std::shared_ptr<Tinetfile> item = table_.at(row);
  if (!item) return {};
  const int64_t total = item->total.load();
  const int64_t received = item->received.load();
  // The same figures the row shows: the percentage and the megabytes received.
  return tr("%1, %2, %3%, %4 Mb.")
      .arg(QString::fromStdString(item->name), status_word(item->status.load()))
      .arg(percent_of(received, total))
      .arg(QString::fromStdString(megabyte_text(received, user_decimal_point())));
}

QString DownloadListDelegate::tooltip(int row) const {
  const std::shared_ptr<Tinetfile> item = table_.at(row);
  if (!item) return {};
  const Status status = item->status.load();
  if (is_failed(status)) {
    const QString why = failure_text(item->failure());
    const QString reason = why.isEmpty() ? tr("failed") : why;
    const std::optional<PendingRetry> retry = retries_.pending(item);
    if (!retry) return reason;
    // Whole seconds, rounded up: "in 0 s" only once the time has come.
    const auto left = std::max(retry->due - retries_.now(), RetryClock::duration::zero());
    const auto seconds = std::chrono::ceil<std::chrono::seconds>(left).count();
    return reason + QLatin1Char('\n') +
           tr("retrying in %1 s (try %2 of %3)").arg(seconds).arg(retry->attempt).arg(retries_.retries());
  }
  if (status != Status::receiving) return {};

  const auto meter = rates_.find(item);
  const auto rate = meter != rates_.end() ? meter->second.bytes_per_second() : std::nullopt;
  if (!rate) return tr("receiving");
  const std::string point = user_decimal_point();
  const QString speed = QString::fromStdString(speed_text(*rate, point));
  if (const auto left = meter->second.seconds_left(item->total.load()))
    return tr("%1, %2 left").arg(speed, QString::fromStdString(duration_text(*left)));
  return speed;
}

}  // namespace zephyra
