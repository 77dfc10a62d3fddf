/*
 * Shows one download's figures and its tries in a dialog that is brought up to date in place.
 * show_item() notes the item and its list row, and refresh() reads both: the item gives the stored
 * figures, the row tells whether it is still listed and gives the speed. refresh() ends in
 * show_tries(), which fits the tree's lines to the history. No timer runs here, so newer figures
 * appear only when refresh() is called again.
 */
#include "Unit1/details_dialog.h"

#include <QDateTime>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLocale>
#include <QVBoxLayout>

#include "Unit1/download_list_delegate.h"
#include "Unit1/download_list_model.h"
#include "Unit1/failure_text.h"
#include "Unit1/progress_text.h"
#include "qt/form_place.h"
#include "qt/form_style.h"
#include "qt/user_locale.h"
#include "talvik_proc/item_life.h"

namespace zephyra {

namespace {

QString megabytes(int64_t bytes) {
  return QString::fromStdString(megabyte_text(bytes, user_decimal_point()));
}

// Reads the clock's count as milliseconds since 1970, so ItemTry::Clock must count from the Unix
// epoch; a clock counting from another start would show wrong dates. The cast drops fractions:
// 1999.9 ms becomes 1999.
QString moment(ItemTry::Clock::time_point at) {
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(at.time_since_epoch()).count();
  return QLocale().toString(QDateTime::fromMSecsSinceEpoch(ms), QLocale::ShortFormat);
}

// A value that can be selected and copied (an address, a path), read out by its label's name.
QLabel* value_label(QWidget* parent, const char* name) {
  auto* label = new QLabel(parent);
  label->setObjectName(QString::fromLatin1(name));
  label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  label->setWordWrap(true);
  return label;
}

}  // namespace

DetailsDialog::DetailsDialog(const TryHistory& tries_of_items, QWidget* parent)
    : QDialog(parent), history_(tries_of_items) {
  setObjectName(QStringLiteral("FormDetails"));
  setWindowTitle(tr("Details"));
  // Qt leaves this window out when it decides whether the last one has closed, so an open details
  // dialog does not keep the program running.
  setAttribute(Qt::WA_QuitOnClose, false);
  setFont(form_font(11));
  resize(560, 360);

  auto* form = new QFormLayout;
  // `member` is a reference to the dialog's own pointer, so each call both creates the value label
  // and stores it for refresh(). The caption doubles as the accessible name, since the value alone
  // would not say what it is.
  const auto row = [&](QLabel*& member, const char* name, const QString& caption) {
    member = value_label(this, name);
    auto* label = new QLabel(caption, this);
    label->setBuddy(member);
    member->setAccessibleName(caption);
    form->addRow(label, member);
  };
  row(address, "address", tr("Address:"));
  row(file, "file", tr("File:"));
  row(size, "size", tr("Size:"));
  row(connections, "connections", tr("Connections:"));
  row(speed, "speed", tr("Speed:"));
  row(state, "state", tr("Status:"));
  row(reason, "reason", tr("Reason:"));

  tries = new QTreeWidget(this);
  tries->setObjectName(QStringLiteral("tries"));
  tries->setRootIsDecorated(false);
  tries->setUniformRowHeights(true);
  tries->setHeaderLabels({tr("Started"), tr("Ended"), tr("Outcome"), tr("Reason"), tr("Mb.")});
  tries->header()->setStretchLastSection(false);
  // Column 3 is the reason, the longest text; it takes the spare width in place of the last
  // column, whose stretch is turned off above.
  tries->header()->setSectionResizeMode(3, QHeaderView::Stretch);
  tries->setAccessibleName(tr("Tries"));
  BitBtn1 = new QPushButton(tr("Close"), this);
  BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
  connect(BitBtn1, &QPushButton::clicked, this, &QDialog::close);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(BitBtn1);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(new QLabel(tr("Tries in this session:"), this));
  layout->addWidget(tries, 1);
  layout->addLayout(buttons);
}

void DetailsDialog::show_item(const std::shared_ptr<Tinetfile>& item, const QModelIndex& row) {
  item_ = item;
  row_ = row;
  refresh();
}

void DetailsDialog::refresh() {
  // The lock keeps the item alive until this call ends. Once the item has been freed, the texts
  // stay as the last refresh left them.
  const std::shared_ptr<Tinetfile> item = item_.lock();
  if (!item) return;
  // An item deleted from the list keeps its last figures, and says it is gone.
  const bool listed = row_.isValid();
  address->setText(item->url.empty() ? tr("none: the file was found whole on disk") : QString::fromStdString(item->url));
  file->setText(QString::fromStdString(item->path));
  // Each counter is loaded once, so the test and the text use the same numbers even while a
  // download thread changes them. A total of 0 selects the wording for an unknown size.
  const int64_t total = item->total.load(), received = item->received.load();
  size->setText(total > 0 ? tr("%1 of %2 Mb.").arg(megabytes(received), megabytes(total))
                          : tr("%1 Mb., the whole size not known yet").arg(megabytes(received)));
  // Loaded once, so the connections and status lines can't disagree about the same moment.
  const Status status = item->status.load();
  // While receiving, a count of 0 is shown as 1.
  connections->setText(status == Status::receiving ? QString::number(std::max(item->connections.load(), 1))
                                                   : tr("none open"));
  // An invalid row is not passed to rate_text(); a removed item therefore reads as not receiving.
  const QString rate = listed ? DownloadListDelegate::rate_text(row_) : QString();
  speed->setText(rate.isEmpty() ? tr("not receiving") : rate);
  state->setText(listed ? DownloadListDelegate::status_word(status, is_paused(*item))
                        : tr("removed from the list"));
  const QString why = failure_text(item->failure());
  reason->setText(why.isEmpty() ? tr("none") : why);
  show_tries(*item);
}

void DetailsDialog::show_tries(const Tinetfile& item) {
  const std::vector<ItemTry> all = history_.of(item);
  // Row by row, in place: the selection and the scroll position stay at each tick.
  while (tries->topLevelItemCount() > static_cast<int>(all.size())) delete tries->takeTopLevelItem(0);
  // After the trimming, line i belongs to try i. With two lines and three tries, 0 and 1 are
  // rewritten and 2 gets a new line; with five lines and four tries, the top line was dropped and
  // the rest moved up by one.
  for (std::size_t i = 0; i < all.size(); ++i) {
    const ItemTry& one = all[i];
    // The order must match the header labels set in the constructor. A try with no end yet shows
    // "running" and an empty outcome.
    const QStringList columns{moment(one.started), one.ended ? moment(*one.ended) : tr("running"),
                              one.ended ? DownloadListDelegate::status_word(one.outcome, false) : QString(),
                              failure_text(one.failure), megabytes(one.bytes)};
    // Constructing an item with the tree as its parent appends it at the end, which is the place
    // of index i.
    QTreeWidgetItem* line = static_cast<int>(i) < tries->topLevelItemCount() ? tries->topLevelItem(static_cast<int>(i))
                                                                            : new QTreeWidgetItem(tries);
    // Writing only the texts that differ spares the tree a change signal and a repaint for each
    // unchanged cell.
    for (int c = 0; c < columns.size(); ++c)
      if (line->text(c) != columns[c]) line->setText(c, columns[c]);
  }
}

}  // namespace zephyra
