/*
 * Shows the download history as a filtered list and runs commands on the focused entry. The
 * constructor and each change of the filter text call refresh(), which numbers the search and
 * hands the reading to another thread. The answer is posted back to show_found(), which replaces
 * shown_ and the tree's lines together. The buttons and the list's activation go through
 * current(), which finds the entry by the focused line's index, so lines and entries must keep the
 * same order.
 */
#include "Unit1/history_dialog.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QPointer>
#include <QVBoxLayout>

#include "qt/focus_ring.h"
#include "qt/form_place.h"
#include "qt/form_style.h"
#include "qt/ui_post.h"

namespace zephyra {
namespace {

// The explicit length keeps a zero byte inside the string from cutting the text short; bytes that
// aren't valid UTF-8 become replacement characters.
QString text_of(const std::string& bytes) {
  return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

}  // namespace

HistoryDialog::HistoryDialog(Shell& shell, DownloadAgain again, OffUiThread off_ui_thread, QWidget* parent)
    : QDialog(parent), shell_(shell), again_(std::move(again)), off_ui_thread_(std::move(off_ui_thread)) {
  setObjectName(QStringLiteral("FormHistory"));
  setWindowTitle(tr("History"));
  // Leaves this window out of Qt's last-window-closed count, so closing it while no other window
  // is visible doesn't quit the program.
  setAttribute(Qt::WA_QuitOnClose, false);
  setFont(form_font(11));
  resize(560, 320);

  auto* filter_label = new QLabel(tr("Filter:"), this);
  Edit1 = new QLineEdit(this);
  Edit1->setObjectName(QStringLiteral("Edit1"));
  Edit1->setClearButtonEnabled(true);
  filter_label->setBuddy(Edit1);
  entries = new QTreeWidget(this);
  entries->setObjectName(QStringLiteral("entries"));
  entries->setRootIsDecorated(false);
  // Lets the view measure one row and reuse its height, which keeps a long history quick to lay
  // out.
  entries->setUniformRowHeights(true);
  entries->setHeaderLabels({tr("Date"), tr("Title"), tr("Saved to")});
  entries->header()->setStretchLastSection(true);
  entries->setAccessibleName(windowTitle());
  BitBtn1 = new QPushButton(tr("open"), this);
  BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
  BitBtn2 = new QPushButton(tr("show in folder"), this);
  BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
  BitBtn3 = new QPushButton(tr("download again"), this);
  BitBtn3->setObjectName(QStringLiteral("BitBtn3"));
  BitBtn4 = new QPushButton(tr("Close"), this);
  BitBtn4->setObjectName(QStringLiteral("BitBtn4"));

  auto* filter_row = new QHBoxLayout;
  filter_row->addWidget(filter_label);
  filter_row->addWidget(Edit1, 1);
  auto* buttons = new QHBoxLayout;
  for (QPushButton* button : {BitBtn1, BitBtn2, BitBtn3}) buttons->addWidget(button);
  buttons->addStretch(1);
  buttons->addWidget(BitBtn4);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(filter_row);
  layout->addWidget(entries, 1);
  layout->addLayout(buttons);
  set_tab_order({Edit1, entries, BitBtn1, BitBtn2, BitBtn3, BitBtn4});
  // Enter in the filter box filters; it never presses a button.
  for (QPushButton* button : {BitBtn1, BitBtn2, BitBtn3, BitBtn4}) button->setAutoDefault(false);

  connect(Edit1, &QLineEdit::textChanged, this, [this] { refresh(); });
  connect(entries, &QTreeWidget::currentItemChanged, this, [this] { show_buttons(); });
  connect(entries, &QTreeWidget::itemActivated, this, [this] {
    if (const HistoryEntry* entry = current()) shell_.open(entry->path);
  });
  connect(BitBtn1, &QPushButton::clicked, this, [this] {
    if (const HistoryEntry* entry = current()) shell_.open(entry->path);
  });
  connect(BitBtn2, &QPushButton::clicked, this, [this] {
    if (const HistoryEntry* entry = current()) shell_.show_in_folder(entry->path);
  });
  connect(BitBtn3, &QPushButton::clicked, this, [this] {
    // again_ may be empty, and calling an empty std::function throws. The reference passed points
    // into shown_, so it holds only until the next answer replaces the list.
    if (const HistoryEntry* entry = current(); entry && again_) again_(*entry);
  });
  connect(BitBtn4, &QPushButton::clicked, this, &QDialog::reject);
  show_buttons();  // nothing to act on until the first answer
  refresh();
}

void HistoryDialog::refresh() {
  // The constructor's search is 1; typing "ab" key by key asks for 2 and 3, so an answer numbered
  // 2 that comes late no longer equals searches_ and is dropped.
  const uint64_t search = ++searches_;
  // The filter text is copied here because the job, on its own thread, may not touch widgets. The
  // QPointer becomes null if the dialog is destroyed while the search runs.
  off_ui_thread_([dialog = QPointer<HistoryDialog>(this), search, keyword = Edit1->text().toStdString()] {
    std::vector<HistoryEntry> found = history::list(keyword);
    // Without mutable the captured vector would be const, and the std::move below would quietly
    // copy it.
    post_to_ui<HistoryDialog>(dialog, [search, found = std::move(found)](HistoryDialog& shown) mutable {
      shown.show_found(search, std::move(found));
    });
  });
}

void HistoryDialog::show_found(uint64_t search, std::vector<HistoryEntry> found) {
  // Typing goes on while a search runs: only the last keystroke's answer is shown.
  if (search != searches_) return;
  shown_ = std::move(found);
  entries->clear();
  const QLocale locale;
  // Lines are appended in the order of shown_; turning on the tree's sorting would make current()
  // return the wrong entry.
  for (const HistoryEntry& entry : shown_) {
    const QString date = locale.toString(QDateTime::fromSecsSinceEpoch(entry.time), QLocale::ShortFormat);
    auto* line = new QTreeWidgetItem(entries, {date, text_of(entry.title), text_of(entry.path)});
    line->setToolTip(1, text_of(entry.id));
    line->setToolTip(2, text_of(entry.path));
  }
  entries->resizeColumnToContents(0);
  entries->setColumnWidth(1, 220);
  if (!shown_.empty()) entries->setCurrentItem(entries->topLevelItem(0));
  // Needed for an empty answer: no line is made current then, and the buttons must still be
  // disabled.
  show_buttons();
}

const HistoryEntry* HistoryDialog::current() const {
  // With no current item the index is -1, which the next check turns into nullptr.
  const int line = entries->indexOfTopLevelItem(entries->currentItem());
  if (line < 0 || line >= static_cast<int>(shown_.size())) return nullptr;
  return &shown_[static_cast<std::size_t>(line)];
}

void HistoryDialog::show_buttons() {
  const bool chosen = current() != nullptr;
  for (QPushButton* button : {BitBtn1, BitBtn2, BitBtn3}) button->setEnabled(chosen);
}

}  // namespace zephyra
