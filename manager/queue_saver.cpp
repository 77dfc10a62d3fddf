#include "manager/queue_saver.h"

namespace zephyra {

QueueSave QueueSaver::save() {
  QueueSave result = save_download_list(table_);
  // Several resolver threads may fail at once; only the one that flips the flag tells.
  if (!result.stored && !told_.exchange(true) && notice_) notice_(result.reason);
  return result;
}

}  // namespace zephyra
