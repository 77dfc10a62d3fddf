// What another site's answer is, judged by its Content-Type and, where the type is generic
// (none, an octet stream, plain text, plain XML), by the extension of the address's name.
#pragma once

#include <string>
#include <string_view>

namespace zephyra {

enum class AnswerKind { media, hls, dash, page, none };

AnswerKind answer_kind(std::string_view content_type, std::string_view address);

// The extension of the address's last path segment, lowered; empty when it has none.
std::string name_extension(std::string_view address);

// The last path segment without its extension, percent-decoded; empty when the path has none.
std::string name_stem(std::string_view address);

// A media file's extension: the name's when it is a media extension, else the type's.
std::string media_extension(std::string_view content_type, std::string_view address);

}  // namespace zephyra
