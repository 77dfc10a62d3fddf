// The main window's item commands: the popup menu of the download list, its keys, its double
// click and its right button. Each handler reads the list's focus and selection and hands them
// to one command of manager/item_commands.h. None rebuilds the rows: the display tick shows
// the new statuses and removals.
#include <QItemSelection>
#include <QCoreApplication>
#include <QItemSelectionModel>
#include <QMessageBox>

#include <iterator>

#include "Unit1/Unit1.h"
#include "Unit1/history_dialog.h"
#include "manager/item_commands.h"
#include "qt/trash_disposal.h"

namespace zephyra {

namespace {

std::vector<int> selected_rows(const QListWidget& list) {
  std::vector<int> rows;
  for (int row = 0; row < list.count(); ++row)
    if (list.item(row)->isSelected()) rows.push_back(row);
  return rows;
}

CommandResult run(TForm1& form, ItemCommand command) {
  AppState& state = form.state();
  // Files go to the trash, so the one key needs no question; only a file without a trash asks.
  TrashDisposal trash([&form] {
    return QMessageBox::question(&form, form.windowTitle(),
                                 TForm1::tr("There is no trash for these files. Delete them for good?"),
                                 QMessageBox::Yes | QMessageBox::No, QMessageBox::No) == QMessageBox::Yes;
  });
  CommandContext context{state.table, focused_row(form.downloadlist->currentRow()),
                         selected_rows(*form.downloadlist), state.shell, state.resolver.site,
                         &state.queue, &trash};
  // A run started here tells its end as the scheduler's runs do.
  return run_item_command(command, context, state.session.starter());
}

// Puts focus and selection on the list without other changes; `rows` ascending.
void show_selection(QListWidget& list, const ListSelection& selection) {
  QItemSelectionModel* model = list.selectionModel();
  if (selection.focused)
    model->setCurrentIndex(list.model()->index(*selection.focused, 0),
                           QItemSelectionModel::NoUpdate);
  QItemSelection rows;
  for (const int row : selection.selected) {
    const QModelIndex index = list.model()->index(row, 0);
    rows.select(index, index);
  }
  model->select(rows, QItemSelectionModel::ClearAndSelect);
}

// The menu's captions come from the core in English; listed here for the translators.
[[maybe_unused]] constexpr const char* kMenuCaptions[] = {
    QT_TRANSLATE_NOOP("zephyra::PopupMenu", "&open file (enter)"),
    QT_TRANSLATE_NOOP("zephyra::PopupMenu", "&show file (ctrl+enter)"),
    QT_TRANSLATE_NOOP("zephyra::PopupMenu", "&delete item (del)"),
    QT_TRANSLATE_NOOP("zephyra::PopupMenu", "delete &file (ctrl+del)"),
    QT_TRANSLATE_NOOP("zephyra::PopupMenu", "&pause"),
    QT_TRANSLATE_NOOP("zephyra::PopupMenu", "s&tart"),
    QT_TRANSLATE_NOOP("zephyra::PopupMenu", "&restart"),
    QT_TRANSLATE_NOOP("zephyra::PopupMenu", "open on &youtube (shift+enter)"),
};

}  // namespace

QString popup_caption(std::string_view caption) {
  return QCoreApplication::translate("zephyra::PopupMenu", std::string(caption).c_str());
}

void TForm1::build_popup_menu() {
  popup1 = new QMenu(this);
  QAction** members[] = {&openfile1, &showfile1, &deletefile1, &deletefile2,
                       &pause1,    &start1,    &restart1,    &Openonyoutube1};
  void (TForm1::*handlers[])() = {
      &TForm1::openfile1Click, &TForm1::showfile1Click, &TForm1::deletefile1Click,
      &TForm1::deletefile2Click, &TForm1::pause1Click, &TForm1::start1Click,
      &TForm1::restart1Click, &TForm1::Openonyoutube1Click};
  static_assert(std::size(members) == kPopupMenu.size() && std::size(handlers) == kPopupMenu.size());
  for (std::size_t i = 0; i < kPopupMenu.size(); ++i) {
    const PopupMenuEntry& entry = kPopupMenu[i];
    // The key names in the captions are text only; the list's key handler does the keys.
    QAction* action = popup1->addAction(popup_caption(entry.caption));
    action->setObjectName(
        QString::fromUtf8(entry.name.data(), static_cast<qsizetype>(entry.name.size())));
    connect(action, &QAction::triggered, this, handlers[i]);
    *members[i] = action;
  }
  // Not a command on rows: it adds rows, so it stands apart.
  popup1->addSeparator();
  pasteaddresses1 = popup1->addAction(tr("p&aste addresses (ctrl+v)"));
  pasteaddresses1->setObjectName(QStringLiteral("pasteaddresses1"));
  connect(pasteaddresses1, &QAction::triggered, this, [this] { paste_addresses(); });
  history1 = popup1->addAction(tr("history..."));
  history1->setObjectName(QStringLiteral("history1"));
  connect(history1, &QAction::triggered, this, &TForm1::history1Click);
}

void TForm1::history1Click() {
  if (!history_) {
    history_ = new HistoryDialog(
        state_.shell,
        [this](const HistoryEntry& entry) {
          download_address(watch_address(state_.resolver.site, entry.id), true);
        },
        // After the records asked for before it, so a download that just ended is listed.
        [&settings = state_.settings](std::function<void()> job) { settings.run_on_store_thread(std::move(job)); },
        this);
    history_->setWindowFlag(Qt::Window);
  } else {
    static_cast<HistoryDialog*>(history_.data())->refresh();
  }
  history_->show();
  history_->raise();
  history_->activateWindow();
}

void TForm1::openfile1Click() { run(*this, ItemCommand::open_file); }
void TForm1::showfile1Click() { run(*this, ItemCommand::show_file); }
void TForm1::deletefile1Click() { run(*this, ItemCommand::delete_item); }
void TForm1::deletefile2Click() { run(*this, ItemCommand::delete_file); }
void TForm1::pause1Click() { run(*this, ItemCommand::pause); }
void TForm1::start1Click() { run(*this, ItemCommand::start); }
void TForm1::restart1Click() { run(*this, ItemCommand::restart); }
void TForm1::Openonyoutube1Click() { run(*this, ItemCommand::open_on_site); }

void TForm1::downloadlistDblClick() { run(*this, ItemCommand::open_file); }

void TForm1::downloadlistKeyDown(int key, Qt::KeyboardModifiers modifiers) {
  const KeyModifiers held{modifiers.testFlag(Qt::ShiftModifier),
                          modifiers.testFlag(Qt::ControlModifier),
                          modifiers.testFlag(Qt::AltModifier)};
  switch (list_key_command(key, held, focused_row(downloadlist->currentRow()).has_value())) {
    case ListKeyCommand::none:
      return;
    case ListKeyCommand::select_all: {
      ListSelection all{focused_row(downloadlist->currentRow()),
                        select_all_rows(downloadlist->count())};
      show_selection(*downloadlist, all);
      return;
    }
    case ListKeyCommand::open_file:
      run(*this, ItemCommand::open_file);
      return;
    case ListKeyCommand::show_file:
      run(*this, ItemCommand::show_file);
      return;
    case ListKeyCommand::open_on_site:
      run(*this, ItemCommand::open_on_site);
      return;
    case ListKeyCommand::delete_item:
      run(*this, ItemCommand::delete_item);
      return;
    case ListKeyCommand::delete_file:
      run(*this, ItemCommand::delete_file);
      return;
  }
}

void TForm1::downloadlistMouseDown(Qt::MouseButton button, QPoint position) {
  if (button != Qt::RightButton) return;  // the list's own selection handling has run
  const QModelIndex under = downloadlist->indexAt(position);
  const ListSelection now{focused_row(downloadlist->currentRow()), selected_rows(*downloadlist)};
  const ListSelection next = right_button_selection(
      now, under.isValid() ? std::optional<int>(under.row()) : std::nullopt,
      downloadlist->count());
  if (next != now) show_selection(*downloadlist, next);
  popup1->popup(downloadlist->viewport()->mapToGlobal(position));
}

void TForm1::open_popup_from_keyboard() {
  const int focused = downloadlist->currentRow();
  QPoint at(0, 0);
  if (focused >= 0) {
    const ListSelection now{focused_row(focused), selected_rows(*downloadlist)};
    const ListSelection next = right_button_selection(now, focused, downloadlist->count());
    if (next != now) show_selection(*downloadlist, next);
    downloadlist->scrollToItem(downloadlist->item(focused));
    at = downloadlist->visualItemRect(downloadlist->item(focused)).center();
  }
  popup1->popup(downloadlist->viewport()->mapToGlobal(at));
}

}  // namespace zephyra
