#include "Unit1/download_list_model.h"

#include <algorithm>
#include <chrono>
#include <optional>
#include <unordered_map>
#include <unordered_set>

#include "Unit1/download_list_delegate.h"
#include "Unit1/failure_text.h"
#include "Unit1/progress_text.h"
#include "talvik_proc/item_life.h"

namespace zephyra {

DownloadListModel::DownloadListModel(const DownloadTable& table, const RetryPolicy& retries,
                                     QObject* parent)
    : QAbstractListModel(parent), table_(table), retries_(retries) {
  // As many as the table holds: thousands of rows arriving never move the rows before them, and
  // the pages no row reached yet hold no memory.
  rows_.reserve(kDownloadSlots);
}

int DownloadListModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

QVariant DownloadListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= static_cast<int>(rows_.size())) return {};
  const Row& row = rows_[static_cast<std::size_t>(index.row())];
  switch (role) {
    case Qt::DisplayRole:
      return row.name;
    case Qt::ToolTipRole:
    case Qt::AccessibleDescriptionRole:
      return DownloadListDelegate::tooltip(index);
    case Qt::AccessibleTextRole:
      return DownloadListDelegate::accessible_text(index);
    default:
      break;
  }
  const std::shared_ptr<Tinetfile> item = row.item.lock();
  if (!item) return {};
  switch (role) {
    case StatusRole:
      return static_cast<int>(item->status.load());
    case PercentRole:
      return row_percent(item->received.load(), item->total.load(), item->parts_done.load(),
                         item->parts_total.load());
    case ReceivedRole:
      return qint64{item->received.load()};
    case TotalRole:
      return qint64{item->total.load()};
    case ReasonRole:
      return failure_text(item->failure());
    case RateRole:
      if (const auto rate = row.meter.bytes_per_second()) return *rate;
      return {};
    case SecondsLeftRole:
      if (const auto left = row.meter.seconds_left(item->total.load())) return qint64{*left};
      return {};
    case RetryInRole:
    case RetryAttemptRole:
    case RetriesRole:
      return retry_data(item, role);
    case PausedRole:
      return is_paused(*item);
    case PartsDoneRole:
      return qint64{item->parts_done.load()};
    case PartsTotalRole:
      return qint64{item->parts_total.load()};
    default:
      return {};
  }
}

QVariant DownloadListModel::retry_data(const std::shared_ptr<Tinetfile>& item, int role) const {
  const std::optional<PendingRetry> retry = retries_.pending(item);
  if (!retry) return {};
  if (role == RetryAttemptRole) return retry->attempt;
  if (role == RetriesRole) return retries_.retries();
  // Whole seconds, rounded up: "in 0 s" only once the time has come.
  const auto left = std::max(retry->due - retries_.now(), RetryClock::duration::zero());
  return qint64{std::chrono::ceil<std::chrono::seconds>(left).count()};
}

void DownloadListModel::refresh() {
  if (refresh_appended()) return;
  // The version first: a change after it shows as a new version at the next refresh.
  const uint64_t version = table_.version();
  const uint64_t reshapes = table_.reshapes();
  follow_table(table_.snapshot());
  shown_version_ = version;
  shown_reshapes_ = reshapes;
  report_changes(true);
}

bool DownloadListModel::refresh_appended() {
  const uint64_t version = table_.version();
  if (version != shown_version_) {
    // Thousands of rows arriving from a listing: only the new ones are looked at.
    const auto appended = table_.appended_since(static_cast<int>(rows_.size()), shown_reshapes_);
    if (!appended) return false;
    if (!appended->empty()) insert_rows(rows_.size(), appended->data(), appended->data() + appended->size());
    shown_version_ = version;
  }
  report_changes(false);
  return true;
}

void DownloadListModel::insert_rows(std::size_t at, const std::shared_ptr<Tinetfile>* first,
                                    const std::shared_ptr<Tinetfile>* last) {
  const auto count = static_cast<std::size_t>(last - first);
  beginInsertRows(QModelIndex(), static_cast<int>(at), static_cast<int>(at + count) - 1);
  if (at == rows_.size()) {
    // Appended in place, the usual case.
    for (const auto* item = first; item != last; ++item)
      rows_.push_back(Row{*item, (*item)->serial, QString::fromStdString((*item)->name), {}, {}});
  } else {
    std::vector<Row> fresh;
    fresh.reserve(count);
    for (const auto* item = first; item != last; ++item)
      fresh.push_back(Row{*item, (*item)->serial, QString::fromStdString((*item)->name), {}, {}});
    rows_.insert(rows_.begin() + static_cast<std::ptrdiff_t>(at), std::make_move_iterator(fresh.begin()),
                 std::make_move_iterator(fresh.end()));
  }
  endInsertRows();
}

void DownloadListModel::follow_table(const std::vector<std::shared_ptr<Tinetfile>>& items) {
  remove_rows_not_in(items);
  // Mostly the table only appends and removes, so what is left is the start of the table.
  bool prefix = rows_.size() <= items.size();
  for (std::size_t i = 0; prefix && i < rows_.size(); ++i) prefix = rows_[i].item.lock() == items[i];
  if (!prefix) put_rows_in_table_order(items);
  // New items: mostly appended; a new item moved above older ones before this refresh is
  // inserted at its place.
  // Rows above `i` are the table's first `i` items; the row at `i`, when there is one, is an
  // item further down the table.
  for (std::size_t i = 0; i < items.size();) {
    if (i < rows_.size() && rows_[i].item.lock() == items[i]) {
      ++i;
      continue;
    }
    const std::shared_ptr<Tinetfile> next_row = i < rows_.size() ? rows_[i].item.lock() : nullptr;
    std::size_t end = i;
    while (end < items.size() && items[end] != next_row) ++end;
    insert_rows(i, items.data() + i, items.data() + end);
    i = end;
  }
}

void DownloadListModel::put_rows_in_table_order(const std::vector<std::shared_ptr<Tinetfile>>& items) {
  // Every row's item is in the table by now: moved rows take their new places in one change of
  // layout, which carries the view's selection, focus and hidden rows along with their items.
  std::unordered_map<const Tinetfile*, std::size_t> place;
  place.reserve(items.size());
  for (std::size_t i = 0; i < items.size(); ++i) place.emplace(items[i].get(), i);
  const auto place_of = [&](const Row& row) { return place.at(row.item.lock().get()); };
  const bool in_order = std::is_sorted(rows_.begin(), rows_.end(),
                                       [&](const Row& a, const Row& b) { return place_of(a) < place_of(b); });
  if (!in_order) reorder_rows(place);
}

void DownloadListModel::reorder_rows(const std::unordered_map<const Tinetfile*, std::size_t>& place) {
  emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
  std::vector<std::size_t> order(rows_.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return place.at(rows_[a].item.lock().get()) < place.at(rows_[b].item.lock().get());
  });
  std::vector<int> new_row(rows_.size());
  std::vector<Row> sorted;
  sorted.reserve(rows_.size());
  for (std::size_t k = 0; k < order.size(); ++k) {
    new_row[order[k]] = static_cast<int>(k);
    sorted.push_back(std::move(rows_[order[k]]));
  }
  rows_ = std::move(sorted);
  const QModelIndexList before = persistentIndexList();
  QModelIndexList after;
  after.reserve(before.size());
  for (const QModelIndex& index : before)
    after.append(index.row() < static_cast<int>(new_row.size()) ? this->index(new_row[static_cast<std::size_t>(index.row())])
                                                                : QModelIndex());
  changePersistentIndexList(before, after);
  emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void DownloadListModel::remove_rows_not_in(const std::vector<std::shared_ptr<Tinetfile>>& items) {
  // The snapshot keeps its items alive, so their addresses are theirs alone; a row whose item
  // expired is gone whatever took its address.
  std::unordered_set<const Tinetfile*> in_table;
  in_table.reserve(items.size());
  for (const auto& item : items) in_table.insert(item.get());
  std::vector<bool> kept(rows_.size());
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    const auto item = rows_[i].item.lock();
    kept[i] = item && in_table.count(item.get()) != 0;
  }
  // From the bottom, a run of rows at a time, so the rows above keep their places meanwhile.
  for (int last = static_cast<int>(rows_.size()) - 1; last >= 0; --last) {
    if (kept[static_cast<std::size_t>(last)]) continue;
    int first = last;
    while (first > 0 && !kept[static_cast<std::size_t>(first - 1)]) --first;
    beginRemoveRows(QModelIndex(), first, last);
    rows_.erase(rows_.begin() + first, rows_.begin() + last + 1);
    endRemoveRows();
    last = first;
  }
}

bool DownloadListModel::look(std::size_t at, const Tinetfile* item, RateMeter::Clock::time_point now) {
  Row& row = rows_[at];
  if (item) {
    // Loaded before the figures: a change after it moves it again for the next refresh.
    const uint64_t changes = item->changes.load();
    if (!row.moving && changes == row.seen_changes) return false;
    row.seen_changes = changes;
  }
  Figures now_seen;
  if (item)
    now_seen = {item->status.load(), item->total.load(), item->received.load(), is_paused(*item),
                item->parts_done.load()};
  row.moving = !item || in_motion(now_seen.status, now_seen.paused);
  if (now_seen.status == Status::receiving)
    row.meter.sample(now_seen.received, now);
  else
    row.meter.reset();
  // A receiving row's speed moves at every refresh, whatever its bytes do.
  if (now_seen == row.reported && now_seen.status != Status::receiving) return false;
  row.reported = now_seen;
  return true;
}

void DownloadListModel::report_changes(bool every_row) {
  const auto now = RateMeter::Clock::now();
  // Before any item is read: a change after it shows as a new value at the next refresh.
  const uint64_t changes = item_changes();
  std::vector<std::pair<int, int>> changed;  // runs of changed rows: first, end
  std::vector<std::size_t> moving;
  const auto look_at = [&](std::size_t i, const Tinetfile* item) {
    if (look(i, item, now)) {
      const int at = static_cast<int>(i);
      if (!changed.empty() && changed.back().second == at)
        ++changed.back().second;
      else
        changed.emplace_back(at, at + 1);
    }
    if (rows_[i].moving) moving.push_back(i);
  };
  // The items that changed since the last refresh, when only appends came meanwhile and the
  // journal still holds them all.
  std::optional<std::vector<uint64_t>> changed_items;
  if (!every_row && looked_rows_ <= rows_.size()) changed_items = items_changed(seen_item_changes_, changes);
  std::size_t seen = 0;
  if (changed_items) {
    // Only the rows in motion, those of the items that changed and the new ones can show
    // anything new.
    std::vector<std::size_t> rows = moving_rows_;
    for (const uint64_t serial : *changed_items)
      if (const auto found = row_of_serial_.find(serial); found != row_of_serial_.end()) rows.push_back(found->second);
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    for (const std::size_t i : rows)
      if (i < looked_rows_) look_at(i, rows_[i].item.lock().get());
    seen = looked_rows_;
  } else {
    // The rows are the table's first items: between the refresh and here only appends come,
    // and removals and moves happen on this thread. Read under the table's lock, an item needs
    // no count of its own, which thousands of rows would raise and drop at every tick.
    row_of_serial_.clear();
    row_of_serial_.reserve(rows_.size());
    table_.walk_items([&](const std::shared_ptr<Tinetfile>& item) {
      if (seen == rows_.size() || item->serial != rows_[seen].serial) return false;
      row_of_serial_.emplace(item->serial, seen);
      look_at(seen++, item.get());
      return true;
    });
  }
  for (; seen < rows_.size(); ++seen) {
    row_of_serial_.emplace(rows_[seen].serial, seen);
    look_at(seen, rows_[seen].item.lock().get());
  }
  seen_item_changes_ = changes;
  moving_rows_ = std::move(moving);
  looked_rows_ = rows_.size();
  // Told after the table's lock is let go: the views' slots may read it.
  for (const auto& [first, end] : changed) emit dataChanged(index(first), index(end - 1));
}

}  // namespace zephyra
