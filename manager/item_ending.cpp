/*
 * Turns a session's ended event into news, taking a failure's details from the item itself.
 */
#include "manager/item_ending.h"

#include "talvik_proc/status_words.h"

namespace zephyra {

std::optional<ItemEnding> ending_news(const SessionEvent& event) {
  if (event.kind != ItemEventKind::ended || !has_ended(event.status)) return std::nullopt;
  ItemEnding ending{event.item, event.item->name, is_failed(event.status), {}, {}};
  if (ending.failed) {
    ending.failure = event.item->failure();
    ending.reason = describe(ending.failure);
    // The failure kind may yield no words; the status then supplies them.
    if (ending.reason.empty()) ending.reason = failure_words(event.status);
  }
  return ending;
}

}  // namespace zephyra
