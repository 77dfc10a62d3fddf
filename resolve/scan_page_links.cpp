// The listing-page scanner: every linked video once, at its first link, with its longest title.
// The page comes from outside, so the scan stays linear in its size: the page is walked once for
// start markers, and every other search (the end marker, the first quote, "<button", the first ">")
// remembers where it found its text, so links that overlap never search the same bytes again.
#include <algorithm>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "resolve/listing_cap.h"
#include "resolve/page_title.h"
#include "resolve/resolver.h"
#include "talvik_proc/text.h"
#include "text/ascii.h"
#include "text/utf8.h"

namespace zephyra {
namespace {

constexpr std::size_t npos = std::string_view::npos;
constexpr std::string_view kLinkStart = "href=\"/watch?v=";
constexpr std::string_view kLinkEnd = "</a";
constexpr std::string_view kNoMoreLinks = "[end]";
// From the id to its "</a" a real link carries its attributes and a thumbnail's or a title's
// markup, a few kilobytes at most. A longer one is a page built to make every link cost the
// rest of the page; it is passed over.
constexpr std::size_t kMaxLinkLength = 16 * 1024;

// The next place of a text at or behind a growing index, each byte of the page looked at once.
class NextPlace {
 public:
  NextPlace(std::string_view page, std::string_view what) : page_(page), what_(what) {}
  std::size_t at_or_behind(std::size_t from) {
    if (!sought_ || (found_ != npos && found_ < from)) {
      found_ = page_.find(what_, from);
      sought_ = true;
    }
    return found_;
  }

 private:
  std::string_view page_;
  std::string_view what_;
  bool sought_ = false;
  std::size_t found_ = npos;  // npos once sought: none further on
};

// `link` runs from the first ">" of the link text to its end marker.
std::string link_title(std::string_view link) {
  std::string title = trim_blanks(find_between(link, {.start = ">"}));
  title = trim_blanks(strip_tags(title));
  replace_link_entities(title);
  // Each candidate is one line of the pick dialog.
  for (char& c : title)
    if (c == '\r' || c == '\n') c = ' ';
  return title;
}

// `quoted` is the link text before its first double quote.
std::string link_id(std::string_view quoted) {
  return trim_blanks(quoted.substr(0, quoted.find('&')));
}

}  // namespace

std::size_t scan_page_links(const std::string& page, Candidates& candidates, std::size_t* left_out) {
  CandidateList found;
  std::vector<std::size_t> title_lengths;  // parallel to found.titles, in characters
  std::unordered_map<std::string, std::size_t> index_of;  // folded id -> place in the lists
  const std::string_view text = page;
  NextPlace quote(text, "\"");
  NextPlace button(text, "<button");
  NextPlace tag_end(text, ">");
  // The end marker's first character occurs in it once, so the first end behind one link's start
  // is also the first behind every later start that lies in front of it.
  std::size_t end = npos;  // where the end marker found from end_from starts
  bool end_sought = false;
  // The text of the last title worked out and its length, for links that overlap.
  std::size_t title_from = npos;
  std::size_t title_end = npos;
  std::size_t title_length = 0;
  std::size_t from = 0;
  // Beyond the cap the scan only counts the new videos, to say how many were left out.
  std::size_t beyond_cap = 0;
  for (;;) {
    const std::size_t start = marker_end(text, kLinkStart, true, false, from);
    if (start == npos) break;
    from = start;
    if (!end_sought || end < start) {
      const std::size_t behind = marker_end(text, kLinkEnd, true, false, start);
      end = behind == npos ? npos : behind - kLinkEnd.size();
      end_sought = true;
    }
    if (end == npos) break;
    const std::string_view link = text.substr(start, end - start);
    if (link == kNoMoreLinks) break;
    if (link.size() > kMaxLinkLength) continue;
    if (button.at_or_behind(start) < end) continue;
    // A link text without a double quote gives no id.
    const std::size_t quote_at = quote.at_or_behind(start);
    if (quote_at >= end) continue;
    const std::string id = link_id(text.substr(start, quote_at - start));
    if (id.empty() || !is_safe_video_id(id)) continue;
    const std::size_t first_tag_end = std::min(tag_end.at_or_behind(start), end);
    const std::string_view title_text = text.substr(first_tag_end, end - first_tag_end);
    const auto [known, added] = index_of.try_emplace(ascii_lowered(id), found.ids.size());
    if (added && found.ids.size() >= kMostListedVideos) ++beyond_cap;
    if (beyond_cap > 0) continue;  // the titles listed are those in front of the first left out
    if (added) {
      std::string title = link_title(title_text);
      title_from = first_tag_end;
      title_end = end;
      title_length = utf8_length(title);
      title_lengths.push_back(title_length);
      found.ids.push_back(id);
      found.titles.push_back(std::move(title));
      continue;
    }
    // Cleaning never lengthens a title, and the same text gives the same title: a text no longer
    // than the kept title, or the text just worked out, is decided without cleaning it again.
    const std::size_t kept = title_lengths[known->second];
    if (title_text.size() <= kept) continue;
    if (first_tag_end == title_from && end == title_end && title_length <= kept) continue;
    std::string title = link_title(title_text);
    title_from = first_tag_end;
    title_end = end;
    title_length = utf8_length(title);
    const std::size_t length = title_length;
    if (length > kept) {
      found.titles[known->second] = std::move(title);
      title_lengths[known->second] = length;
    }
  }
  const std::size_t count = found.ids.size();
  if (left_out != nullptr) *left_out = beyond_cap;
  candidates.publish(std::move(found));
  return count;
}

}  // namespace zephyra
