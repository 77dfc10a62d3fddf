// The main window's item commands: the popup menu of the download list, whose actions the list's
// keys run too, its double click and its right button. Each handler reads the list's focus and
// selection and hands them to one command of manager/item_commands.h. None rebuilds the rows:
// the display tick shows the new statuses and removals.
#include <QItemSelection>
#include <QCoreApplication>
#include <QItemSelectionModel>
#include <QMessageBox>

#include <iterator>

#include "Unit1/Unit1.h"
#include "Unit1/history_dialog.h"
#include "Unit1/list_actions.h"
#include "Unit1/list_selection.h"
#include "manager/command_offer.h"
#include "manager/item_commands.h"

namespace zephyra {

namespace {

// Rows a filter hides are left out: commands act on what is seen.
std::vector<int> selected_rows(const DownloadListWidget& list) { return list.selected_rows(); }

CommandResult run(TForm1& form, ItemCommand command) {
  AppState& state = form.state();
  CommandContext context{state.table, focused_row(form.downloadlist->currentRow()),
                         selected_rows(*form.downloadlist), state.shell, state.resolver.site,
                         &state.queue};
  context.retries = &state.session.retries();
  // A run started here tells its end as the scheduler's runs do.
  return run_item_command(command, context, state.session.starter());
}

// Puts focus and selection on the list without other changes; `rows` ascending.
void show_selection(DownloadListWidget& list, const ListSelection& selection) {
  list.select_rows(selection.focused, selection.selected);
}

// The menu's captions are English in Unit1/list_actions.h; listed here for the translators.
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
  // A command picked through the accessibility interface closes the menu, as a click does.
  connect(popup1, &QMenu::triggered, popup1, &QMenu::hide);
  QAction** members[] = {&openfile1, &showfile1, &deletefile1, &deletefile2,
                       &pause1,    &start1,    &restart1,    &Openonyoutube1};
  void (TForm1::*handlers[])() = {
      &TForm1::openfile1Click, &TForm1::showfile1Click, &TForm1::deletefile1Click,
      &TForm1::deletefile2Click, &TForm1::pause1Click, &TForm1::start1Click,
      &TForm1::restart1Click, &TForm1::Openonyoutube1Click};
  static_assert(std::size(members) == kPopupMenu.size() && std::size(handlers) == kPopupMenu.size());
  // The list's keys act only while it has the focus; the menu shows the keys in its captions.
  const auto on_the_list = [this](QAction* action, const QList<QKeySequence>& keys, bool repeats) {
    action->setShortcuts(keys);
    action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    action->setShortcutVisibleInContextMenu(false);
    action->setAutoRepeat(repeats);
    downloadlist->addAction(action);
  };
  for (std::size_t i = 0; i < kPopupMenu.size(); ++i) {
    const PopupMenuEntry& entry = kPopupMenu[i];
    QAction* action = popup1->addAction(popup_caption(entry.caption));
    action->setObjectName(
        QString::fromUtf8(entry.name.data(), static_cast<qsizetype>(entry.name.size())));
    on_the_list(action, list_shortcuts(entry.command), repeats_when_held(entry.command));
    connect(action, &QAction::triggered, this, handlers[i]);
    *members[i] = action;
  }
  // Pause, start and restart are offered where they apply to a selected row; the menu, open,
  // keeps them true as the rows change (the display tick).
  connect(popup1, &QMenu::aboutToShow, this, &TForm1::offer_row_commands);
  connect(downloadlist->selectionModel(), &QItemSelectionModel::selectionChanged, this,
          &TForm1::offer_row_commands);
  offer_row_commands();
  // Not a command on rows: it adds rows, so it stands apart.
  popup1->addSeparator();
  pasteaddresses1 = popup1->addAction(tr("p&aste addresses (ctrl+v)"));
  pasteaddresses1->setObjectName(QStringLiteral("pasteaddresses1"));
  // The desktop's paste keys (Ctrl+V, Shift+Insert), once per press.
  on_the_list(pasteaddresses1, QKeySequence::keyBindings(QKeySequence::Paste), false);
  connect(pasteaddresses1, &QAction::triggered, this, [this] { paste_addresses(); });
  history1 = popup1->addAction(tr("history..."));
  history1->setObjectName(QStringLiteral("history1"));
  connect(history1, &QAction::triggered, this, &TForm1::history1Click);

  // Not in the menu: the list's own Ctrl+A, with the modifiers the other keys ignore.
  auto* select_all = new QAction(this);
  select_all->setObjectName(QStringLiteral("selectall1"));
  on_the_list(select_all, select_all_shortcuts(), true);
  connect(select_all, &QAction::triggered, this, [this] {
    show_selection(*downloadlist, {focused_row(downloadlist->currentRow()),
                                   select_all_rows(downloadlist->count())});
  });
}

void TForm1::history1Click() {
  if (!history_) {
    history_ = new HistoryDialog(
        state_.shell,
        [this](const HistoryEntry& entry) {
          // Another site's video by the address it was asked by; the site's by its id.
          download_address(entry.address.empty() ? watch_address(state_.resolver.site, entry.id) : entry.address,
                           true);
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

void TForm1::offer_row_commands() {
  const std::vector<int> rows = selected_rows(*downloadlist);
  const RetryPolicy& retries = state_.session.retries();
  for (const auto& [action, command] : {std::pair{pause1, ItemCommand::pause},
                                        std::pair{start1, ItemCommand::start},
                                        std::pair{restart1, ItemCommand::restart}})
    action->setEnabled(offered(command, state_.table, rows, &retries));
}

void TForm1::open_focused_file() {
  const std::shared_ptr<Tinetfile> item = state_.table.at(downloadlist->currentRow());
  if (!item || run(*this, ItemCommand::open_file).not_opened == 0) return;
  resolution_note_->show_for_a_while(tr("No program opens this file."),
                                     QString::fromStdString(item->path));
}

void TForm1::openfile1Click() { open_focused_file(); }
void TForm1::showfile1Click() { run(*this, ItemCommand::show_file); }
// Rows go with no way back: above a few, the person is asked once first.
void TForm1::deletefile1Click() {
  const std::size_t rows = selected_rows(*downloadlist).size();
  if (rows > kRowsRemovedUnasked &&
      QMessageBox::question(this, windowTitle(), tr("Remove %n rows from the list? Their files stay.", nullptr, int(rows)),
                            QMessageBox::Yes | QMessageBox::No, QMessageBox::No) != QMessageBox::Yes)
    return;
  run(*this, ItemCommand::delete_item);
}
// Files go to the trash, so the one key needs no question; only a file without a trash asks.
void TForm1::deletefile2Click() { file_deletions_->start(selected_rows(*downloadlist), file_disposal); }

bool TForm1::ask_delete_for_good() {
  return QMessageBox::question(this, windowTitle(),
                               tr("There is no trash for these files. Delete them for good?"),
                               QMessageBox::Yes | QMessageBox::No, QMessageBox::No) == QMessageBox::Yes;
}
void TForm1::pause1Click() { run(*this, ItemCommand::pause); }
void TForm1::start1Click() { run(*this, ItemCommand::start); }
void TForm1::restart1Click() { run(*this, ItemCommand::restart); }
void TForm1::Openonyoutube1Click() {
  if (run(*this, ItemCommand::open_on_site).not_opened == 0) return;
  resolution_note_->show_for_a_while(tr("No program opens web addresses."),
                                     tr("No web browser is set to open the video's page."));
}

void TForm1::downloadlistDblClick() { open_focused_file(); }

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
    downloadlist->scrollTo(downloadlist->row_index(focused));
    at = downloadlist->visualRect(downloadlist->row_index(focused)).center();
  }
  popup1->popup(downloadlist->viewport()->mapToGlobal(at));
}

}  // namespace zephyra
