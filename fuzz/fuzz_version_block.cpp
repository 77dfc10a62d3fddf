// The version block reader on whole program files: the ELF section search and the block's
// queries, on any file.
#include <string>
#include <string_view>

#include "fuzz_input.h"
#include "platform/program/version_resource.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using zephyra::fuzz::require;
  // The reader takes a path, so the input goes through a file, overwritten under the same name on
  // each run.
  const std::string file = zephyra::fuzz::scratch_file(
      "program", std::string(reinterpret_cast<const char*>(data), size));
  std::string block;
  const bool read = zephyra::version_info(file, block);
  // A size of zero means no block, and both calls must agree on that for the same file.
  require(read == (zephyra::version_info_size(file) != 0), "size and block agree");
  if (!read) return 0;
  require(block.size() <= size, "the block is cut from the file");
  for (const char* path : {"\\VarFileInfo\\Translation", "\\StringFileInfo\\040904E4\\FileVersion",
                           "\\StringFileInfo\\040904E4\\ProductVersion", "\\", ""}) {
    std::string_view value;
    if (zephyra::query_version_value(block, path, value))
      require(value.data() >= block.data() && value.data() + value.size() <= block.data() + block.size(),
              "a value points into the block");
  }
  return 0;
}
