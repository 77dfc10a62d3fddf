// Every file call refuses a path that holds a zero byte: the system would act on the shorter name
// in front of it. Here that name belongs to a file that must keep its bytes.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/program/code_signature.h"
#include "platform/files/files.h"
#include "platform/program/version_resource.h"
#include "support/file_bytes.h"
#include "support/temp_dir.h"
#include "vendor/vendor.h"

namespace zephyra {
namespace {

using testing::read_file;
using testing::TempDir;
using testing::write_file;

TEST(ZeroBytePath, EveryFileCallRefusesIt) {
  TempDir folder;
  const std::string kept = folder.file("kept");
  const std::string path = kept + std::string("\0.tmp", 5);
  std::string block;
  std::string made;
  struct Row {
    const char* call;
    std::function<bool()> refused;
  } rows[] = {
      {"is_usable_path", [&] { return !files::is_usable_path(path) && !files::is_usable_path(""); }},
      {"create", [&] { return files::OutputFile::create(path) == nullptr; }},
      {"create_unique", [&] { return files::OutputFile::create_unique(path, "x", made) == nullptr; }},
      {"exists", [&] { return !files::exists(path); }},
      {"is_directory", [&] { return !files::is_directory(folder.path() + std::string("\0x", 2)); }},
      {"size_of", [&] { return files::size_of(path) == -1; }},
      {"remove", [&] { return !files::remove(path); }},
      {"read_all", [&] { return !files::read_all(path); }},
      {"write_atomically", [&] { return !files::write_atomically(path, "new bytes"); }},
      {"open_appending", [&] { return files::OutputFile::open_appending(path) == nullptr; }},
      {"status", [&] { return !files::status(path); }},
      {"set_mode", [&] { return !files::set_mode(path, 0); }},
      {"create_directory",
       [&] { return !files::create_directory(folder.file("made") + std::string("\0x", 2)) &&
                    !files::exists(folder.file("made")); }},
      {"link", [&] { return !files::link(path, folder.file("other")); }},
      {"rename away", [&] { return !files::rename(path, folder.file("other")); }},
      {"rename_no_replace away", [&] { return !files::rename_no_replace(path, folder.file("other")); }},
      {"rename over", [&] {
         write_file(folder.file("other"), "other bytes");
         return !files::rename(folder.file("other"), path);
       }},
      {"sign_file", [&] { return !sign_file(path, generate_key_pair().private_key_hex); }},
      {"verify_signed_file", [&] { return !verify_signed_file(path, generate_key_pair().public_key_hex); }},
      {"version_info", [&] { return !version_info(path, block) && version_info_size(path) == 0; }},
      {"file_check_value", [&] { return file_check_value(path).empty(); }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.call);
    write_file(kept, "kept bytes");
    EXPECT_TRUE(row.refused());
    EXPECT_EQ(read_file(kept), "kept bytes");
    EXPECT_TRUE(made.empty());
  }
}

}  // namespace
}  // namespace zephyra
