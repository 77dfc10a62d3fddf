// Where the running program's file lies.
#pragma once

#include <string>

namespace zephyra {

// Full path of the running program file; empty when it can't be learned.
std::string program_file_path();
// Its name without the folder: the agent text of page and file fetches.
std::string program_file_name();

}  // namespace zephyra
