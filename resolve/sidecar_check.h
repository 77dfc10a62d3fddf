// What a video's sidecar file in the save folder decides before any request: go on and fetch
// (under the name the sidecar records for a partial file in this folder), or end with the
// completed item found on disk, or (when the sidecar can't be read) with the list saved.
#pragma once

#include <string>

#include "resolve/resolution.h"

namespace zephyra {

struct SidecarCheck {
  bool go_on = true;
  PageResolution ends_with{};
  std::string own_name;
};

SidecarCheck check_sidecar(const std::string& dir, const std::string& id);

}  // namespace zephyra
