/*
 * Judges a text by its characters alone, without parsing or decoding it. address_kind looks for
 * the domain anywhere in the raw text and leaves the stricter is_input_address for texts without
 * it.
 */
#include "resolve/address_kind.h"

#include <algorithm>

#include "text/ascii.h"
#include "text/trim.h"

namespace zephyra {

bool is_input_address(std::string_view text) {
  std::size_t scheme = 0;
  for (std::string_view prefix : {"http://", "https://"})
    if (istarts_with(text, prefix)) scheme = prefix.size();
  if (scheme == 0) return false;
  if (std::any_of(text.begin(), text.end(),
                  [](char c) { return static_cast<unsigned char>(c) <= 0x20 || c == 0x7f; }))
    return false;
  const std::string_view rest = text.substr(scheme);
  const std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
  // A user part ("site@elsewhere") hides where the request really goes.
  if (authority.find('@') != std::string_view::npos) return false;
  return !authority.empty() && authority.front() != ':';
}

AddressKind address_kind(const VideoSite& site, std::string_view text) {
  if (text.find(site.domain) != std::string_view::npos) return AddressKind::site;
  return is_input_address(trim(text)) ? AddressKind::other : AddressKind::keyword;
}

}  // namespace zephyra
