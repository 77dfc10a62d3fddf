// "Delete with file" on the desktop: files go to the freedesktop trash (QFile::moveToTrash), so
// the user can restore them. QFile's calls are reentrant: use from any one thread at a time.
#pragma once

#include "manager/file_disposal.h"

namespace zephyra {

class TrashDisposal : public FileDisposal {
 public:
  Result dispose(const std::string& path) override;
  Result delete_for_good(const std::string& path) override { return plain_.delete_for_good(path); }
  // The window asks the user itself, on its UI thread (Unit1/file_deletions.h); nothing here
  // deletes for good unasked.
  bool confirm_delete_for_good() override { return false; }

 private:
  PlainDelete plain_;
};

}  // namespace zephyra
