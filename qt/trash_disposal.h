// "Delete with file" on the desktop: files go to the freedesktop trash (QFile::moveToTrash), so
// the user can restore them. Use from the UI thread.
#pragma once

#include <functional>

#include "manager/file_disposal.h"

namespace zephyra {

class TrashDisposal : public FileDisposal {
 public:
  // `confirm` asks the user whether files without a trash are deleted for good.
  explicit TrashDisposal(std::function<bool()> confirm) : confirm_(std::move(confirm)) {}
  Result dispose(const std::string& path) override;
  Result delete_for_good(const std::string& path) override { return plain_.delete_for_good(path); }
  bool confirm_delete_for_good() override { return confirm_ && confirm_(); }

 private:
  std::function<bool()> confirm_;
  PlainDelete plain_;
};

}  // namespace zephyra
