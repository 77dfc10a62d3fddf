#include "resolve/page_title.h"

#include <algorithm>

#include "talvik_proc/text.h"
#include "text/ascii.h"
#include "text/utf8.h"

namespace zephyra {
namespace {

bool is_blank(char c) { return static_cast<unsigned char>(c) <= 0x20; }

}  // namespace

std::string trim_blanks(std::string_view text) {
  std::size_t first = 0;
  std::size_t last = text.size();
  while (first < last && is_blank(text[first])) ++first;
  while (last > first && is_blank(text[last - 1])) --last;
  return std::string(text.substr(first, last - first));
}

void replace_title_entities(std::string& text) {
  replace_all(text, "&quot;", "\"", true);
  replace_all(text, "&amp;", " ", true);
  replace_all(text, "&#39;", "'", true);
}

void replace_link_entities(std::string& text) {
  replace_all(text, "&quot;", "\"", true);
  replace_all(text, "&#39;", "'", true);
  replace_all(text, "&amp;", " ", true);
}

std::string clean_page_title(std::string_view page) {
  const std::string element =
      find_between(page, {.start = "<title", .end = "</title", .restart_end = true});
  std::string title = find_between(element, {.start = ">"});
  replace_all(title, "\r", "", false);
  replace_all(title, "\n", "", false);
  replace_all(title, "- youtube", "", true);
  replace_title_entities(title);
  title = trim_blanks(title);
  return std::string(utf8_prefix(title, kMaxTitleCharacters));
}

FileNameParts fit_file_name(std::string_view title, std::string_view extension) {
  FileNameParts parts;
  // Whoever made the extension, it adds no dot, slash or blank of its own to the name.
  std::string plain(extension);
  std::erase_if(plain, [](char c) { return !is_ascii_alnum(c); });
  if (plain.empty()) plain = "avi";
  // It keeps at least the "." and one byte free for the title.
  parts.extension = plain.substr(0, std::min(plain.size(), kMaxFileNameBytes - 2));
  // "<id>.info" names a sidecar: an output named so would overwrite one. Folded, for folders on
  // file systems that ignore case.
  if (iequals(parts.extension, "info")) parts.extension = "info_";
  std::string clean = safe_file_name(title);
  // A leading dot would hide the file (".", ".." and ".x" titles), and an empty title would
  // leave the name ".ext".
  clean.erase(0, clean.find_first_not_of('.'));
  if (trim_blanks(clean).empty()) clean = kUntitledName;
  const std::size_t room = kMaxFileNameBytes - 1 - parts.extension.size();
  parts.title = std::string(utf8_cut_bytes(clean, room));
  return parts;
}

}  // namespace zephyra
