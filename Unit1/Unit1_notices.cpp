// A word when downloads end: the display tick looks for items that ended, and while the window
// is not the active one (and `notify` is on) they are gathered until none has come for a moment
// and told in one desktop notification. Its actions run the popup menu's own commands on the item.
#include <QTimer>

#include <algorithm>

#include "Unit1/Unit1.h"
#include "Unit1/failure_text.h"
#include "manager/item_commands.h"
#include "qt/desktop_notifier.h"

namespace zephyra {

namespace {

constexpr int kNamesListed = 5;  // a longer batch lists these and says how many more

QString name_of(const ItemEnding& ending) { return QString::fromStdString(ending.item->name); }

}  // namespace

void TForm1::build_notices() {
  notifier = new DesktopNotifier(this);
  endings_gather_ = new QTimer(this);
  endings_gather_->setSingleShot(true);
  endings_gather_->setInterval(kEndingsGatherMs);
  connect(endings_gather_, &QTimer::timeout, this, [this] { send_gathered_notice(); });
}

void TForm1::notice_endings() {
  std::vector<ItemEnding> endings = std::move(ended_);
  ended_.clear();
  // Looked at always, so an end seen while the window is active or notices are off is never
  // told later.
  if (endings.empty() || isActiveWindow() || !state_.settings.flag(Setting::notify)) return;
  for (ItemEnding& ending : endings) gathered_.push_back(std::move(ending));
  // Each end waits a moment for the next, so a batch that ends over a few seconds is one
  // notice; but never so long that the first is told late.
  if (!endings_gather_->isActive())
    gathering_since_.start();
  else if (gathering_since_.elapsed() > kEndingsGatherMs * 3)
    return;
  endings_gather_->start();
}

std::function<void()> TForm1::item_command(const std::shared_ptr<Tinetfile>& item, ItemCommand command) {
  // The item's row may have moved since, or gone: it is looked up when the user picks.
  return [this, form = QPointer<TForm1>(this), weak = std::weak_ptr<Tinetfile>(item), command] {
    const std::shared_ptr<Tinetfile> target = weak.lock();
    if (!form || !target) return;
    const std::optional<int> row = focused_row(state_.table.position_of(target.get()));
    if (command == ItemCommand::open_file)
      open_file_command(state_.table, row, state_.shell);
    else
      show_file_command(state_.table, row, state_.shell);
  };
}

void TForm1::send_gathered_notice() {
  std::vector<ItemEnding> endings = std::move(gathered_);
  gathered_.clear();
  if (endings.empty()) return;
  const int failed = static_cast<int>(std::count_if(endings.begin(), endings.end(),
                                                    [](const ItemEnding& e) { return e.failed; }));
  const int complete = static_cast<int>(endings.size()) - failed;
  const ItemEnding& last = endings.back();
  DesktopNotifier::Notice notice;
  const DesktopNotifier::Action show{QStringLiteral("show"), tr("Show in folder"),
                                     item_command(last.item, ItemCommand::show_file)};
  if (endings.size() == 1) {
    if (last.failed) {
      notice.summary = tr("Download failed");
      const QString why = failure_text(last.failure);
      notice.body = name_of(last) + QStringLiteral("\n") + (why.isEmpty() ? QString::fromStdString(last.reason) : why);
    } else {
      notice.summary = tr("Download complete");
      notice.body = name_of(last);
      notice.actions.push_back({QStringLiteral("open"), tr("Open"),
                                item_command(last.item, ItemCommand::open_file)});
    }
    notice.actions.push_back(show);
  } else {
    if (failed == 0)
      notice.summary = tr("%n downloads complete", nullptr, complete);
    else if (complete == 0)
      notice.summary = tr("%n downloads failed", nullptr, failed);
    else  // "1 downloads complete" can't happen: the count that may be 1 stands alone
      notice.summary = tr("%n downloads ended", nullptr, static_cast<int>(endings.size())) +
                       QStringLiteral(": ") + tr("%1 complete, %2 failed").arg(complete).arg(failed);
    QStringList names;
    for (const ItemEnding& ending : endings) {
      if (names.size() == kNamesListed) {
        names << tr("and %n more", nullptr, static_cast<int>(endings.size()) - kNamesListed);
        break;
      }
      names << name_of(ending);
    }
    notice.body = names.join(QStringLiteral("\n"));
    notice.actions.push_back(show);  // the folder of the last one
  }
  notifier->notify(std::move(notice));
}

}  // namespace zephyra
