/*
 * Compares only the leading text, colon included, without parsing the rest.
 */
#include "platform/net/url_scheme.h"

#include "text/ascii.h"

namespace zephyra::inet {

bool fetched_scheme(std::string_view url) {
  return istarts_with(url, "http:") || istarts_with(url, "https:");
}

}  // namespace zephyra::inet
