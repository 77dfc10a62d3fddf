// The desktop's opener behind the Shell layer: the default handler for files, folders and web
// addresses, and the file manager (org.freedesktop.FileManager1) to show a file. Nothing is
// ever executed by us. Use from the UI thread.
#pragma once

#include "manager/shell.h"

namespace zephyra {

class DesktopShell : public Shell {
 public:
  // False when no handler took the target; the log says which.
  bool open(const std::string& target) override;
  // Asks the file manager over the session bus without waiting for it; when there is no bus,
  // no file manager service, or it answers with an error, the file's folder is opened instead.
  void show_in_folder(const std::string& path) override;
};

}  // namespace zephyra
