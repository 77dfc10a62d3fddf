#include "manager/clipboard_offers.h"

#include "resolve/address_kind.h"
#include "resolve/address_lines.h"
#include "resolve/answer_kind.h"

namespace zephyra {

std::optional<std::string> ClipboardOffers::offer(std::string_view text) {
  const AddressLines lines = address_lines(site_, text, LinesKind::plain_text);
  // A copied paragraph that mentions an address is no request to download it.
  if (lines.addresses.size() != 1 || !lines.ignored.empty()) return std::nullopt;
  // Of another site only a media link (a file, a playlist, a manifest by its name): a page
  // copied while reading is no request to download it.
  const std::string& address = lines.addresses.front();
  if (address_kind(site_, address) == AddressKind::other && answer_kind("", address) == AnswerKind::none)
    return std::nullopt;
  if (!offered_.insert(lines.addresses.front()).second) return std::nullopt;
  return lines.addresses.front();
}

}  // namespace zephyra
