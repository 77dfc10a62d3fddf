#include "cli/list_run.h"

#include <cinttypes>

#include "cli/json_events.h"
#include "cli/terminal_text.h"
#include "resolve/page_preview.h"
#include "resolve/video_site.h"

namespace zephyra::cli {

namespace {

void print(const ListEntry& entry, bool json, std::FILE* out) {
  if (json) {
    std::fprintf(out, "%s\n", json_line(entry).c_str());
    return;
  }
  std::fprintf(out, "%3d. %s  %s", entry.number, entry.id.c_str(), terminal_text(entry.title).c_str());
  if (!entry.type.empty()) {
    std::fprintf(out, "  [%s, %" PRId64 " bytes]", terminal_text(entry.type).c_str(), entry.size);
  }
  std::fprintf(out, "\n");
}

}  // namespace

int list_inputs(const Options& options, int32_t quality, std::FILE* out, std::FILE* err) {
  const VideoSite site = VideoSite::configured();
  int code = 0;
  for (const std::string& input : options.inputs) {
    const std::string address = entry_address(site, input);
    const PagePreview preview = preview_page(address, quality);
    if (!options.json) std::fprintf(out, "%s\n", terminal_text(address).c_str());
    switch (preview.kind) {
      case PagePreview::Kind::watch:
        print({1, preview.id, preview.title, preview.type, preview.size}, options.json, out);
        if (!preview.note.empty())
          std::fprintf(err, "note: %s: %s\n", terminal_text(address).c_str(),
                       terminal_text(preview.note).c_str());
        if (preview.type.empty()) {
          std::fprintf(err, "zephyra-cli: %s: no stream with a known size\n", terminal_text(address).c_str());
          code = 1;
        }
        break;
      case PagePreview::Kind::listing:
        for (std::size_t i = 0; i < preview.found.ids.size(); ++i)
          print({static_cast<int>(i + 1), preview.found.ids[i], preview.found.titles[i], "", -1},
                options.json, out);
        if (!preview.note.empty())
          std::fprintf(err, "note: %s: %s\n", terminal_text(address).c_str(),
                       terminal_text(preview.note).c_str());
        break;
      case PagePreview::Kind::nothing:
        std::fprintf(err, "zephyra-cli: %s: no video found\n", terminal_text(address).c_str());
        code = 1;
        break;
    }
    std::fflush(out);
  }
  return code;
}

}  // namespace zephyra::cli
