// From the demo site's record of stream answers: how many bodies were going out at one moment,
// which tells transfers that overlapped from transfers that followed one another.
#pragma once

#include <algorithm>
#include <vector>

#include "demo_site/demo_site.h"

namespace zephyra::testing {

// The most answers whose bodies were going out at one moment.
inline int most_at_once(const std::vector<demo::StreamAnswer>& answers) {
  int most = 0;
  for (const auto& a : answers) {
    int at_once = 0;
    for (const auto& b : answers)
      if (b.began <= a.began && a.began < b.finished) ++at_once;
    most = std::max(most, at_once);
  }
  return most;
}

}  // namespace zephyra::testing
