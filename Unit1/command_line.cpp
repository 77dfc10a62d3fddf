#include "Unit1/command_line.h"

#include <QtGlobal>

#include <string_view>

#include "platform/local/handover_message.h"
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
  // Moving the caller's index keeps its loop from reading the value as a word of its own: with
  // "--log-level debug" at 1 and 2, `i` becomes 2 and the loop goes on at 3.
  if (rest.empty()) return i + 1 < argc ? std::string(argv[++i]) : std::string();
  if (rest[0] == '=') return std::string(rest.substr(1));
  // A longer word such as "--log-levels" is not this option; read_window_arguments refuses it
  // later as unknown.
  return std::nullopt;
}

}  // namespace

std::string desktop_usage() {
  return "Usage: zephyra [OPTION]... [ADDRESS]...\n"
         "Download videos from the video site: the desktop program.\n"
         "\n"
         "Zephyra opens its window; an address or a keyword typed into it is downloaded or\n"
         "searched for. Settings and the queue are kept between runs. Each ADDRESS, of the\n"
         "video site or any other http(s) address (a media file, an HLS playlist, a DASH\n"
         "manifest, a page that shows videos), is queued as if typed and sent with Download.\n"
         "With Zephyra already running on the same settings, the addresses go to its window,\n"
         "which comes to the front, and this start ends at once.\n"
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
         "  0    the window was closed, or the running window took the addresses\n"
         "  1    another copy of Zephyra is using the same settings and queue and could\n"
         "       not be reached\n"
         "  2    an unknown option\n"
         "A word that is no address is left out, and named.\n";
}

std::string ignored_words_line(const std::vector<std::string>& words) {
  std::string line = "zephyra: ignored, not video addresses:";
  for (std::size_t i = 0; i < words.size(); ++i) line += (i == 0 ? " " : ", ") + words[i];
  return line + "\n";
}

std::optional<CommandLineAnswer> answer_command_line(int argc, char** argv) {
  // Help and version get a pass of their own, so they win over a bad level wherever they stand:
  // "--log-level=foo --help" shows the help with exit code 0.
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
    // An unknown level would reset `asked` to nullopt, even after a good one; answer_command_line
    // refuses such a line, so it has to be asked first.
    if (auto value = log_level_value(argc, argv, i)) asked = log::parse_level(*value);
  }
  return asked;
}

WindowArguments read_window_arguments(const QStringList& arguments, const VideoSite& site) {
  const auto refuse = [](const std::string& why) {
    return WindowArguments{.refused = CommandLineAnswer{"zephyra: " + why + "\n" + desktop_usage(), true, 2}};
  };
  WindowArguments read;
  bool options_end = false;
  for (qsizetype i = 1; i < arguments.size(); ++i) {
    const QString& arg = arguments.at(i);
    if (!options_end) {
      if (arg == QStringLiteral("--")) {
        options_end = true;
        continue;
      }
      if (arg == QStringLiteral("--log-level")) {
        ++i;  // its value, checked before Qt started
        continue;
      }
      if (arg.startsWith(QStringLiteral("--log-level="))) continue;
      if (arg.startsWith(QLatin1Char('-'))) return refuse("unknown option " + arg.toStdString());
    }
    // The entry's own rule tells an address from a keyword: what it would search for is no
    // address, and a word from outside is never searched for. A stray word costs only itself.
    const std::string text = arg.toUtf8().toStdString();
    (entry_address(site, text) == text ? read.addresses : read.ignored).push_back(text);
    read.handed.push_back(text);
  }
  if (!handover::format_message(read.addresses))
    return refuse("the addresses are too many or too long, or hold control characters");
  // The window names the stray words as a paste's; when they can't travel with the addresses
  // (control characters, too long), standard error alone names them.
  if (!handover::format_message(read.handed)) read.handed = read.addresses;
  return read;
}

}  // namespace zephyra
