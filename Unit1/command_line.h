// The desktop program's command line: its one option is --log-level; it answers --help and
// --version as every program does, and refuses what it does not know with its usage.
#pragma once

#include <QStringList>

#include <optional>
#include <string>

#include "platform/log.h"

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

// After Qt has taken its own options (-platform, -style...): the usage and exit code 2 when
// anything else is left, nullopt otherwise.
std::optional<CommandLineAnswer> refuse_leftover_arguments(const QStringList& arguments);

std::string desktop_usage();

}  // namespace zephyra
