// The user's runtime folder ($XDG_RUNTIME_DIR): where the locks and sockets of one user live.
// The folder is trusted only when it is what the XDG rules promise, so a lock taken there can't
// be taken or swapped by another user.
#pragma once

#include <filesystem>
#include <optional>

namespace zephyra {

// $XDG_RUNTIME_DIR when it is an absolute path to a folder owned by this user with mode 0700;
// nullopt when it is unset, relative, missing, not a folder, someone else's or open to others.
// Read from the environment on every call.
std::optional<std::filesystem::path> user_runtime_folder();

}  // namespace zephyra
