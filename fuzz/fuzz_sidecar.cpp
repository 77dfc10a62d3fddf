// The sidecar file beside a download, as the resolver reads it before it fetches anything: any
// file under the video's sidecar name. A sidecar that does not describe a finished file sends the
// resolver on to the site, which here is a closed local port.
#include <string>

#include "fuzz_input.h"
#include "manager/settings.h"
#include "resolve/candidates.h"
#include "resolve/resolver.h"
#include "talvik_proc/sidecar.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using zephyra::fuzz::require;
  const std::string folder = zephyra::fuzz::scratch_folder();
  const std::string sidecar = zephyra::sidecar_path(folder, "fuzzvideo");
  zephyra::fuzz::scratch_file(sidecar.substr(folder.size() + 1),
                              std::string(reinterpret_cast<const char*>(data), size));
  const auto total = zephyra::read_sidecar_size(sidecar);
  (void)total;

  zephyra::DownloadTable table;
  zephyra::Settings settings;
  zephyra::Candidates candidates;
  settings.set_dirtosave(folder);
  const zephyra::VideoSite site{"127.0.0.1:1", "127.0.0.1:1"};
  zephyra::ResolverContext context{site, table, settings, candidates, {}};
  zephyra::dl_file(context, zephyra::watch_address(site, "fuzzvideo"), false, false);
  require(table.download_count() <= 1, "one sidecar queues one item at most");
  return 0;
}
