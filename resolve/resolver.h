// Turning a watch page into one queued download, and a listing page into candidates.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "manager/settings.h"
#include "resolve/candidates.h"
#include "resolve/video_site.h"
#include "talvik_proc/download_table.h"

namespace zephyra {

// What every resolution thread shares. Lives as long as the threads that use it.
struct ResolverContext {
  VideoSite site;
  DownloadTable& table;
  Settings& settings;
  Candidates& candidates;
  // save_download_list of the settings store, bound to the table.
  std::function<void()> save_download_list;
};

// Resolves one page address: a finished download found by its sidecar file, one queued stream,
// or (with the listing fallback) the page's video links handed to the scanner. Runs on a resolver
// thread and never throws: any failure ends the resolution quietly.
void dl_file(ResolverContext& context, const std::string& address, bool listing_fallback,
             bool save_list);

// A video id names files (its sidecar), so only ids of ASCII letters, digits, "-" and "_" are
// used; the empty id is allowed too. Any other id resolves to nothing.
bool is_safe_video_id(std::string_view id);

// Collects the watch-page links of a listing page into the candidates.
void scan_page_links(const std::string& page, Candidates& candidates);

// The pick thread's work: each picked id resolved in turn, the list saved after each.
void start_download_list(ResolverContext& context, const std::vector<std::string>& ids);

}  // namespace zephyra
