// The listing scanner on any page. Besides the candidates' own promises, the scan must stay
// linear in the page's size: one input in sixteen is also repeated into a page of 256 KB, whose
// scan has a fixed budget of processor time (the thread's own, so a loaded machine does not
// count) that a scan costing the rest of the page per link overruns many times over.
#include <time.h>

#include <string>

#include "fuzz_input.h"
#include "resolve/candidates.h"
#include "resolve/resolver.h"

namespace {

constexpr std::size_t kGrownPage = 256 * 1024;
constexpr double kGrownBudgetSeconds = 2.0;  // a linear scan needs a few milliseconds, sanitized

double thread_seconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

zephyra::CandidateList scan(const std::string& page) {
  zephyra::Candidates candidates;
  zephyra::scan_page_links(page, candidates);
  zephyra::fuzz::require(candidates.pick_pending() == !candidates.current().ids.empty(),
                         "pick_pending is raised exactly when something was found");
  return candidates.current();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using zephyra::fuzz::require;
  const std::string page(reinterpret_cast<const char*>(data), size);
  const zephyra::CandidateList found = scan(page);
  require(found.ids.size() == found.titles.size() && found.ids.size() <= 1001, "two lists of at most 1001");
  for (std::size_t i = 0; i < found.ids.size(); ++i) {
    require(!found.ids[i].empty() && zephyra::is_safe_video_id(found.ids[i]), "ids are safe and not empty");
    require(found.titles[i].find_first_of("\r\n") == std::string::npos, "a title is one line");
  }

  if (size == 0 || data[0] % 16 != 0) return 0;
  std::string grown;
  grown.reserve(kGrownPage + size);
  while (grown.size() < kGrownPage) grown += page;
  const double begin = thread_seconds();
  scan(grown);
  require(thread_seconds() - begin < kGrownBudgetSeconds, "the scan is linear in the page's size");
  return 0;
}
