// The watch page's title and the file name made of it, on any page.
#include <string>

#include "fuzz_input.h"
#include "resolve/page_title.h"
#include "text/utf8.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using zephyra::fuzz::require;
  FuzzedDataProvider input(data, size);
  const std::string extension = input.ConsumeRandomLengthString(300);
  const std::string page = input.ConsumeRemainingBytesAsString();
  const std::string title = zephyra::clean_page_title(page);
  require(title.size() <= page.size(), "the title is cut from the page");
  // This limit counts characters and the next one bytes: a UTF-8 character takes up to four bytes,
  // so a title may keep the first and still need cutting for the second.
  require(zephyra::utf8_length(title) <= zephyra::kMaxTitleCharacters, "the title keeps its limit");
  const zephyra::FileNameParts parts = zephyra::fit_file_name(title, extension);
  // The 1 is the separator between title and extension.
  require(parts.title.size() + 1 + parts.extension.size() <= zephyra::kMaxFileNameBytes,
          "a file name fits the file system's limit");
  return 0;
}
