// What the windows share with the core for the whole run of the program. It is never torn down:
// the program ends its process without destructors, so threads still running at exit never see
// it freed.
#pragma once

#include <memory>
#include <string>

#include "manager/settings.h"
#include "manager/shell.h"
#include "resolve/candidates.h"
#include "resolve/resolver.h"
#include "talvik_proc/download_table.h"

namespace zephyra {

struct AppState {
  AppState(VideoSite site, std::string vendor_site, Shell& shell);

  DownloadTable table;            // downloads, download_count
  Settings settings;              // qualitytosave, maxdls, maxdls1page, dirtosave
  Candidates candidates;          // candidate_ids, candidate_titles, pick_pending
  ResolverContext resolver;       // what every resolution thread uses
  const std::string vendor_site;  // scheme and host, no trailing slash
  Shell& shell;
};

}  // namespace zephyra
