// The folder "Save to:", the stored dirtosave or zephyra-cli's --dir names, as the path files go
// into: a leading "~" is the home folder, a full path stays as it is, and anything else is
// refused with its reason. Never the working directory: the folder would depend on where the
// program was started from.
#pragma once

#include <string>
#include <string_view>

namespace zephyra {

struct SaveFolder {
  std::string path;     // absolute; empty when refused
  std::string refused;  // why the text names no folder; empty when it does
};

// "~" and "~/x" in the home folder, "/x" as typed; empty, relative ("x", "./x", "../x") and
// "~name" (another account's home, which is not looked up) are refused, and so is "~" when the
// home folder is unknown or not a full path.
SaveFolder save_folder_path(std::string_view typed);

}  // namespace zephyra
