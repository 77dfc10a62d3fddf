#include "Unit1/command_line.h"

#include <QtGlobal>

#include <string_view>

#include "talvik_proc/program_version.h"

namespace zephyra {

std::string desktop_usage() {
  return "Usage: zephyra [OPTION]\n"
         "Download videos from the video site: the desktop program.\n"
         "\n"
         "Zephyra opens its window; an address or a keyword typed into it is downloaded or\n"
         "searched for. Settings and the queue are kept between runs.\n"
         "\n"
         "Options:\n"
         "  -h, --help     show this help and exit\n"
         "  -V, --version  show the version and the libraries' versions and exit\n"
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
  return std::nullopt;
}

std::optional<CommandLineAnswer> refuse_leftover_arguments(const QStringList& arguments) {
  if (arguments.size() <= 1) return std::nullopt;
  return CommandLineAnswer{"zephyra: unknown option " + arguments.at(1).toStdString() + "\n" +
                               desktop_usage(),
                           true, 2};
}

}  // namespace zephyra
