/*
 * Gathers ended downloads and tells them in one desktop notification. take() appends endings and
 * runs a single-shot timer whose timeout calls send(), which empties the list, words the notice by
 * how many ended and failed, and hands it to the notifier. The notice's actions outlive that call,
 * so they hold the item weakly and find its row only when picked.
 */
#include "Unit1/ending_notices.h"

#include <QStringList>

#include <algorithm>

#include "Unit1/failure_text.h"

namespace zephyra {
namespace {

QString name_of(const ItemEnding& ending) { return QString::fromStdString(ending.name); }

}  // namespace

EndingNotices::EndingNotices(DesktopNotifier& notifier, const DownloadTable& table, Shell& shell)
    : notifier_(notifier), table_(table), shell_(shell) {
  gather_->setSingleShot(true);
  gather_->setInterval(kGatherMs);
  QObject::connect(gather_.get(), &QTimer::timeout, gather_.get(), [this] { send(); });
}

void EndingNotices::take(std::vector<ItemEnding> endings) {
  if (endings.empty()) return;
  // With kGatherMs at 1500, endings at 0, 1.4, 2.8 and 4.2 s each restart the timer. One at 5.0 s
  // is past the 4.5 s limit, so it joins the batch without a restart and the notice goes out at
  // 5.7 s.
  for (ItemEnding& ending : endings) gathered_.push_back(std::move(ending));
  // Each end waits a moment for the next, so a batch that ends over a few seconds is one
  // notice; but never so long that the first is told late.
  if (!gather_->isActive())
    gathering_since_.start();
  else if (gathering_since_.elapsed() > kGatherMs * 3)
    return;
  gather_->start();
}

// The function returned captures the table and the shell, not this object, so those two must live
// as long as the notice can be clicked.
std::function<void()> EndingNotices::item_command(const std::weak_ptr<Tinetfile>& item,
                                                  ItemCommand command) const {
  // The item's row may have moved since, or gone: it is looked up when the user picks.
  return [&table = table_, &shell = shell_, weak = item, command] {
    const std::shared_ptr<Tinetfile> target = weak.lock();
    if (!target) return;
    const std::optional<int> row = focused_row(table.position_of(target.get()));
    if (command == ItemCommand::open_file)
      open_file_command(table, row, shell);
    else
      show_file_command(table, row, shell);
  };
}

void EndingNotices::send() {
  // A direct call may come while the timer runs; stopping it makes the next take() start a new
  // batch with its own clock.
  gather_->stop();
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
      // failure_text() is empty for some failures, such as a network one without detail; the
      // ending's own reason stands in then.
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
      // Seven endings list five names and "and 2 more"; exactly five get no such line.
      if (names.size() == kNamesListed) {
        names << tr("and %n more", nullptr, static_cast<int>(endings.size()) - kNamesListed);
        break;
      }
      names << name_of(ending);
    }
    notice.body = names.join(QStringLiteral("\n"));
    notice.actions.push_back(show);  // the folder of the last one
  }
  notifier_.notify(std::move(notice));
}

}  // namespace zephyra
