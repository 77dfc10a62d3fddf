// What `--version` prints, as curl and wget do: the program and its version (from the version
// block of the program file), then the libraries it runs with.
#pragma once

#include <string>

namespace zephyra {

// "zephyra-cli 1.1.2.7\nlibcurl/7.88.1 OpenSSL/3.0.11 SQLite/3.40.1<more_libraries>\n".
std::string version_report(const std::string& program, const std::string& more_libraries = "");

}  // namespace zephyra
