// The lines the resolution thread of zephyra-cli has to say ("resolving ...", a listing's
// numbered entries, notes and failures), kept until the run's loop prints them between its
// redraws: on a terminal a line printed by another thread would land inside the redrawn lines.
#pragma once

#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include "cli/run_wake.h"

namespace zephyra::cli {

struct Note {
  std::FILE* to;
  std::string line;  // without its line end
};

class NoteQueue {
 public:
  explicit NoteQueue(RunWake& wake) : wake_(wake) {}
  // From any thread; the loop is woken to print it.
  void say(std::FILE* to, std::string line);
  // The lines said so far, in their order, for the loop to print.
  std::vector<Note> take();

 private:
  RunWake& wake_;
  std::mutex mutex_;
  std::vector<Note> notes_;  // mutex_
};

}  // namespace zephyra::cli
