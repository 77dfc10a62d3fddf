/*
 * Turns another site's address into a download item, a listing or a reason for failure. The record
 * of earlier downloads and the folder's sidecar are asked first, and either can end the call
 * before the network is touched. The answer from read_other_address then decides: a reason fails,
 * a page becomes a listing if the caller allows one, and anything else becomes one item with its
 * source.
 */
#include "resolve/other_address.h"

#include <algorithm>
#include <memory>

#include "resolve/address_id.h"
#include "resolve/listing_cap.h"
#include "resolve/live_reload.h"
#include "resolve/other_address_read.h"
#include "resolve/page_title.h"
#include "resolve/sidecar_check.h"

namespace zephyra {
namespace {

PageResolution failure(std::string reason) { return {.reason = std::move(reason)}; }

// The name a partial file's sidecar records keeps it: a restore finds the same file again.
std::string stem_of(const std::string& name) { return name.substr(0, name.rfind('.')); }

// The addresses themselves serve as ids. Ids and titles are filled in step, so one index names the
// same video in both lists.
PageResolution listing_of(const OtherAddressRead& read) {
  CandidateList found;
  for (const PageVideo& video : read.videos) {
    found.ids.push_back(video.url);
    found.titles.push_back(video.title);
  }
  PageResolution ending{.listing = std::move(found)};
  ending.note = left_out_videos_note(read.left_out, read.videos.size());
  return ending;
}

}  // namespace

std::optional<PageResolution> resolve_other_address(ResolverContext& context, const std::string& folder,
                                                    const std::string& address, bool listing_fallback,
                                                    Earlier earlier, const std::string& title,
                                                    const StreamPick* pick) {
  const std::string id = address_id(address);
  if (earlier == Earlier::skip && context.downloaded_before) {
    if (auto before = context.downloaded_before(id)) return PageResolution{.downloaded = std::move(before)};
  }
  const bool again = earlier == Earlier::fetch_again;
  const SidecarCheck sidecar = again ? SidecarCheck{} : check_sidecar(folder, id);
  if (!sidecar.go_on) return sidecar.ends_with;

  // Looked at on both sides of the fetch: a stop raised while it runs drops the answer, even a
  // failed one.
  if (context.stop && context.stop->load()) return std::nullopt;
  // A pick overrides the audio setting and, by its index, the quality; -1 leaves the quality to
  // decide.
  const MediaChoice choice{context.settings.qualitytosave(),
                           pick ? pick->audio_only : context.settings.audio_only(),
                           pick ? pick->index : -1};
  OtherAddressRead read = read_other_address(address, choice);
  if (context.stop && context.stop->load()) return std::nullopt;
  if (!read.reason.empty()) return failure(std::move(read.reason));
  if (read.kind == AnswerKind::page) {
    if (!listing_fallback) return failure("a page, not a video");
    return listing_of(read);
  }

  // The sidecar's name loses only its last extension: "Talk 1.5.mp4" gives "Talk 1.5". The
  // listing's title comes next, then the one read from the answer.
  std::string name = !sidecar.own_name.empty() ? stem_of(sidecar.own_name)
                     : !title.empty()          ? title
                                               : read.title;
  const FileNameParts parts = fit_file_name(name, read.extension);
  ItemSource source{.address = address};
  if (read.plan) {
    // The plan takes the fitted title, the same one the item gets. live_reload reads the plan, so
    // it has to run before the plan is moved away below.
    read.plan->title = parts.title;
    source.reload_live_parts = live_reload(*read.plan, choice);
    source.plan = std::make_shared<const PartPlan>(std::move(*read.plan));
  }
  // An unknown size arrives as -1 and is handed on as 0.
  return PageResolution{.item = ItemToAdd{address, folder, parts.title, parts.extension, id,
                                          std::max<int64_t>(read.size, 0), sidecar.own_name,
                                          {read.type, ""}, again, std::move(source)},
                        .save = true};
}

}  // namespace zephyra
