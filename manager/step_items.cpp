/*
 * Chooses the table items that a tick and the retry policy need to look at. Both tick_items and
 * step_items walk the table and apply the same tick rule; step_items adds the retry selection in
 * the same walk, so one pass serves both.
 */
#include "manager/step_items.h"

#include "talvik_proc/status.h"

namespace zephyra {

namespace {

bool for_retries(Tinetfile& item, Status status, const RetryPolicy& retries, bool following) {
  return is_failed(status) || (following && retries.follows(item));
}

void take_for_tick(TickItems& tick, const std::shared_ptr<Tinetfile>& item, Status status, const TickInputs& inputs) {
  if (status == Status::queued) {
    // With maxdls 2 and three queued items, two are taken and the third only sets more_queued.
    if (tick.queued >= inputs.maxdls) {
      tick.more_queued = true;
      return;
    }
    ++tick.queued;
  } else if (is_active(status)) {
    ++tick.active;
  } else if (!(status == Status::complete_new && inputs.execafterdl)) {
    return;
  }
  tick.items.push_back(item);
}

}  // namespace

TickItems tick_items(const DownloadTable& table, const TickInputs& inputs) {
  TickItems tick;
  table.walk_items([&](const std::shared_ptr<Tinetfile>& item) {
    take_for_tick(tick, item, item->status.load(), inputs);
    return true;
  });
  return tick;
}

StepItems step_items(const DownloadTable& table, const RetryPolicy& retries, const TickInputs& inputs) {
  StepItems step;
  const bool following = retries.following_any();
  table.walk_items([&](const std::shared_ptr<Tinetfile>& item) {
    // Read once, so both selections judge the same status even if it changes meanwhile.
    const Status status = item->status.load();
    if (for_retries(*item, status, retries, following)) step.retry.push_back(item);
    take_for_tick(step.tick, item, status, inputs);
    return true;
  });
  return step;
}

}  // namespace zephyra
