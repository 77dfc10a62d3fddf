// The pick dialog's choice of a ticked video's stream: the main window's dialog opened for the
// current line, its pick kept by the video's id and named on the line.
#include <QKeySequence>

#include "Unit3/Unit3.h"

namespace zephyra {
namespace {

constexpr int kTitleRole = Qt::UserRole + 1;  // the line's text before any pick was named on it

}  // namespace

void TForm3::build_stream_choice() {
  choosestream1 = new QAction(tr("choose stream..."), clb1);
  choosestream1->setObjectName(QStringLiteral("choosestream1"));
  choosestream1->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter)});
  choosestream1->setShortcutContext(Qt::WidgetShortcut);
  clb1->addAction(choosestream1);
  clb1->setContextMenuPolicy(Qt::ActionsContextMenu);
  connect(choosestream1, &QAction::triggered, this, &TForm3::choosestream1Click);
}

void TForm3::choosestream1Click() {
  const int row = clb1->currentRow();
  if (!choose_stream || row < 0 || row >= static_cast<int>(ids_.size())) return;
  const std::string id = ids_[static_cast<std::size_t>(row)];
  choose_stream(id, [this, id](const StreamPick& pick) { keep_pick(id, pick); });
}

void TForm3::keep_pick(const std::string& id, const StreamPick& pick) {
  // The list may have been replaced while the choice was open: its pick is then for nothing.
  for (std::size_t i = 0; i < ids_.size() && static_cast<int>(i) < clb1->count(); ++i) {
    if (ids_[i] != id) continue;
    picks_[id] = pick;
    QListWidgetItem* line = clb1->item(static_cast<int>(i));
    if (!line->data(kTitleRole).isValid()) line->setData(kTitleRole, line->text());
    const QString mark = pick.audio_only ? tr("audio only") : tr("chosen stream");
    line->setText(line->data(kTitleRole).toString() + QStringLiteral("  [") + mark + QStringLiteral("]"));
    line->setCheckState(Qt::Checked);  // a stream chosen is a video wanted
    return;
  }
}

StreamPicks TForm3::ticked_picks() const {
  StreamPicks ticked;
  for (const std::string& id : ticked_ids())
    if (const auto pick = picks_.find(id); pick != picks_.end()) ticked.insert(*pick);
  return ticked;
}

}  // namespace zephyra
