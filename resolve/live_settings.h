// The settings a resolution reads while it runs: kept below the settings store and the dialog,
// which write them, so resolver threads and the windows share one home for each value.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

namespace zephyra {

// Read by resolver threads while the UI thread changes them.
class Settings {
 public:
  std::atomic<int32_t> qualitytosave{0};
  std::atomic<int32_t> maxdls{5};
  std::atomic<int32_t> maxdls1page{10};

  std::string dirtosave() const;
  void set_dirtosave(std::string dir);

 private:
  mutable std::mutex mutex_;  // guards dirtosave_
  std::string dirtosave_;     // set by the caller at creation, to default_download_dir()
};

}  // namespace zephyra
