/*
 * Joins the program's own version and its libraries' versions into one text.
 */
#include "talvik_proc/program_version.h"

#include "platform/program/library_versions.h"
#include "talvik_proc/exe_version.h"

namespace zephyra {

std::string version_report(const std::string& program, const std::string& more_libraries) {
  std::string version = exe_version();
  // Without this, the first line would end in a bare space.
  if (version.empty()) version = "(no version block)";
  return program + " " + version + "\n" + library_versions() + more_libraries + "\n";
}

}  // namespace zephyra
