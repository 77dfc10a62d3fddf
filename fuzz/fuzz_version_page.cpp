// The vendor's version page: the three values cut from any body.
#include <string>

#include "fuzz_input.h"
#include "vendor/vendor.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using zephyra::fuzz::require;
  const std::string page(reinterpret_cast<const char*>(data), size);
  for (const char* key : {"version=", "exe=", "verb="}) {
    const std::string value = zephyra::version_page_value(page, key);
    require(value.find(';') == std::string::npos, "a value ends before its semicolon");
    // A page may lack the key, so an empty value passes; any other must stand in the page byte for
    // byte, which rules out unescaping or joining pieces.
    require(value.empty() || page.find(value) != std::string::npos, "a value is cut from the page");
  }
  return 0;
}
