// Where a file that belongs to one settings store while a program runs on it lives: the instance
// lock and the handover socket. They sit in the user's runtime folder, named after the store's
// canonical path, so programs on one store meet there even when the store's folder can't be
// written; without a trusted runtime folder they lie beside the registry database.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

namespace zephyra {

// zephyra-<key>.<extension> in the user's runtime folder (see runtime_folder.h), the key a hash
// of the registry database's canonical path; else zephyra.<extension> beside the database.
// nullopt when no home folder can be found.
std::optional<std::filesystem::path> store_runtime_file(std::string_view extension);

}  // namespace zephyra
