#include "Unit1/download_list_delegate.h"

#include <QPainter>

#include <algorithm>

#include "Unit1/download_list_model.h"
#include "Unit1/progress_text.h"
#include "manager/transfer_rate.h"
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
// A receiving row's speed and time left end this far before the percentage column's line.
constexpr int kRateGap = 4;

const QColor kSelectedBackground(0, 100, 0);

QColor to_qcolor(Rgb rgb) { return QColor(rgb.red, rgb.green, rgb.blue); }

// Text with its top-left corner at (x, y), like a plain text-out.
void text_at(QPainter& painter, int x, int y, int height, const QString& text) {
  painter.drawText(QRect(x, y, 1 << 16, height), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                   text);
}

using Model = DownloadListModel;

}  // namespace

DownloadListDelegate::DownloadListDelegate(const QAbstractItemView& list, bool& drawing,
                                           QObject* parent)
    : QStyledItemDelegate(parent), list_(list), drawing_(drawing) {}

QSize DownloadListDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
  return QSize(option.rect.width(), kRowHeight);
}

void DownloadListDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                 const QModelIndex& index) const {
  drawing_ = false;
  painter->save();
  try {
    paint_row(*painter, option, index);
  } catch (...) {
    log::swallowed("download list: drawing a row");
    // A row that fails to draw is drawn again at the next tick.
  }
  painter->restore();
  drawing_ = true;
}

void DownloadListDelegate::paint_row(QPainter& painter, const QStyleOptionViewItem& option,
                                     const QModelIndex& index) const {
  const QRect& r = option.rect;
  const int left = r.left();
  const int top = r.top();
  const int height = r.height();
  // Where the right-hand columns start: their laid-out distance from the visible right edge.
  const int right_shift = list_.viewport()->width() - kLaidOutWidth;
  const int name_x = std::max(
      kNameX,
      kNumberX + option.fontMetrics.horizontalAdvance(QString::number(index.model()->rowCount())) + kNumberGap);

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

  const QVariant known = index.data(Model::StatusRole);
  if (!known.isValid()) return;
  const auto status = static_cast<Status>(known.toInt());

  text_at(painter, left + kNumberX, top, height, QString::number(index.row() + 1));
  text_at(painter, left + name_x, top, height, index.data(Qt::DisplayRole).toString());

  // Cuts a long name at the percentage column.
  const int columns = left + right_shift;
  painter.fillRect(QRect(QPoint(columns + kNameCutX, top), QPoint(r.right(), r.bottom())), background);
  // The speed sits at the name's end, over the name when long: the written columns keep their places.
  if (const QString rate = rate_text(index); !rate.isEmpty()) {
    const int rate_x = columns + kNameCutX - kRateGap - option.fontMetrics.horizontalAdvance(rate);
    if (rate_x - kRateGap >= left + name_x) {
      painter.fillRect(QRect(QPoint(rate_x - kRateGap, top), QPoint(columns + kNameCutX - 1, r.bottom())), background);
      text_at(painter, rate_x, top, height, rate);
    }
  }
  painter.fillRect(QRect(columns + kPercentLineX, top, 1, height), colours.color(QPalette::Text));
  text_at(painter, columns + kPercentX, top, height,
          QString::number(index.data(Model::PercentRole).toInt()) + QLatin1Char('%'));
  painter.fillRect(QRect(columns + kSizeLineX, top, 1, height), colours.color(QPalette::Text));
  text_at(painter, columns + kSizeX, top, height, size_text(index, option.fontMetrics, kLaidOutWidth - kSizeX));

  // The mark sits at x 2..12 of the list's client area, whatever the row's left edge.
  const QColor mark = to_qcolor(status_mark_colour(status));
  painter.setBackgroundMode(Qt::TransparentMode);
  if (index.data(Model::PausedRole).toBool()) {
    // A starting row's grey as two bars, the sign of a pause, so the two don't look alike.
    painter.fillRect(QRect(2, top + 2, 3, 9), mark);
    painter.fillRect(QRect(8, top + 2, 3, 9), mark);
    return;
  }
  painter.setPen(mark);
  painter.setBrush(mark);
  painter.drawEllipse(QRect(2, top + 2, 9, 9));
}

QString DownloadListDelegate::status_word(Status status, bool paused) {
  switch (status) {
    case Status::queued:
      return tr("queued");
    case Status::idle:
      return paused ? tr("paused") : tr("starting");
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

QString DownloadListDelegate::accessible_text(const QModelIndex& row) {
  const QVariant status = row.data(Model::StatusRole);
  if (!status.isValid()) return {};
  const int64_t received = row.data(Model::ReceivedRole).toLongLong();
  const QString name = row.data(Qt::DisplayRole).toString();
  const QString word = status_word(static_cast<Status>(status.toInt()), row.data(Model::PausedRole).toBool());
  const int percent = row.data(Model::PercentRole).toInt();
  const QString megabytes = QString::fromStdString(megabyte_text(received, user_decimal_point()));
  const QString parts = parts_text(row);
  const QString rate = rate_text(row);
  QString text = tr("%1, %2, %3%, %4 Mb.").arg(name, word).arg(percent).arg(megabytes);
  if (!parts.isEmpty()) text += QStringLiteral(", ") + parts;
  if (!rate.isEmpty()) text += QStringLiteral(", ") + rate;
  return text;
}

QString DownloadListDelegate::parts_text(const QModelIndex& row) {
  const qint64 parts = row.data(Model::PartsTotalRole).toLongLong();
  if (parts <= 0 || row.data(Model::TotalRole).toLongLong() > 0) return {};
  return tr("%1 of %2 parts").arg(row.data(Model::PartsDoneRole).toLongLong()).arg(parts);
}

QString DownloadListDelegate::size_text(const QModelIndex& row, const QFontMetrics& metrics, int room) {
  const QString parts = parts_text(row);
  if (parts.isEmpty())
    return QString::fromStdString(megabyte_text(row.data(Model::ReceivedRole).toLongLong(), user_decimal_point())) +
           QStringLiteral("Mb.");
  // The column is narrow: the words where they fit, else the numbers alone.
  if (metrics.horizontalAdvance(parts) <= room) return parts;
  return QStringLiteral("%1/%2")
      .arg(row.data(Model::PartsDoneRole).toLongLong())
      .arg(row.data(Model::PartsTotalRole).toLongLong());
}

QString DownloadListDelegate::rate_text(const QModelIndex& row) {
  if (row.data(Model::StatusRole).toInt() != static_cast<int>(Status::receiving)) return {};
  const QVariant rate = row.data(Model::RateRole);
  if (!rate.isValid()) return {};
  const QString speed = QString::fromStdString(speed_text(rate.toDouble(), user_decimal_point()));
  const QVariant left = row.data(Model::SecondsLeftRole);
  if (!left.isValid()) return speed;
  return tr("%1, %2 left").arg(speed, QString::fromStdString(duration_text(left.toLongLong())));
}

QString DownloadListDelegate::tooltip(const QModelIndex& row) {
  const QVariant known = row.data(Model::StatusRole);
  if (!known.isValid()) return {};
  const auto status = static_cast<Status>(known.toInt());
  if (is_failed(status)) {
    // The failure in the user's words (Unit1/failure_text.h); the bare word where it has none.
    const QString why = row.data(Model::ReasonRole).toString();
    const QString reason = why.isEmpty() ? tr("failed") : why;
    const QVariant retry_in = row.data(Model::RetryInRole);
    if (!retry_in.isValid()) return reason;
    return reason + QLatin1Char('\n') +
           tr("retrying in %1 s (try %2 of %3)")
               .arg(retry_in.toLongLong())
               .arg(row.data(Model::RetryAttemptRole).toInt())
               .arg(row.data(Model::RetriesRole).toInt());
  }
  if (status != Status::receiving) return {};
  const QString rate = rate_text(row);
  return rate.isEmpty() ? tr("receiving") : rate;
}

}  // namespace zephyra
