// Which downloads ended since the front end last looked: the news a notification tells. A look
// walks the table and compares each item's status with the one it had at the previous look.
// Used by one thread (the window's display tick).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "talvik_proc/download_table.h"

namespace zephyra {

struct ItemEnding {
  std::shared_ptr<Tinetfile> item;
  bool failed = false;
  Failure failure;     // a failure's kind, as the item kept it; none when it kept none
  std::string reason;  // a failure's English words: the item's own, else what its status says
};

class EndingWatch {
 public:
  // The items that reached an end since the previous look, in table order. The first look only
  // learns the table: items restored finished are no news. Later, an item seen running that
  // has ended, and a new item a run already finished or failed, are; an item that came in whole
  // (a finished file found on disk) is not, nor is an end seen again.
  std::vector<ItemEnding> look(const DownloadTable& table);

 private:
  bool first_look_ = true;
  // Each item of the previous look, by serial, and whether it had ended. Rebuilt at every look,
  // so items that left the table leave it too.
  std::unordered_map<uint64_t, bool> ended_;
  std::unordered_map<uint64_t, bool> next_;  // the look in progress; kept for its memory
};

}  // namespace zephyra
