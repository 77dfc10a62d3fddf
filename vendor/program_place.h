// Whether the self-update may replace the program file where it lies.
#pragma once

#include <string>

namespace zephyra {

enum class ProgramPlace {
  replaceable,          // the user may rename files in its folder
  package_owned,        // under /usr (not /usr/local): the package manager's to replace
  folder_not_writable,  // the folder can't be written by this user (or there is no such file)
};

// Looks at the program file's path as it is reached (links resolved).
ProgramPlace program_place(const std::string& program_path);

// True for a path under /usr but not under /usr/local, where the system's packages install.
bool is_package_path(const std::string& resolved_path);

// The reason the update can't run there, for Label5; empty for a replaceable program.
std::string program_place_reason(ProgramPlace place);

}  // namespace zephyra
