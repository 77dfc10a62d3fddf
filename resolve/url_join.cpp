/*
 * Splits addresses into parts and puts them together again. join_url takes each part from the
 * reference where it has one and from the base otherwise, merging and tidying the path on the way;
 * is_web_address uses the same split to look at scheme and host. An empty result is the sign that
 * the base could not serve.
 */
#include "resolve/url_join.h"

#include <optional>

#include "text/ascii.h"

namespace zephyra {
namespace {

// All but the scheme are views into the split text, which must outlive them. An absent query
// differs from an empty one: "/p?" keeps its "?" when joined, "/p" gets none.
struct UrlParts {
  std::string scheme;
  std::optional<std::string_view> authority;
  std::string_view path;
  std::optional<std::string_view> query;
};

bool is_scheme(std::string_view text) {
  if (text.empty() || !(is_ascii_upper(text[0]) || is_ascii_lower(text[0]))) return false;
  for (char c : text)
    if (!is_ascii_alnum(c) && c != '+' && c != '-' && c != '.') return false;
  return true;
}

// RFC 3986 appendix B, the fragment left off.
UrlParts split_url(std::string_view text) {
  UrlParts parts;
  // The fragment goes first, so a ":" or "?" inside it can't be taken for a separator.
  text = text.substr(0, text.find('#'));
  // Only a colon in front of every "/" and "?" can end a scheme: "a/b:c" is a path.
  const std::size_t colon = text.find_first_of(":/?");
  if (colon != std::string_view::npos && text[colon] == ':' && is_scheme(text.substr(0, colon))) {
    parts.scheme = ascii_lowered(text.substr(0, colon));
    text.remove_prefix(colon + 1);
  }
  if (text.starts_with("//")) {
    text.remove_prefix(2);
    const std::size_t end = text.find_first_of("/?");
    parts.authority = text.substr(0, end);
    // Without a path or query, find_first_of gives npos, which remove_prefix must not get.
    text.remove_prefix(end == std::string_view::npos ? text.size() : end);
  }
  const std::size_t question = text.find('?');
  parts.path = text.substr(0, question);
  if (question != std::string_view::npos) parts.query = text.substr(question + 1);
  return parts;
}

// Section 5.2.4; each segment is copied once and dropped at most once, so it stays linear.
std::string remove_dot_segments(std::string_view input) {
  std::string output;
  while (!input.empty()) {
    if (input.starts_with("../")) {
      input.remove_prefix(3);
    } else if (input.starts_with("./")) {
      input.remove_prefix(2);
    } else if (input.starts_with("/./")) {
      // Two characters go, not three: the second "/" starts the next segment.
      input.remove_prefix(2);
    } else if (input == "/.") {
      input = "/";
    } else if (input.starts_with("/../") || input == "/..") {
      // The "/" behind the dots stays. For "/a/b/../c" the output is "/a/b" here, is cut to "/a",
      // and then takes "/c".
      input = input.size() == 3 ? std::string_view("/") : input.substr(3);
      const std::size_t last = output.rfind('/');
      // A ".." with nothing left to drop leaves the output empty, so "/../x" gives "/x".
      output.resize(last == std::string::npos ? 0 : last);
    } else if (input == "." || input == "..") {
      input = {};
    } else {
      // Searching from 1 skips the segment's own leading "/", so every round takes at least one
      // character.
      const std::size_t next = input.find('/', 1);
      const std::size_t length = next == std::string_view::npos ? input.size() : next;
      output.append(input.substr(0, length));
      input.remove_prefix(length);
    }
  }
  return output;
}

std::string merge_paths(const UrlParts& base, std::string_view reference_path) {
  if (base.authority && base.path.empty()) return "/" + std::string(reference_path);
  const std::size_t last = base.path.rfind('/');
  if (last == std::string_view::npos) return std::string(reference_path);
  // The base's last segment is replaced: "/a/b" and "c" give "/a/c".
  return std::string(base.path.substr(0, last + 1)) + std::string(reference_path);
}

}  // namespace

std::string join_url(std::string_view base_text, std::string_view reference_text) {
  const UrlParts base = split_url(base_text);
  if (base.scheme.empty()) return {};
  const UrlParts reference = split_url(reference_text);
  UrlParts target;
  std::string path;
  if (!reference.scheme.empty()) {
    target = reference;
    path = remove_dot_segments(reference.path);
  } else {
    target.scheme = base.scheme;
    if (reference.authority) {
      target.authority = reference.authority;
      target.query = reference.query;
      path = remove_dot_segments(reference.path);
    } else {
      target.authority = base.authority;
      if (reference.path.empty()) {
        path = std::string(base.path);
        // "?x" replaces only the query, while an empty reference keeps the base's path and query.
        target.query = reference.query ? reference.query : base.query;
      } else {
        path = remove_dot_segments(reference.path.starts_with('/')
                                       ? std::string(reference.path)
                                       : merge_paths(base, reference.path));
        target.query = reference.query;
      }
    }
  }
  std::string url = target.scheme + ":";
  if (target.authority) url += "//" + std::string(*target.authority);
  url += path;
  if (target.query) url += "?" + std::string(*target.query);
  return url;
}

bool is_web_address(std::string_view url) {
  const UrlParts parts = split_url(url);
  if (parts.scheme != "http" && parts.scheme != "https") return false;
  if (!parts.authority) return false;
  std::string_view host = *parts.authority;
  // The host begins behind the last "@", so "u@h" is judged by "h" and "u@" has no host.
  host = host.substr(host.rfind('@') == std::string_view::npos ? 0 : host.rfind('@') + 1);
  return !host.empty() && host[0] != ':';
}

}  // namespace zephyra
