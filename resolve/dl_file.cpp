// The watch-page resolver. It runs on a resolver thread and lets nothing escape: every failure
// ends the resolution with its reason.
#include <algorithm>
#include <memory>
#include <optional>
#include <system_error>
#include <vector>

#include "platform/files/files.h"
#include "resolve/address_kind.h"
#include "resolve/audio_only.h"
#include "resolve/other_address.h"
#include "resolve/page_title.h"
#include "resolve/listing_cap.h"
#include "resolve/resolution.h"
#include "resolve/resolver.h"
#include "resolve/running_resolution.h"
#include "resolve/save_folder.h"
#include "resolve/sidecar_check.h"
#include "resolve/stream_map.h"
#include "resolve/stream_offer.h"
#include "resolve/stream_probes.h"
#include "resolve/watch_page_read.h"
#include "resolve/watch_streams.h"
#include "talvik_proc/fetch.h"
#include "talvik_proc/text.h"
#include "platform/log/log.h"
#include "text/ascii.h"

namespace zephyra {
namespace {

// Creates the folder when it is missing (one level only); empty when it is there now, else why
// it is not.
std::string ensure_save_dir(const std::string& dir) {
  if (files::is_directory(dir)) return {};
  if (files::exists(dir)) return "the save folder is a file";
  // Made with its parents, as other download programs do: "Save to:" may name a new tree.
  int error = 0;
  if (files::create_directories(dir, 0777, &error)) return {};
  return "the save folder can't be created" +
         (error != 0 ? ": " + std::generic_category().message(error) : std::string());
}

std::string add_failure(AddResult added) {
  switch (added) {
    case AddResult::added: return {};
    case AddResult::duplicate_url: return "already in the list";
    case AddResult::duplicate_path: return "name taken";
    case AddResult::table_full: return "the list is full";
  }
  return "not added";
}

PageResolution failure(std::string reason, bool save) {
  return {.save = save, .reason = std::move(reason)};
}

bool stopped(const ResolverContext& context) { return context.stop && context.stop->load(); }

// Why a page without a stream map gave nothing.
std::string no_stream_map_reason(const WatchPageRead& read, bool listing_fallback) {
  if (!read.reason.empty()) return read.reason;
  return listing_fallback ? "not a watch page and no video links" : "not a watch page";
}

// The stream a person chose, as select_probed would give it; an empty address when the offer
// no longer holds it.
StreamChoice picked_stream(const WatchStreams& probed, int index) {
  const std::vector<StreamOffer> offers = watch_page_offers(probed.streams, probed.sizes);
  if (index < 0 || static_cast<std::size_t>(index) >= offers.size()) return {};
  const StreamOffer& offer = offers[static_cast<std::size_t>(index)];
  return {offer.address, offer.type, offer.quality, offer.size};
}

// Steps from the video id to the chosen stream, once the save directory is there. Nothing when
// stopped on the way.
std::optional<PageResolution> resolve_steps(ResolverContext& context, const std::string& folder,
                                            const std::string& address, bool listing_fallback,
                                            Earlier earlier, const std::string& title,
                                            const StreamPick* pick) {
  if (address_kind(context.site, address) == AddressKind::other)
    return resolve_other_address(context, folder, address, listing_fallback, earlier, title, pick);
  const std::string id = video_id_of(address);
  if (!is_safe_video_id(id)) return failure("the address holds no usable video id", false);
  if (earlier == Earlier::skip && !id.empty() && context.downloaded_before) {
    if (auto before = context.downloaded_before(id)) return PageResolution{.downloaded = std::move(before)};
  }

  // Fetched again: the file beside, whole or partial, is left as it is.
  const bool again = earlier == Earlier::fetch_again;
  const SidecarCheck sidecar = again ? SidecarCheck{} : check_sidecar(folder, id);
  if (!sidecar.go_on) return sidecar.ends_with;

  if (stopped(context)) return std::nullopt;
  WatchPageRead read = read_watch_page(address);
  if (read.stream_map.empty()) {
    PageResolution ending = failure(no_stream_map_reason(read, listing_fallback), false);
    if (listing_fallback) ending.listing_page = std::move(read.text);
    return ending;
  }

  auto probed = probe_watch_streams(context, read.stream_map);
  if (!probed) return std::nullopt;
  std::string note = std::move(probed->note);
  const bool chosen_by_person = pick && pick->index >= 0;
  const StreamChoice chosen =
      chosen_by_person ? picked_stream(*probed, pick->index)
                       : select_probed(probed->streams, context.settings.qualitytosave(), probed->sizes);
  if (chosen_by_person && chosen.address.empty())
    return failure("the page no longer offers the chosen stream", true);
  if (chosen.address.empty() || chosen.size <= 0) {
    PageResolution ending = failure(
        probed->probe_failure.empty() ? "no stream with a known size" : probed->probe_failure, true);
    ending.note = std::move(note);
    return ending;
  }

  // Audio only: the chosen stream is one file whose audio the parts engine keeps.
  const bool audio_only = pick ? pick->audio_only : context.settings.audio_only();
  const std::string stream_extension = extension_from_type(chosen.type);
  const FileNameParts name =
      fit_file_name(read.title, audio_only ? audio_only_extension(chosen.type, stream_extension)
                                           : stream_extension);
  ItemSource source;
  if (audio_only)
    source.plan = std::make_shared<const PartPlan>(whole_file_audio_plan(chosen.address, name.title));
  return PageResolution{.item = ItemToAdd{chosen.address, folder, name.title, name.extension,
                                          id, chosen.size, sidecar.own_name,
                                          {chosen.type, chosen.quality}, again, std::move(source)},
                        .save = true,
                        .note = std::move(note)};
}

// What the table's answer and the scanner make of the first phase.
Resolution outcome_of(ResolverContext& context, const PageResolution& resolution) {
  if (resolution.downloaded)
    return {Resolution::Outcome::already_downloaded, "already downloaded", {}, resolution.downloaded};
  if (const auto& item = resolution.item) {
    const AddResult added =
        context.table.add_download(item->url, item->dir.value_or(context.settings.dirtosave()),
                                   item->title, item->extension, item->id, item->size,
                                   item->own_name, item->stream,
                                   item->again ? SameStream::allowed : SameStream::refused,
                                   item->source);
    if (added == AddResult::added)
      return {item->url.empty() ? Resolution::Outcome::found_finished : Resolution::Outcome::queued,
              {}};
    // The path a finished video's own sidecar records is in use: by this video, added before.
    if (item->url.empty() && added == AddResult::duplicate_path)
      return {Resolution::Outcome::failed, "already in the list"};
    return {Resolution::Outcome::failed, add_failure(added)};
  }
  if (resolution.listing && !resolution.listing->ids.empty()) {
    context.candidates.publish(*resolution.listing);
    return {Resolution::Outcome::listing, {}};
  }
  std::size_t left_out = 0;
  if (resolution.listing_page) {
    const std::size_t listed = scan_page_links(*resolution.listing_page, context.candidates, &left_out);
    if (listed > 0) return {Resolution::Outcome::listing, {}, left_out_videos_note(left_out, listed)};
  }
  return {Resolution::Outcome::failed, resolution.reason};
}

}  // namespace

bool is_safe_video_id(std::string_view id) {
  for (const char c : id) {
    const bool safe = is_ascii_alnum(c) || c == '-' || c == '_';
    if (!safe) return false;
  }
  return true;
}

std::optional<PageResolution> resolve_page(ResolverContext& context, const std::string& address,
                                           bool listing_fallback, Earlier earlier,
                                           const std::string& title, const StreamPick* pick) {
  // Read once: "Save to:" changes the setting at every keystroke, and the folder made here is
  // the one the item goes into.
  const SaveFolder save = save_folder_path(context.settings.dirtosave());
  if (!save.refused.empty()) return failure(save.refused, false);
  const std::string& folder = save.path;
  try {
    if (std::string why = ensure_save_dir(folder); !why.empty())
      return failure(std::move(why), false);
  } catch (...) {
    log::swallowed("dl_file: checking the save folder");
    return failure("the save folder can't be used", false);
  }
  try {
    return resolve_steps(context, folder, address, listing_fallback, earlier, title, pick);
  } catch (...) {
    log::swallowed("dl_file: resolving the page");
    // A failure after the save directory still saves the list.
    return failure("the resolution failed unexpectedly", true);
  }
}

Resolution apply_resolution(ResolverContext& context, const PageResolution& resolution,
                            bool save_list) {
  bool save = resolution.save;
  Resolution result;
  try {
    result = outcome_of(context, resolution);
  } catch (...) {
    log::swallowed("dl_file: applying the resolution");
    save = true;  // a failure after the save directory still saves the list
    result = {Resolution::Outcome::failed, "the resolution failed unexpectedly"};
  }
  if (result.note.empty()) result.note = resolution.note;
  if (!save || !save_list || !context.save_download_list) return result;
  try {
    context.save_download_list();
  } catch (...) {
    log::swallowed("dl_file: saving the list");
    // Saving reports nothing either.
  }
  return result;
}

Resolution dl_file(ResolverContext& context, const std::string& address, bool listing_fallback,
                   bool save_list, bool force, const StreamPick* pick) {
  const RunningResolution running(context);
  const auto resolution = resolve_page(context, address, listing_fallback,
                                       force ? Earlier::fetch_again : Earlier::skip, {}, pick);
  if (!resolution || stopped(context)) return {Resolution::Outcome::stopped, "stopped"};
  return apply_resolution(context, *resolution, save_list);
}

}  // namespace zephyra
