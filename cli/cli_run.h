// One run of zephyra-cli: settings, restore, resolution of every input, transfers to the end.
#pragma once

#include <atomic>
#include <cstdio>

#include "cli/cli_options.h"

namespace zephyra::cli {

// Returns the process exit code: 0 when every item ended complete, 1 when one did not, 2 for
// nothing to do, 130 when interrupted (the transfers are stopped so the next run resumes them).
int run(const Options& options, const std::atomic<bool>& interrupted, std::FILE* out,
        bool terminal);

}  // namespace zephyra::cli
