// --list: what each input would queue, printed instead of downloaded.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "cli/cli_options.h"

namespace zephyra::cli {

// Prints each input's entries (number, id, title; a watch page's stream type and size, another
// site's file's type and size), as text or, with --json, one object per line. Returns the exit
// code: 0 when every input listed at least one video, 1 otherwise. `err` gets the inputs that
// gave nothing, with why.
int list_inputs(const Options& options, int32_t quality, bool audio_only, std::FILE* out,
                std::FILE* err);

}  // namespace zephyra::cli
