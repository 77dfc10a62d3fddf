// The listing-page scanner: every linked video once, at its first link, with its longest title.
#include <unordered_map>

#include "resolve/page_title.h"
#include "resolve/resolver.h"
#include "resolve/utf8.h"
#include "talvik_proc/text.h"

namespace zephyra {
namespace {

constexpr std::string_view kLinkStart = "href=\"/watch?v=";
constexpr std::string_view kLinkEnd = "</a";
constexpr std::string_view kNoMoreLinks = "[end]";
constexpr std::size_t kMaxIdsBeforeStop = 1000;  // tested before adding, so 1001 ids at most

std::string link_title(std::string_view link) {
  std::string title = trim_blanks(find_between(link, ">", true, "", false, false, ""));
  title = trim_blanks(strip_tags(title));
  replace_link_entities(title);
  // Each candidate is one line of the pick dialog.
  for (char& c : title)
    if (c == '\r' || c == '\n') c = ' ';
  return title;
}

std::string link_id(std::string_view link) {
  // A link text without a double quote gives no id.
  const std::string quoted = find_between(link, "", false, "\"", false, false, "");
  return trim_blanks(find_between(quoted, "", false, "&", false, false, quoted));
}

std::string folded(std::string_view id) {
  std::string key(id);
  for (char& c : key)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return key;
}

}  // namespace

void scan_page_links(const std::string& page, Candidates& candidates) {
  CandidateList found;
  std::unordered_map<std::string, std::size_t> index_of;  // folded id -> place in the lists
  int64_t position = 1;
  for (;;) {
    const std::string link =
        find_between(page, kLinkStart, true, kLinkEnd, true, false, kNoMoreLinks, &position);
    if (link == kNoMoreLinks) break;
    if (link.find("<button") != std::string::npos) continue;
    std::string title = link_title(link);
    const std::string id = link_id(link);
    if (id.empty() || !is_safe_video_id(id)) continue;
    const auto [known, added] = index_of.try_emplace(folded(id), found.ids.size());
    if (added) {
      if (found.ids.size() > kMaxIdsBeforeStop) break;
      found.ids.push_back(id);
      found.titles.push_back(std::move(title));
    } else {
      std::string& kept = found.titles[known->second];
      if (utf8_length(title) > utf8_length(kept)) kept = std::move(title);
    }
  }
  candidates.publish(std::move(found));
}

}  // namespace zephyra
