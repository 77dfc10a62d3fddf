#include "resolve/address_lines.h"

#include "resolve/address_kind.h"

#include <algorithm>

#include "text/ascii.h"
#include "text/lines.h"
#include "text/trim.h"

namespace zephyra {

namespace {

// The length of an http or https scheme at the start of the line; 0 without one.
std::size_t after_scheme(std::string_view line) {
  for (std::string_view scheme : {"http://", "https://"})
    if (istarts_with(line, scheme)) return scheme.size();
  return 0;
}

bool host_matches(const VideoSite& site, std::string_view authority) {
  if (authority.empty()) return false;
  if (iequals(authority, site.host) || iequals(authority, site.domain)) return true;
  // A host under the domain (m.example.com for example.com), never one that only ends like it.
  const std::string dotted = "." + site.domain;
  return !site.domain.empty() && authority.size() > dotted.size() &&
         iequals(authority.substr(authority.size() - dotted.size()), dotted);
}

}  // namespace

bool is_site_address(const VideoSite& site, std::string_view line) {
  line = trim(line);
  if (line.empty()) return false;
  // A blank or a control byte inside: words to search for, or no address at all.
  if (std::any_of(line.begin(), line.end(),
                  [](char c) { return static_cast<unsigned char>(c) <= 0x20 || c == 0x7f; }))
    return false;
  const std::string_view rest = line.substr(after_scheme(line));
  const std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
  // A user part ("site@elsewhere") would send the request elsewhere; "file:" is no host.
  if (authority.find('@') != std::string_view::npos) return false;
  return host_matches(site, authority);
}

AddressLines address_lines(const VideoSite& site, std::string_view text, LinesKind kind) {
  AddressLines sorted;
  for (const std::string& raw : split_lines(text)) {
    const std::string_view line = trim(raw);
    if (line.empty()) continue;
    if (kind == LinesKind::uri_list && line.front() == '#') continue;
    if (!is_site_address(site, line) && !is_input_address(line)) {
      sorted.ignored.emplace_back(line);
      continue;
    }
    std::string address = after_scheme(line) == 0 ? "http://" + std::string(line) : std::string(line);
    if (std::find(sorted.addresses.begin(), sorted.addresses.end(), address) == sorted.addresses.end())
      sorted.addresses.push_back(std::move(address));
  }
  return sorted;
}

}  // namespace zephyra
