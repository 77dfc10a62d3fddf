// The program's own version: the "FileVersion" text of the version resource of its file, read
// anew on every call. Keeps no state, so any thread may call it.
#pragma once

#include <cstdint>
#include <string>

namespace zephyra {

// The running program's file version, e.g. "1.1.2.7"; empty when it can't be read.
std::string exe_version();

// The same for any program file; the self-update asks it of a downloaded file.
std::string exe_version_of(const std::string& file);

// The "FileVersion" text of the block's first translation; empty when there is none.
std::string file_version_in_block(const std::string& block);

// The file now at the running program's path. Once the program file is replaced by a rename (the
// self-update), /proc/self/exe names the old file "PATH (deleted)"; the version asked for is that of
// the file at PATH.
std::string program_file_on_disk(const std::string& link_target);

// "\StringFileInfo\LLLLCCCC\FileVersion", each number as four upper-case hex digits.
std::string file_version_query_path(uint16_t language, uint16_t code_page);

}  // namespace zephyra
