// The first phase of a resolution of another site's address (address_kind.h): the video it
// names, by the id made from the address, or the videos of its page as a listing.
#pragma once

#include <optional>
#include <string>

#include "resolve/resolution.h"

namespace zephyra {

// As resolve_page, once the save folder `folder` is there; `title` is a listing's name for the
// video, empty when none; `pick` the chosen variant or representation, null when none. Nothing when
// stopped on the way.
std::optional<PageResolution> resolve_other_address(ResolverContext& context, const std::string& folder,
                                                    const std::string& address, bool listing_fallback,
                                                    Earlier earlier, const std::string& title,
                                                    const StreamPick* pick = nullptr);

}  // namespace zephyra
