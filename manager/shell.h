// The desktop's document opener. Files are handed to the default application, never run by us.
#pragma once

#include <string>
#include <vector>

namespace zephyra {

class Shell {
 public:
  virtual ~Shell() = default;
  // A file, a folder or a web address, to the desktop's default handler; false when none took
  // it (no program for its type, no opener at all).
  virtual bool open(const std::string& target) = 0;
  // The file manager with the file selected; its folder when that can't be done.
  virtual void show_in_folder(const std::string& path) = 0;
};

// Remembers what it was asked, for tests and for front ends without a desktop.
class RecordingShell : public Shell {
 public:
  struct Call {
    std::string verb;  // "open" or "show"
    std::string target;
    bool operator==(const Call&) const = default;
  };
  bool open(const std::string& target) override {
    calls.push_back({"open", target});
    return opens;
  }
  void show_in_folder(const std::string& path) override { calls.push_back({"show", path}); }
  std::vector<Call> calls;
  bool opens = true;  // what open answers: false stands for a desktop with no handler
};

}  // namespace zephyra
