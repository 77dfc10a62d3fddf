// Which copies the clipboard's watch offers for the queue: a copy that is one address of the
// site, or one media link of another site (a file, a playlist or a manifest by its name's
// extension), blanks around it left out, each address once in the program's life, whether or
// not it was queued. Anything else (words, several lines, another site's page) is no offer. One
// thread (the window's).
#pragma once

#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "resolve/video_site.h"

namespace zephyra {

class ClipboardOffers {
 public:
  explicit ClipboardOffers(VideoSite site) : site_(std::move(site)) {}

  // The address to offer for the copied `text`, ready to be queued; nullopt when the copy is
  // none or was offered before.
  std::optional<std::string> offer(std::string_view text);

 private:
  VideoSite site_;
  std::set<std::string> offered_;
};

}  // namespace zephyra
