// The sidecar file beside a download: its reader and writer agree on any text, and the resolver
// reads any file under the video's sidecar name before it fetches anything. A sidecar that does
// not describe a finished file sends the resolver on to the site, which here is a closed port.
#include <string>

#include "fuzz_input.h"
#include "resolve/candidates.h"
#include "manager/settings_model.h"
#include "resolve/resolver.h"
#include "talvik_proc/sidecar.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using zephyra::fuzz::require;
  const std::string folder = zephyra::fuzz::scratch_folder();
  const std::string sidecar = zephyra::sidecar_path(folder, "fuzzvideo");
  zephyra::fuzz::scratch_file(sidecar.substr(folder.size() + 1),
                              std::string(reinterpret_cast<const char*>(data), size));
  const std::string text(reinterpret_cast<const char*>(data), size);
  if (const auto info = zephyra::parse_sidecar(text)) {
    // What the writer makes of a sidecar it read, it reads back the same.
    const auto again = zephyra::parse_sidecar(zephyra::format_sidecar(*info));
    require(again && again->total == info->total && again->path == info->path &&
                again->name == info->name && again->extension == info->extension &&
                again->validator == info->validator && again->segments == info->segments,
            "a sidecar read, written and read again is unchanged");
  }

  zephyra::DownloadTable table;
  zephyra::SettingsModel settings;
  zephyra::Candidates candidates;
  settings.set(zephyra::Setting::dirtosave, folder);
  const zephyra::VideoSite site{"127.0.0.1:1", "127.0.0.1:1"};
  zephyra::ResolverContext context{
      .site = site, .table = table, .settings = settings, .candidates = candidates};
  zephyra::dl_file(context, zephyra::watch_address(site, "fuzzvideo"), false, false);
  require(table.download_count() <= 1, "one sidecar queues one item at most");
  return 0;
}
