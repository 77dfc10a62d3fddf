/*
 * Locks each read and write of the folder; a reader gets its own copy.
 */
#include "resolve/live_settings.h"

#include <utility>

namespace zephyra {

std::string Settings::dirtosave() const {
  std::lock_guard lock(mutex_);
  return dirtosave_;
}

void Settings::set_dirtosave(std::string dir) {
  std::lock_guard lock(mutex_);
  dirtosave_ = std::move(dir);
}

}  // namespace zephyra
