// The videos of any site's page, found in one walk over its tags: each tag's attributes are read
// once, skipped text (comments, scripts) is passed with one search, and a link's text is looked
// at up to a fixed length, so the walk stays linear in the page.
#include <algorithm>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "resolve/html_entities.h"
#include "resolve/media_sources.h"
#include "resolve/page_title.h"
#include "resolve/source_bounds.h"
#include "resolve/url_join.h"
#include "talvik_proc/text.h"
#include "text/ascii.h"
#include "text/utf8.h"

namespace zephyra {
namespace {

// Besides "not found", this marks a video beyond the limit in index_of_ and a link end not yet
// searched for.
constexpr std::size_t npos = std::string_view::npos;
// A link's title comes from the first bytes of its text.
constexpr std::size_t kMaxLinkTextBytes = 2048;

constexpr std::string_view kMediaExtensions[] = {"mp4", "m4v", "mov", "webm", "mkv", "ogv",
                                                 "mp3", "m4a", "ogg", "opus", "m3u8", "mpd"};
constexpr std::string_view kVideoMeta[] = {"og:video", "og:video:url", "og:video:secure_url",
                                           "twitter:player:stream"};

// Judges by the extension of the last path segment, with query and fragment cut first:
// "/v/Clip.MP4?t=5" gives "mp4" and counts, while "/v1.mp4/play" has no dot in "play" and does
// not.
bool links_media(std::string_view url) {
  url = url.substr(0, url.find_first_of("?#"));
  const std::string_view name = url.substr(url.rfind('/') + 1);
  const std::size_t dot = name.rfind('.');
  if (dot == npos) return false;
  const std::string extension = ascii_lowered(name.substr(dot + 1));
  for (std::string_view known : kMediaExtensions)
    if (extension == known) return true;
  return false;
}

bool is_name_char(char c) { return is_ascii_alnum(c) || c == '-' || c == '_' || c == ':'; }
bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

// One start tag: its name and raw attributes, names folded to lower case.
struct Tag {
  std::string name;
  // The values are views into the page, still undecoded, so a Tag must not outlive the page's
  // text.
  std::vector<std::pair<std::string, std::string_view>> attributes;
  std::size_t end = npos;  // just behind its ">"; npos when the page ends first

  // Entities are decoded only for a value that is asked for. Of repeated attributes the first
  // wins. A missing attribute and an empty one both give an empty string; has() tells them apart.
  std::string value(std::string_view name_sought) const {
    for (const auto& [key, raw] : attributes)
      if (key == name_sought) return decode_html_entities(raw);
    return {};
  }
  bool has(std::string_view name_sought) const {
    for (const auto& attribute : attributes)
      if (attribute.first == name_sought) return true;
    return false;
  }
};

// `at` is just behind the tag's "<".
Tag read_tag(std::string_view page, std::size_t at) {
  Tag tag;
  std::size_t name_end = at;
  while (name_end < page.size() && is_name_char(page[name_end])) ++name_end;
  tag.name = ascii_lowered(page.substr(at, name_end - at));
  at = name_end;
  while (at < page.size()) {
    const char c = page[at];
    if (c == '>') {
      tag.end = at + 1;
      return tag;
    }
    // A slash between attributes counts as a blank, so "<source src='a.mp4' />" ends at its ">"
    // like any other tag.
    if (is_space(c) || c == '/') {
      ++at;
      continue;
    }
    std::size_t name_stop = at;
    while (name_stop < page.size() && !is_space(page[name_stop]) && page[name_stop] != '=' &&
           page[name_stop] != '>' && page[name_stop] != '/')
      ++name_stop;
    if (name_stop == at) ++name_stop;  // a stray "=" stands for itself
    std::string name = ascii_lowered(page.substr(at, name_stop - at));
    at = name_stop;
    while (at < page.size() && is_space(page[at])) ++at;
    std::string_view value;
    if (at < page.size() && page[at] == '=') {
      ++at;
      while (at < page.size() && is_space(page[at])) ++at;
      if (at < page.size() && (page[at] == '"' || page[at] == '\'')) {
        // A quoted value runs to the same quote mark, so a ">" inside it does not end the tag. If
        // the quote is never closed, `end` stays npos and the scanner stops its walk, so this
        // search to the page's end happens at most once.
        const std::size_t close = page.find(page[at], at + 1);
        if (close == npos) return tag;
        value = page.substr(at + 1, close - at - 1);
        at = close + 1;
      } else {
        // A slash belongs to an unquoted value: src=/v/a.mp4 is read whole.
        const std::size_t start = at;
        while (at < page.size() && !is_space(page[at]) && page[at] != '>') ++at;
        value = page.substr(start, at - start);
      }
    }
    tag.attributes.emplace_back(std::move(name), value);
  }
  return tag;
}

// Tags are stripped before entities are decoded, so an escaped "&lt;b&gt;" stays as text. Runs of
// blanks and control bytes shrink to one space and vanish at both ends: "  A \n\t B " gives "A B".
std::string clean_title(std::string_view text) {
  std::string title = decode_html_entities(strip_tags(text));
  std::string spaced;
  spaced.reserve(title.size());
  for (char c : title) {
    // Without the cast, bytes of multi-byte characters would be negative where char is signed, and
    // would count as blanks.
    const bool blank = static_cast<unsigned char>(c) <= 0x20;
    if (blank && (spaced.empty() || spaced.back() == ' ')) continue;
    spaced += blank ? ' ' : c;
  }
  while (!spaced.empty() && spaced.back() == ' ') spaced.pop_back();
  return std::string(utf8_prefix(spaced, kMaxTitleCharacters));
}

// Walks one page from "<" to "<" and gathers its videos. step() reads one piece of markup and
// returns where to go on; add() and add_resolved() put addresses into found_, with index_of_
// keeping each one single. It holds only a view of the page, and scan() moves the results out, so
// a scanner serves one scan.
class PageScanner {
 public:
  PageScanner(const std::string& address, std::string_view page, std::size_t most)
      : page_(page), base_(address), most_(most) {}

  std::vector<PageVideo> scan(std::size_t* left_out) {
    std::size_t at = 0;
    while ((at = page_.find('<', at)) != npos) at = step(at + 1);
    // Done after the walk because og:title may stand behind og:video, and because a later element
    // with the same address may still give a title of its own, which then wins.
    for (std::size_t index : meta_videos_)
      if (found_[index].title.empty()) found_[index].title = clean_title(og_title_);
    if (left_out) *left_out = beyond_;
    return std::move(found_);
  }

 private:
  // `at` is just behind a "<"; where the walk goes on.
  std::size_t step(std::size_t at) {
    // Comments are passed whole, so tags inside them are not taken for the page's. An unclosed one
    // gives npos, which ends the walk.
    if (page_.substr(at).starts_with("!--")) return behind(at + 3, "-->");
    if (at < page_.size() && (page_[at] == '!' || page_[at] == '?')) return behind(at, ">");
    if (at < page_.size() && page_[at] == '/') {
      const Tag closing = read_tag(page_, at + 1);
      // From here a <source> belongs to no player, such as one inside <picture>, and is ignored.
      if (closing.name == "video" || closing.name == "audio") media_title_.reset();
      return closing.end;
    }
    // A "<" without a letter behind it is plain text, as in "a < b"; the walk goes on right after
    // it.
    if (at >= page_.size() || !(is_ascii_upper(page_[at]) || is_ascii_lower(page_[at])))
      return at;
    const Tag tag = read_tag(page_, at);
    if (tag.end == npos) return npos;
    // The content of these elements is not shown markup, so a "<a" written in a script is not read
    // as a link.
    if (tag.name == "script" || tag.name == "style" || tag.name == "template")
      return closing_of(tag.end, tag.name);
    if (tag.name == "base") {
      // The first <base> with an href settles the matter, even when its address is unusable and
      // the page's own stays. It applies to the addresses that come after it in the walk.
      if (!base_set_ && tag.has("href")) {
        const std::string base = join_url(base_, trimmed(tag.value("href")));
        if (is_web_address(base)) base_ = base;
        base_set_ = true;
      }
    } else if (tag.name == "video" || tag.name == "audio") {
      // Set even when the title is empty: having a value is what marks the inside of a player for
      // the <source> tags that follow.
      media_title_ = clean_title(tag.value("title"));
      if (tag.has("src")) add(tag.value("src"), *media_title_);
    } else if (tag.name == "source") {
      if (media_title_ && tag.has("src")) add(tag.value("src"), *media_title_);
    } else if (tag.name == "meta") {
      meta(tag);
    } else if (tag.name == "a") {
      link(tag);
    }
    return tag.end;
  }

  // Text of blanks alone gives an empty string; past that test a last non-blank is sure to exist.
  static std::string trimmed(const std::string& text) {
    const std::size_t first = text.find_first_not_of(" \t\r\n\f");
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t\r\n\f") - first + 1);
  }

  std::size_t behind(std::size_t from, std::string_view marker) const {
    const std::size_t found = page_.find(marker, from);
    return found == npos ? npos : found + marker.size();
  }

  // Goes on just behind "</script" or its like; the rest of that closing tag is passed by the next
  // search for "<".
  std::size_t closing_of(std::size_t from, const std::string& name) const {
    const std::string marker = "</" + name;
    return marker_end(page_, marker, true, false, from);
  }

  void meta(const Tag& tag) {
    const std::string key = ascii_lowered(tag.has("property") ? tag.value("property") : tag.value("name"));
    if (key == "og:title") {
      // The first og:title that is not empty is kept.
      if (og_title_.empty()) og_title_ = tag.value("content");
      return;
    }
    for (std::string_view known : kVideoMeta) {
      if (key != known) continue;
      // Taken without a look at the extension, unlike a link, since the tag itself says it is a
      // video. The title stays empty until the walk is over.
      const std::size_t index = add(tag.value("content"), {});
      if (index != npos) meta_videos_.push_back(index);
      return;
    }
  }

  void link(const Tag& tag) {
    const std::string url = join_url(base_, trimmed(tag.value("href")));
    // Tested before any title work, so the page's ordinary links cost little.
    if (!links_media(url)) return;
    std::string title = clean_title(tag.value("title"));
    // Once the list is full the link's text is not read: a new address would only be counted.
    if (title.empty() && found_.size() < most_) {
      // The text up to the next "</a", found once for all the links in front of it.
      if (link_end_ == npos || link_end_ < tag.end) {
        // marker_end gives the place just behind "</a", so 3 is taken off to reach its "<": a
        // marker at 140 gives 143, and with the tag ending at 100 the text is 40 bytes long. When
        // there is none, the page's end is stored, so later links do not search again in vain.
        const std::size_t end = marker_end(page_, "</a", true, false, tag.end);
        link_end_ = end == npos ? page_.size() : end - 3;
      }
      const std::size_t length = std::min(link_end_ - tag.end, kMaxLinkTextBytes);
      title = clean_title(utf8_cut_bytes(page_.substr(tag.end, length), length));
    }
    add_resolved(url, std::move(title));
  }

  // Where the video was placed in found_; npos when it was not.
  std::size_t add(const std::string& raw, std::string title) {
    return add_resolved(join_url(base_, trimmed(raw)), std::move(title));
  }

  // Places an address once. A repeat returns the place it already has and may fill in a missing
  // title, but does not replace one.
  std::size_t add_resolved(std::string url, std::string title) {
    if (!is_web_address(url)) return npos;
    // The map takes a copy of the address as its key, since the original is moved into found_
    // further down.
    const auto [known, added] = index_of_.try_emplace(url, found_.size());
    if (!added) {
      // False for an address marked npos, one beyond the limit, which therefore has no title to
      // fill.
      if (known->second < found_.size()) {
        std::string& kept = found_[known->second].title;
        if (kept.empty()) kept = std::move(title);
        return known->second;
      }
      return npos;
    }
    if (found_.size() >= most_) {
      // The address stays in the map so that it is counted once: with a limit of 2, the addresses
      // A, B, C, C give two videos and a beyond_ of 1.
      known->second = npos;
      ++beyond_;
      return npos;
    }
    found_.push_back({std::move(url), std::move(title)});
    return found_.size() - 1;
  }

  std::string_view page_;
  std::string base_;
  bool base_set_ = false;
  std::size_t most_;
  std::vector<PageVideo> found_;
  std::unordered_map<std::string, std::size_t> index_of_;  // url -> place in found_, npos beyond
  std::size_t beyond_ = 0;
  std::optional<std::string> media_title_;  // set inside <video> or <audio>
  std::string og_title_;
  // Places in found_ rather than pointers, which would break when the vector grows.
  std::vector<std::size_t> meta_videos_;
  // Start of the next "</a" found so far. It is good for every link whose tag ends at or before
  // it, so many unclosed links share one search and the walk stays linear.
  std::size_t link_end_ = npos;
};

}  // namespace

// The size is tested before anything is scanned, and both outputs are set on either way out, so no
// value of an earlier call is left in them.
std::vector<PageVideo> scan_page_videos(const std::string& address, const std::string& page,
                                        std::size_t most, std::size_t* left_out,
                                        std::string* refused) {
  if (page.size() > kMaxPageBytes) {
    if (left_out) *left_out = 0;
    if (refused)
      *refused = "the page is larger than " + std::to_string(kMaxPageBytes >> 20) + " MiB";
    return {};
  }
  if (refused) refused->clear();
  return PageScanner(address, page, most).scan(left_out);
}

}  // namespace zephyra
