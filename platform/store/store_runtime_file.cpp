#include "platform/store/store_runtime_file.h"

#include <openssl/evp.h>

#include <string>
#include <system_error>

#include "platform/store/registry.h"
#include "platform/files/runtime_folder.h"
#include "text/hex.h"

namespace zephyra {
namespace {

// Hex of the first half of the SHA-256 of the store's path, spelled the one way every program
// sees it: "a/../b", a symbolic link and a missing database all name the same store.
std::string store_key(const std::filesystem::path& database) {
  std::error_code error;
  std::filesystem::path canonical = std::filesystem::weakly_canonical(database, error);
  if (error) canonical = database.lexically_normal();
  const std::string& text = canonical.native();
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (EVP_Digest(text.data(), text.size(), digest, &length, EVP_sha256(), nullptr) != 1) return {};
  // Half the digest keeps the name short and still tells stores apart.
  return to_hex(std::string_view(reinterpret_cast<const char*>(digest), length / 2));
}

}  // namespace

std::optional<std::filesystem::path> store_runtime_file(std::string_view extension) {
  const auto database = registry_file();
  if (!database) return std::nullopt;
  const std::string suffix = "." + std::string(extension);
  if (const auto runtime = user_runtime_folder()) {
    const std::string key = store_key(*database);
    if (!key.empty()) return *runtime / ("zephyra-" + key + suffix);
  }
  return database->parent_path() / ("zephyra" + suffix);
}

}  // namespace zephyra
