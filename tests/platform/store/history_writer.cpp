// Another program recording history entries into the store XDG_CONFIG_HOME points at, numbered
// from 0, until it is killed (history_concurrency_test.cpp kills it mid-write).
//   history_writer
#include <cstdio>

#include "platform/store/history.h"
#include "platform/store/history_support.h"

int main() {
  for (uint32_t n = 0;; ++n) {
    std::string why;
    if (!zephyra::history::record(zephyra::history_test::numbered_entry(n), &why)) {
      std::fprintf(stderr, "history_writer: entry %u: %s\n", n, why.c_str());
      return 1;
    }
  }
}
