/*
 * Collects lines under a mutex and wakes the loop after each; take empties the list in one step.
 */
#include "cli/note_queue.h"

#include <utility>

namespace zephyra::cli {

void NoteQueue::say(std::FILE* to, std::string line) {
  {
    std::lock_guard lock(mutex_);
    notes_.push_back({to, std::move(line)});
  }
  wake_.wake();
}

std::vector<Note> NoteQueue::take() {
  std::lock_guard lock(mutex_);
  return std::exchange(notes_, {});
}

}  // namespace zephyra::cli
