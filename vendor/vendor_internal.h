// Pieces shared by the vendor services' own files.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "vendor/vendor.h"

namespace zephyra {

// The version page's text: fetched, and empty unless it is well-formed UTF-8.
std::string read_version_page(const VendorSettings& vendor);

// file_check_value, with nullopt when the file can't be measured, opened or read.
std::optional<std::string> compute_file_check_value(const std::string& path);

// Every (limit + 1) groups one number is appended: size / 2000, an exact half to the even neighbour.
int64_t check_value_group_limit(int64_t size);

}  // namespace zephyra
