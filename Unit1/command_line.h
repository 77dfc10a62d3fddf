// The desktop program's command line: its one option is --log-level, and each other word is an
// address of the video site to queue or a stray word left out and named; it answers --help and
// --version as every program does, and refuses an option it does not know with its usage.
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

// After Qt has taken its own options (-platform, -style...): the words left, in order, each
// an address of `site` by the address entry's rule or a stray word that is none (words after "--"
// too; a keyword is never searched for from here); or the usage and exit code 2 for an unknown
// option (a word starting with "-" before "--") or addresses that can't be handed to a running
// program.
struct WindowArguments {
  std::vector<std::string> addresses;  // UTF-8
  std::vector<std::string> ignored;    // the stray words, UTF-8
  // What goes to the window (this one's or the running one's), which queues the addresses and
  // names the rest: every word, or the addresses alone when the stray words can't be handed over.
  std::vector<std::string> handed;
  std::optional<CommandLineAnswer> refused;
};
WindowArguments read_window_arguments(const QStringList& arguments, const VideoSite& site);

// "zephyra: ignored, not video addresses: a, b" and a line break: the paste's words, for
// standard error.
std::string ignored_words_line(const std::vector<std::string>& words);

std::string desktop_usage();

}  // namespace zephyra
