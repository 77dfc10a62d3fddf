#include "Unit3/Unit3.h"

#include <QPalette>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

#include "qt/focus_ring.h"
#include "qt/form_place.h"
#include "qt/form_style.h"

namespace zephyra {
namespace {

// Every line of the check list is 13 pixels high, whatever the style would make of it.
class FixedHeightDelegate final : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    return {QStyledItemDelegate::sizeHint(option, index).width(), 13};
  }
};

// Each candidate stays one line: line breaks inside a title become spaces.
QString one_line(const std::string& title) {
  QString text = QString::fromUtf8(title.data(), static_cast<qsizetype>(title.size()));
  text.replace(QLatin1Char('\r'), QLatin1Char(' '));
  text.replace(QLatin1Char('\n'), QLatin1Char(' '));
  return text;
}

void mark_downloaded(QListWidgetItem& line) {
  const QString mark = TForm3::tr("already downloaded");
  line.setText(line.text() + QStringLiteral("  (") + mark + QStringLiteral(")"));
  line.setToolTip(mark);
  line.setData(Qt::AccessibleDescriptionRole, mark);
  QFont font = line.font();
  font.setItalic(true);
  line.setFont(font);
}

}  // namespace

TForm3::TForm3(DownloadPicked download, QWidget* parent)
    : QDialog(parent), download_(std::move(download)) {
  setObjectName(QStringLiteral("Form3"));
  setWindowTitle(tr("Download list"));
  // Only the main window's close ends the program, even while this dialog is open.
  setAttribute(Qt::WA_QuitOnClose, false);
  setFont(form_font(11));
  // clBackground, the desktop colour: the palette's dark Shadow colour stands in for it.
  fill_background(this, QPalette::Shadow);
  place_window(*this, {303, 124, 337, 560}, Corner::frame);

  clb1 = new QListWidget(this);
  clb1->setObjectName(QStringLiteral("clb1"));
  clb1->setItemDelegate(new FixedHeightDelegate(clb1));
  clb1->setUniformItemSizes(true);
  Panel1 = new QFrame(this);
  Panel1->setObjectName(QStringLiteral("Panel1"));
  Panel1->setFrameShape(QFrame::NoFrame);
  Panel1->setFixedHeight(64);
  fill_background(Panel1, QPalette::Highlight);  // clMenuHighlight

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(clb1, 1);
  layout->addWidget(Panel1);

  const QFont small = form_font(11), large = form_font(13, true);
  BitBtn3 = place(new QPushButton(tr("select all"), Panel1), "BitBtn3", {8, 0, 65, 17}, small);
  BitBtn4 = place(new QPushButton(tr("unselect all"), Panel1), "BitBtn4", {88, 0, 65, 17}, small);
  BitBtn1 = place(new QPushButton(tr("Download"), Panel1), "BitBtn1", {8, 24, 145, 33}, large);
  BitBtn2 = place(new QPushButton(tr("Cancel"), Panel1), "BitBtn2", {176, 24, 145, 33}, large);
  set_tab_order({clb1, BitBtn1, BitBtn2, BitBtn3, BitBtn4});
  BitBtn1->setDefault(true);
  clb1->setAccessibleName(windowTitle());  // the list is what the window's caption names
  new FocusRing({BitBtn1, BitBtn2, BitBtn3, BitBtn4}, this);

  connect(BitBtn1, &QPushButton::clicked, this, &TForm3::BitBtn1Click);
  connect(BitBtn2, &QPushButton::clicked, this, &TForm3::BitBtn2Click);
  connect(BitBtn3, &QPushButton::clicked, this, &TForm3::BitBtn3Click);
  connect(BitBtn4, &QPushButton::clicked, this, &TForm3::BitBtn4Click);
  build_stream_choice();
}

void TForm3::show_candidates(const CandidateList& candidates) {
  // Both lists are parallel; a line needs an id and a title.
  const std::size_t count = std::min(candidates.ids.size(), candidates.titles.size());
  ids_.assign(candidates.ids.begin(), candidates.ids.begin() + static_cast<std::ptrdiff_t>(count));
  picks_.clear();
  clb1->clear();
  for (std::size_t i = 0; i < count; ++i) {
    auto* line = new QListWidgetItem(one_line(candidates.titles[i]), clb1);
    line->setFlags(line->flags() | Qt::ItemIsUserCheckable);
    // A video downloaded before is marked and starts unticked; the user may tick it all the same.
    const bool downloaded = i < candidates.downloaded.size() && candidates.downloaded[i];
    line->setCheckState(downloaded ? Qt::Unchecked : Qt::Checked);
    if (downloaded) mark_downloaded(*line);
  }
  show();
  raise();
}

std::vector<std::string> TForm3::ticked_ids() const {
  std::vector<std::string> ticked;
  const int lines = std::min(clb1->count(), static_cast<int>(ids_.size()));
  for (int i = 0; i < lines; ++i)
    if (clb1->item(i)->checkState() == Qt::Checked) ticked.push_back(ids_[static_cast<std::size_t>(i)]);
  return ticked;
}

void TForm3::BitBtn1Click() {
  // The callback starts the pick thread, which owns its collection.
  StreamPicks picks = ticked_picks();
  if (!picks.empty() && download_chosen)
    download_chosen(ticked_ids(), std::move(picks));
  else if (download_)
    download_(ticked_ids());
  hide();
}

void TForm3::BitBtn2Click() { hide(); }

void TForm3::reject() { BitBtn2Click(); }

void TForm3::BitBtn3Click() {
  for (int i = 0; i < clb1->count(); ++i) clb1->item(i)->setCheckState(Qt::Checked);
}

void TForm3::BitBtn4Click() {
  for (int i = 0; i < clb1->count(); ++i) clb1->item(i)->setCheckState(Qt::Unchecked);
}

}  // namespace zephyra
