/*
 * Resolves each input and prints what it offers on out, while notes and reasons go to err.
 * list_inputs sends another site's address through list_other and the rest through preview_page,
 * and both print their entries with print. An input that fails sets the exit code to 1, and the
 * loop goes on with the next.
 */
#include "cli/list_run.h"

#include <cinttypes>

#include "cli/json_events.h"
#include "cli/terminal_text.h"
#include "resolve/address_id.h"
#include "resolve/address_kind.h"
#include "resolve/other_address_read.h"
#include "resolve/listing_cap.h"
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
  // A size below 0 means unknown. Type "video/mp4" with size 1500 ends the line in "[video/mp4,
  // 1500 bytes]", with size -1 in "[video/mp4]", and an empty type leaves the brackets out.
  if (!entry.type.empty() && entry.size >= 0) {
    std::fprintf(out, "  [%s, %" PRId64 " bytes]", terminal_text(entry.type).c_str(), entry.size);
  } else if (!entry.type.empty()) {
    std::fprintf(out, "  [%s]", terminal_text(entry.type).c_str());
  }
  std::fprintf(out, "\n");
}

// Another site's address: its file or stream as one entry, or its page's videos by their
// addresses (what --pick picks). False when it gives nothing.
bool list_other(const std::string& address, const MediaChoice& choice, bool json, std::FILE* out,
                std::FILE* err) {
  const OtherAddressRead read = read_other_address(address, choice);
  // A reason marks a failed read, so it is checked before the kind or the videos are used.
  if (!read.reason.empty()) {
    std::fprintf(err, "zephyra-cli: %s: %s\n", terminal_text(address).c_str(),
                 terminal_text(read.reason).c_str());
    return false;
  }
  // Anything but a page is a single entry, numbered 1, with an id made from the address.
  if (read.kind != AnswerKind::page) {
    print({1, address_id(address), read.title, read.type, read.size}, json, out);
    return true;
  }
  // The videos of a page come with address and title only; the empty type and the -1 make print
  // leave out the brackets. Numbers start at 1, so index 0 is entry 1.
  for (std::size_t i = 0; i < read.videos.size(); ++i)
    print({static_cast<int>(i + 1), read.videos[i].url, read.videos[i].title, "", -1}, json, out);
  if (const std::string note = left_out_videos_note(read.left_out, read.videos.size()); !note.empty())
    std::fprintf(err, "note: %s: %s\n", terminal_text(address).c_str(), terminal_text(note).c_str());
  return true;
}

}  // namespace

int list_inputs(const Options& options, int32_t quality, bool audio_only, std::FILE* out,
                std::FILE* err) {
  const VideoSite site = VideoSite::configured();
  int code = 0;
  for (const std::string& input : options.inputs) {
    const std::string address = entry_address(site, input);
    if (address_kind(site, address) == AddressKind::other) {
      // The address is a heading for readers of text. With JSON it is left out, so that out holds
      // nothing but objects.
      if (!options.json) std::fprintf(out, "%s\n", terminal_text(address).c_str());
      if (!list_other(address, {quality, audio_only}, options.json, out, err)) code = 1;
      std::fflush(out);
      continue;
    }
    const PagePreview preview = preview_page(address, quality);
    if (!options.json) std::fprintf(out, "%s\n", terminal_text(address).c_str());
    switch (preview.kind) {
      case PagePreview::Kind::watch:
        print({1, preview.id, preview.title, preview.type, preview.size}, options.json, out);
        if (!preview.note.empty())
          std::fprintf(err, "note: %s: %s\n", terminal_text(address).c_str(),
                       terminal_text(preview.note).c_str());
        // An empty type is taken as no usable stream: the entry stays printed, yet the input
        // counts as failed.
        if (preview.type.empty()) {
          std::fprintf(err, "zephyra-cli: %s: no stream with a known size\n", terminal_text(address).c_str());
          code = 1;
        }
        break;
      case PagePreview::Kind::listing:
        // ids and titles run in parallel: titles must hold an element for each id.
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
    // Flushed after each input, so a pipe's reader gets these entries while the next address is
    // still being resolved.
    std::fflush(out);
  }
  return code;
}

}  // namespace zephyra::cli
