#include "vendor/program_place.h"

#include "platform/files/files.h"

namespace zephyra {

bool is_package_path(const std::string& resolved_path) {
  // Searching back from position 0 can match only at the start; the closing slash in each folder
  // keeps "/usrdata/x" out.
  const auto under = [&](const std::string& folder) { return resolved_path.rfind(folder, 0) == 0; };
  return under("/usr/") && !under("/usr/local/");
}

ProgramPlace program_place(const std::string& program_path) {
  if (!files::is_usable_path(program_path)) return ProgramPlace::folder_not_writable;
  const std::string resolved = files::resolved(program_path);
  // Tested before write access, so a package's file is refused even when the user can write to
  // /usr/bin.
  if (is_package_path(resolved)) return ProgramPlace::package_owned;
  const auto slash = resolved.rfind('/');
  if (slash == std::string::npos) return ProgramPlace::folder_not_writable;
  // For "/zeph" the slash is at 0, and substr alone would give an empty folder.
  const std::string folder = slash == 0 ? "/" : resolved.substr(0, slash);
  return files::is_writable_folder(folder) ? ProgramPlace::replaceable : ProgramPlace::folder_not_writable;
}

std::string program_place_reason(ProgramPlace place) {
  switch (place) {
    case ProgramPlace::replaceable:
      return {};
    case ProgramPlace::package_owned:
      return "the program belongs to a package: update it with the package manager";
    case ProgramPlace::folder_not_writable:
      return "the program's folder can't be written";
  }
  return {};
}

}  // namespace zephyra
