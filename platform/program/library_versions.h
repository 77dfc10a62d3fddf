// The versions of the libraries the program runs with, as `--version` lists them.
#pragma once

#include <string>

namespace zephyra {

// "libcurl/7.88.1 OpenSSL/3.0.11 SQLite/3.40.1": the versions loaded at run time.
std::string library_versions();

}  // namespace zephyra
