#include "Unit1/command_line.h"

#include <QtGlobal>

#include <string_view>

#include "talvik_proc/program_version.h"

namespace zephyra {
namespace {

constexpr std::string_view kLogLevel = "--log-level";

// The value of --log-level at argv[i] ("--log-level=debug", or the next word, when `i` moves on
// to it); nullopt when argv[i] is another word. An empty value stands for a missing one.
std::optional<std::string> log_level_value(int argc, char** argv, int& i) {
  const std::string_view arg = argv[i];
  if (arg.rfind(kLogLevel, 0) != 0) return std::nullopt;
  const std::string_view rest = arg.substr(kLogLevel.size());
  if (rest.empty()) return i + 1 < argc ? std::string(argv[++i]) : std::string();
  if (rest[0] == '=') return std::string(rest.substr(1));
  return std::nullopt;
}

}  // namespace

std::string desktop_usage() {
  return "Usage: zephyra [OPTION]\n"
         "Download videos from the video site: the desktop program.\n"
         "\n"
         "Zephyra opens its window; an address or a keyword typed into it is downloaded or\n"
         "searched for. Settings and the queue are kept between runs.\n"
         "\n"
         "Options:\n"
         "  --log-level LEVEL  copy the log's lines at LEVEL and above to standard error:\n"
         "                     error, warn, info or debug (the log itself is\n"
         "                     $XDG_STATE_HOME/zephyra/zephyra.log)\n"
         "  -h, --help         show this help and exit\n"
         "  -V, --version      show the version and the libraries' versions and exit\n"
         "Qt's own options (-platform, -style, -display...) are taken too.\n"
         "\n"
         "Exit status:\n"
         "  0    the window was closed\n"
         "  1    another copy of Zephyra is using the same settings and queue\n"
         "  2    an unknown option was given\n";
}

std::optional<CommandLineAnswer> answer_command_line(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--") break;
    if (arg == "-h" || arg == "--help") return CommandLineAnswer{desktop_usage()};
    if (arg == "-V" || arg == "--version")
      return CommandLineAnswer{version_report("zephyra", std::string(" Qt/") + qVersion())};
  }
  for (int i = 1; i < argc; ++i) {
    if (std::string_view(argv[i]) == "--") break;
    if (auto value = log_level_value(argc, argv, i); value && !log::parse_level(*value))
      return CommandLineAnswer{"zephyra: --log-level is error, warn, info or debug\n" + desktop_usage(),
                               true, 2};
  }
  return std::nullopt;
}

std::optional<log::Level> asked_log_level(int argc, char** argv) {
  std::optional<log::Level> asked;
  for (int i = 1; i < argc; ++i) {
    if (std::string_view(argv[i]) == "--") break;
    if (auto value = log_level_value(argc, argv, i)) asked = log::parse_level(*value);
  }
  return asked;
}

std::optional<CommandLineAnswer> refuse_leftover_arguments(const QStringList& arguments) {
  for (qsizetype i = 1; i < arguments.size(); ++i) {
    const QString& arg = arguments.at(i);
    if (arg == QStringLiteral("--log-level")) {
      ++i;  // its value, checked before Qt started
      continue;
    }
    if (arg.startsWith(QStringLiteral("--log-level="))) continue;
    return CommandLineAnswer{"zephyra: unknown option " + arg.toStdString() + "\n" + desktop_usage(),
                             true, 2};
  }
  return std::nullopt;
}

}  // namespace zephyra
