#include "manager/file_disposal.h"

#include "platform/files/files.h"

namespace zephyra {

FileDisposal::Result PlainDelete::delete_for_good(const std::string& path) {
  return files::remove(path) ? Result::done : Result::failed;
}

}  // namespace zephyra
