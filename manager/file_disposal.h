// How "delete with file" gets rid of an item's files. The window moves them to the desktop's
// trash, so they can be restored; zephyra-cli and the core's callers without a desktop delete
// them at once.
#pragma once

#include <string>

namespace zephyra {

class FileDisposal {
 public:
  enum class Result {
    done,      // the file is gone from its path
    no_trash,  // the file is still there: there is no trash for it
    failed,    // the file is still there: it can't be moved or deleted
  };
  virtual ~FileDisposal() = default;
  virtual Result dispose(const std::string& path) = 0;
  // Deletes the file at once, for good: what a file without a trash gets once the user agreed.
  virtual Result delete_for_good(const std::string& path) = 0;
  // Asked at most once per command, at the first file with no trash to go to: true deletes that
  // file and every later one without a trash for good; false keeps them.
  virtual bool confirm_delete_for_good() = 0;
};

// Deletes at once; never asks.
class PlainDelete : public FileDisposal {
 public:
  Result dispose(const std::string& path) override { return delete_for_good(path); }
  Result delete_for_good(const std::string& path) override;
  bool confirm_delete_for_good() override { return true; }
};

}  // namespace zephyra
