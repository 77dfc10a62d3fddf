// SIGTERM (the session's end at logout) and SIGINT turned into a readable descriptor, so that an
// event loop ends the program in order (what is pending stored, the transfers left to resume)
// rather than the signal killing it. The handler only writes a byte to a pipe.
#pragma once

#include <memory>

namespace zephyra {

class TerminationSignals {
  struct Key {};

 public:
  // Installs the handlers; nullptr when the pipe or a handler can't be set up (the signals then
  // keep their default action). One at a time in a process.
  static std::unique_ptr<TerminationSignals> install();
  ~TerminationSignals();  // puts the earlier handlers back and closes the pipe
  TerminationSignals(const TerminationSignals&) = delete;
  TerminationSignals& operator=(const TerminationSignals&) = delete;

  // Readable once a signal came.
  int descriptor() const { return read_end_; }
  // Empties the pipe; true when a signal came since the last call.
  bool take();

  TerminationSignals(Key, int read_end, int write_end) : read_end_(read_end), write_end_(write_end) {}

 private:
  int read_end_;
  int write_end_;
};

}  // namespace zephyra
