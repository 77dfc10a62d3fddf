// The title of a watch page, the text helpers it shares with the listing scanner, and the fit of
// a title into a file name.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace zephyra {

inline constexpr std::size_t kMaxTitleCharacters = 120;
inline constexpr std::size_t kMaxFileNameBytes = 255;  // the file system's limit for one name
inline constexpr std::string_view kUntitledName = "video";  // a title that leaves no name

// Without leading and trailing spaces and control characters (bytes up to 0x20).
std::string trim_blanks(std::string_view text);

// Entities the site writes into titles, ignoring case. "&amp;" becomes a space, not an ampersand:
// the title ends up in a file name. Watch pages replace them in this order: &quot; &amp; &#39;
void replace_title_entities(std::string& text);
// Listing pages: &quot; &#39; &amp;
void replace_link_entities(std::string& text);

// The cleaned title of a watch page: its <title> text without line breaks, "- YouTube" and
// entities, trimmed, at most kMaxTitleCharacters characters.
std::string clean_page_title(std::string_view page);

struct FileNameParts {
  std::string title;
  std::string extension;
};

// The title and extension as the download's file name will hold them: the title cleaned like
// add_download cleans it (control bytes, the zero byte too, become spaces) and cut at a character
// boundary so that title + "." + extension fits kMaxFileNameBytes. The title loses its leading
// dots, and one left empty or blank becomes kUntitledName, so no name is hidden or starts with
// "."; the extension keeps ASCII letters and digits only ("avi" when none is left). The
// extension "info" (in any case) becomes "info_": no output may take the name of a sidecar.
FileNameParts fit_file_name(std::string_view title, std::string_view extension);

}  // namespace zephyra
