// The desktop program's command line: its one option is --log-level, and each other word is an
// address of the video site to queue; it answers --help and --version as every program does,
// and refuses what it does not know with its usage.
#pragma once

#include <QStringList>

#include <optional>
#include <string>
#include <vector>

#include "platform/log/log.h"
#include "resolve/video_site.h"

namespace zephyra {

// Asked before any window exists (no display needed): the text to print and the exit code for
// --help or --version, nullopt to go on.
struct CommandLineAnswer {
  std::string text;
  bool to_error = false;  // standard error rather than standard output
  int exit_code = 0;
};
// A --log-level without a known level is answered too: the usage and exit code 2.
std::optional<CommandLineAnswer> answer_command_line(int argc, char** argv);

// The level "--log-level LEVEL" (or "--log-level=LEVEL") asks to copy to standard error, the
// last one given; nullopt when none is.
std::optional<log::Level> asked_log_level(int argc, char** argv);

// After Qt has taken its own options (-platform, -style...): the addresses left, in order, each
// an address of `site` by the address entry's rule (words after "--" too); or the usage and exit
// code 2 for an unknown option, a word that is no address (a keyword is never searched for from
// here) or addresses that can't be handed to a running program.
struct WindowArguments {
  std::vector<std::string> addresses;  // UTF-8
  std::optional<CommandLineAnswer> refused;
};
WindowArguments read_window_arguments(const QStringList& arguments, const VideoSite& site);

std::string desktop_usage();

}  // namespace zephyra
