// The main window's queue order and its views of rows: the moves of the selected rows (menu and
// keys), the filter box under the list, and the details of a row.
#include <QKeyEvent>
#include <QShortcut>

#include "Unit1/Unit1.h"
#include "Unit1/list_actions.h"
#include "qt/form_place.h"
#include "qt/form_style.h"

namespace zephyra {

namespace {

// The captions of the moves are English in Unit1/list_actions.h; listed here for the translators.
[[maybe_unused]] constexpr const char* kMoveCaptions[] = {
    QT_TRANSLATE_NOOP("zephyra::PopupMenu", "move &up (ctrl+up)"),
    QT_TRANSLATE_NOOP("zephyra::PopupMenu", "move do&wn (ctrl+down)"),
    QT_TRANSLATE_NOOP("zephyra::PopupMenu", "&move to the top (ctrl+home)"),
    QT_TRANSLATE_NOOP("zephyra::PopupMenu", "move to the &bottom (ctrl+end)"),
};

// Enter reaches the open file action as a shortcut event; the menu's click does not, so the
// menu's "open file" still opens a failed row's partial file.
class EnterOnFailedRow : public QObject {
 public:
  EnterOnFailedRow(std::function<bool()> details, QObject* parent) : QObject(parent), details_(std::move(details)) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Shortcut && details_()) return true;
    return QObject::eventFilter(watched, event);
  }

 private:
  std::function<bool()> details_;
};

}  // namespace

void TForm1::build_queue_moves() {
  details1 = popup1->addAction(tr("details..."));
  details1->setObjectName(QStringLiteral("details1"));
  connect(details1, &QAction::triggered, this, &TForm1::details1Click);
  openfile1->installEventFilter(new EnterOnFailedRow([this] { return show_details_of_failed_row(); }, openfile1));

  popup1->addSeparator();
  QAction** members[] = {&moveup1, &movedown1, &movetop1, &movebottom1};
  static_assert(std::size(members) == kQueueMoveMenu.size());
  for (std::size_t i = 0; i < kQueueMoveMenu.size(); ++i) {
    const QueueMoveEntry& entry = kQueueMoveMenu[i];
    QAction* action = popup1->addAction(popup_caption(entry.caption));
    action->setObjectName(QString::fromUtf8(entry.name.data(), static_cast<qsizetype>(entry.name.size())));
    action->setShortcuts(move_shortcuts(entry.command));
    action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    action->setShortcutVisibleInContextMenu(false);
    downloadlist->addAction(action);
    connect(action, &QAction::triggered, this, [this, move = entry.command] { move_in_queue(move); });
    *members[i] = action;
  }
  connect(popup1, &QMenu::aboutToShow, this, &TForm1::offer_queue_moves);
  connect(downloadlist->selectionModel(), &QItemSelectionModel::selectionChanged, this,
          &TForm1::offer_queue_moves);
  offer_queue_moves();
}

void TForm1::offer_queue_moves() {
  const std::vector<int> rows = downloadlist->selected_rows();
  const ShownRows shown = list_filter_ ? list_filter_->shown_rows() : ShownRows{};
  for (const auto& [action, move] : {std::pair{moveup1, QueueMove::up}, std::pair{movedown1, QueueMove::down},
                                     std::pair{movetop1, QueueMove::to_top},
                                     std::pair{movebottom1, QueueMove::to_bottom}})
    action->setEnabled(move_offered(move, downloadlist->count(), rows, shown));
}

void TForm1::move_in_queue(QueueMove move) {
  const std::vector<int> rows = downloadlist->selected_rows();
  if (rows.empty()) return;
  // The focus goes with its row when that row moves.
  const std::shared_ptr<Tinetfile> focused = state_.table.at(downloadlist->currentRow());
  const std::vector<int> now =
      move_rows(state_.table, move, rows, list_filter_ ? list_filter_->shown_rows() : ShownRows{}, &state_.queue);
  update_list();
  const int focus = focused ? state_.table.position_of(focused.get()) : -1;
  const bool focus_moved = std::find(now.begin(), now.end(), focus) != now.end();
  downloadlist->select_rows(focus_moved ? focus : now.empty() ? std::optional<int>() : now.front(), now);
  if (downloadlist->currentRow() >= 0) downloadlist->scrollTo(downloadlist->row_index(downloadlist->currentRow()));
  offer_queue_moves();
}

void TForm1::build_list_filter() {
  // In the strip between the list and the progress bar, right of the progress caption.
  filter1 = place(new QLineEdit(Panel1), "filter1", {265, 397, 160, 24}, form_font(11));
  filter1->setPlaceholderText(tr("filter by name"));
  filter1->setAccessibleName(tr("Filter the downloads by name"));
  list_filter_ = new ListFilter(*filter1, *downloadlist, this);
  connect(filter1, &QLineEdit::textChanged, this, [this] { offer_queue_moves(); });
  auto* find = new QShortcut(QKeySequence::Find, this);
  connect(find, &QShortcut::activated, this, [this] {
    filter1->setFocus(Qt::ShortcutFocusReason);
    filter1->selectAll();
  });
  QWidget::setTabOrder(downloadlist, filter1);
}

bool TForm1::show_details_of_failed_row() {
  const std::shared_ptr<Tinetfile> item = state_.table.at(downloadlist->currentRow());
  if (!item || !is_failed(item->status.load())) return false;
  details1Click();
  return true;
}

void TForm1::details1Click() {
  const int row = downloadlist->currentRow();
  const std::shared_ptr<Tinetfile> item = state_.table.at(row);
  if (!item) return;
  if (!details_) {
    details_ = new DetailsDialog(state_.session.tries(), this);
    details_->setWindowFlag(Qt::Window);
  }
  details_->show_item(item, downloadlist->row_index(row));
  details_->show();
  details_->raise();
  details_->activateWindow();
}

}  // namespace zephyra
