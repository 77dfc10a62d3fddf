// Live progress of the queue on a terminal (redrawn in place), or one plain line per change of
// an item's state when the output is a file or a pipe.
#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "talvik_proc/tinetfile.h"

namespace zephyra::cli {

std::string status_words(Status status);
std::string progress_line(const Tinetfile& item);

class ProgressView {
 public:
  ProgressView(std::FILE* out, bool terminal) : out_(out), terminal_(terminal) {}
  void update(const std::vector<std::shared_ptr<Tinetfile>>& items);

 private:
  std::FILE* out_;
  bool terminal_;
  std::size_t drawn_ = 0;             // lines drawn last time, terminal only
  std::vector<std::string> reported_;  // last state line per item, plain output only
};

}  // namespace zephyra::cli
