/*
 * Turns the command line into an Options value and a --pick text into line numbers, and builds the
 * help text from the same table that drives the parsing. parse_options looks each dashed word up
 * with find_option and hands its value to the row's apply function, which writes into the Options
 * or returns an error text. The first error ends the parse, and the half-filled Options are
 * dropped with it. parse_pick runs later, once a listing has told how many lines there are.
 * Nothing here prints: texts and errors go back to the caller.
 */
#include "cli/cli_options.h"

#include "cli/rate_limit.h"
#include "resolve/save_folder.h"

#include <algorithm>
#include <iterator>
#include <set>

namespace zephyra::cli {

namespace {

// Takes digits alone, so a sign, a space or a decimal point gives nullopt. The limit of nine
// digits keeps the largest value at 999999999, which fits int32_t, so std::stoi can't throw.
// Leading zeros count as digits: "007" is 7.
std::optional<int32_t> whole_number(const std::string& text) {
  if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos || text.size() > 9)
    return std::nullopt;
  return std::stoi(text);
}

// Stores a value into the options; returns the error text, empty when the value is good.
using Apply = std::string (*)(Options&, const std::string& value);

// The apply functions capture nothing, which is what lets them convert to plain function pointers
// and sit in a constexpr table. A row whose value is nullptr gets an empty string passed to its
// apply.
struct OptionRow {
  const char* name;   // "--dir"
  char short_name;    // 'q', or 0
  const char* value;  // the value's name in --help, nullptr for a switch
  const char* help;
  Apply apply;
};

// --help and --version are answered before anything else and have rows of their own below.
constexpr OptionRow kOptions[] = {
    {"--dir", 'd', "DIR", "save the videos into DIR, a full path or one under ~/ (default: the stored folder)",
     [](Options& o, const std::string& v) {
       // Refused here, with its reason, rather than at the first video.
       const SaveFolder folder = save_folder_path(v);
       if (!folder.refused.empty()) return "--dir " + v + ": " + folder.refused;
       // Keeps the path that save_folder_path worked out, not the text as typed.
       o.dir = folder.path;
       return std::string();
     }},
    {"--quality", 0, "Q", "large, medium or small (default: the stored choice)",
     [](Options& o, const std::string& v) {
       // The order is the encoding: the index found here becomes Options::quality, so "medium"
       // gives 1. Reordering the names would change what each word selects.
       static const char* const names[] = {"large", "medium", "small"};
       const auto found = std::find(std::begin(names), std::end(names), v);
       if (found == std::end(names)) return std::string("--quality is large, medium or small");
       o.quality = static_cast<int32_t>(found - std::begin(names));
       return std::string();
     }},
    {"--max", 0, "N", "at most N downloads at once (default: the stored limit)",
     [](Options& o, const std::string& v) {
       o.max = whole_number(v);
       // Tests whether a number was read, not its value, so "--max 0" is accepted as 0.
       return o.max ? std::string() : std::string("--max needs a whole number");
     }},
    {"--pick", 0, "LIST", "which listed videos to download: all (default) or e.g. 1,3,5-7",
     [](Options& o, const std::string& v) {
       // Stored unread, because the range to check against is the length of a listing that doesn't
       // exist yet; parse_pick judges it then.
       o.pick = v;
       return std::string();
     }},
    {"--audio-only", 0, nullptr,
     "keep only the audio of every video, the site's, another site's file and every playlist's "
     "or manifest's (copied into a file of its own kind, never re-encoded: .m4a for AAC, .opus, "
     ".ogg, else .mka); default: the window's stored choice",
     [](Options& o, const std::string&) {
       o.audio_only = true;
       return std::string();
     }},
    {"--restore", 0, nullptr, "first resume the queue stored by the last run",
     [](Options& o, const std::string&) {
       o.restore = true;
       return std::string();
     }},
    {"--quiet", 'q', nullptr, "print failures only",
     [](Options& o, const std::string&) {
       o.quiet = true;
       return std::string();
     }},
    {"--retries", 0, "N",
     "try an item again that met a trouble that may pass (a refused, timed-out or cut "
     "connection, an unknown name, HTTP 5xx or 429) up to N times, resuming it, after 2 s, 6 s, "
     "18 s... (at most 5 minutes); default 3, 0 turns retries off; a refused address (HTTP 4xx), "
     "a video without a stream and a full disk are not retried",
     [](Options& o, const std::string& v) {
       const auto retries = whole_number(v);
       // An empty optional is the only failure here; 0 is a valid answer and passes.
       if (!retries) return std::string("--retries needs a whole number (0 turns retries off)");
       o.retries = *retries;
       return std::string();
     }},
    {"--limit-rate", 0, "RATE",
     "bytes per second for the whole run, shared by the parallel transfers: 500K, 2M "
     "(K, M, G: 1024, 1024^2, 1024^3)",
     [](Options& o, const std::string& v) {
       const RateValue rate = parse_rate(v);
       // Set even when the rate is malformed; that does no harm, since a non-empty error makes
       // parse_options discard the Options.
       o.limit_rate = rate.bytes_per_second;
       return rate.error;
     }},
    {"--connections", 0, "N|auto",
     "connections per file: auto (default) adds one while it raises the file's rate (up to 8), "
     "N uses up to N, 1 one; more than one only where the server serves parts of the file",
     [](Options& o, const std::string& v) {
       // auto is held as 0, so a typed 0 must be refused below or it would silently mean auto. "8"
       // passes, "0" and "9" don't.
       const auto n = v == "auto" ? std::optional<int32_t>(0) : whole_number(v);
       if (!n || (v != "auto" && (*n < 1 || *n > 8))) return std::string("--connections is auto or 1 to 8");
       o.connections = *n;
       return std::string();
     }},
    {"--list", 0, nullptr,
     "print what the addresses would queue (number, id, title; for a watch page the chosen "
     "stream's type and size, for another site's file its type and size; a page's videos by "
     "their addresses) and download nothing",
     [](Options& o, const std::string&) {
       o.list = true;
       return std::string();
     }},
    {"--json", 0, nullptr,
     "one JSON object per line for each event instead of progress lines: queued, started, "
     "progress (at most once a second per item), retry, complete, failed (with its reason), "
     "interrupted (an item Ctrl+C left unfinished) and the summary (the bytes received in this "
     "run); each item event holds event, id, name, path, bytes, total, status",
     [](Options& o, const std::string&) {
       o.json = true;
       return std::string();
     }},
    {"--verbose", 0, nullptr,
     "copy every line of the log (what went wrong, even where the run goes on) to standard "
     "error; the log itself is $XDG_STATE_HOME/zephyra/zephyra.log",
     [](Options& o, const std::string&) {
       o.verbose = true;
       return std::string();
     }},
    {"--force", 0, nullptr,
     "download videos already downloaded (in the history or the --archive file) all the same",
     [](Options& o, const std::string&) {
       o.force = true;
       return std::string();
     }},
    {"--archive", 0, "FILE",
     "also count the videos listed in FILE as downloaded, and add a line to it for each one "
     "that completes (the archive format of other downloaders: \"youtube ID\" per line; "
     "other lines are kept as they are; made when missing)",
     [](Options& o, const std::string& v) {
       // Reached by "--archive=" or by an empty word after the option.
       if (v.empty()) return std::string("--archive needs a file name");
       o.archive = v;
       return std::string();
     }},
    {"--history", 0, nullptr,
     "list what was downloaded, newest first (date, id, title, bytes, path; with --json one "
     "object each); words after it filter by title; downloads nothing",
     [](Options& o, const std::string&) {
       o.history = true;
       return std::string();
     }},
};

// Matches a whole word only. A short name needs exactly two characters, so joined switches such as
// "-qd" are unknown. The pointer leads into the static table and stays valid; nullptr means no
// such option.
const OptionRow* find_option(const std::string& word) {
  for (const OptionRow& row : kOptions) {
    if (word == row.name) return &row;
    if (row.short_name != 0 && word.size() == 2 && word[0] == '-' && word[1] == row.short_name)
      return &row;
  }
  return nullptr;
}

}  // namespace

std::string usage() {
  std::string text =
      "Usage: zephyra-cli [OPTION]... ADDRESS-OR-KEYWORD...\n"
      "       zephyra-cli --history [--json] [KEYWORD]...\n"
      "Download videos from the video site, or from any http(s) address, without a window.\n"
      "\n"
      "A watch-page address is downloaded; any other address of the site, or a keyword (a\n"
      "search on the site), lists the videos found, numbered, and --pick chooses among them.\n"
      "An http(s) address of another site is asked once and judged by its answer: a media file\n"
      "(video/*, audio/*, or a generic type with a media file's name) is downloaded like a\n"
      "video of the site; an HLS playlist (.m3u8) or DASH manifest (.mpd) is fetched part by\n"
      "part and joined into one file; a web page lists the videos it shows, as a search does.\n"
      "On a terminal every download shows its percentage, bytes, speed and time left, and a\n"
      "summary of what this run received ends it; otherwise a line is printed for each change.\n"
      "\n"
      "Options:\n";
  auto add_row = [&text](const char* name, char short_name, const char* value, const char* help) {
    std::string left = "  ";
    // Four blanks stand in for "-d, ", so the long names line up whether or not a row has a short
    // one.
    left += short_name != 0 ? std::string("-") + short_name + ", " : "    ";
    left += name;
    if (value != nullptr) left += std::string(" ") + value;
    // Help starts at column 24, or two blanks after a longer left part. "  -d, --dir DIR" has 15
    // characters and is padded to 24; the --connections row has 26 and grows to 28.
    left.resize(std::max<std::size_t>(left.size() + 2, 24), ' ');
    text += left + help + "\n";
  };
  for (const OptionRow& row : kOptions) add_row(row.name, row.short_name, row.value, row.help);
  add_row("--help", 'h', nullptr, "show this help and exit");
  add_row("--version", 'V', nullptr, "show the version and the libraries' versions and exit");
  text +=
      "\n"
      "A --json line (one line each; --list --json prints one object per entry):\n"
      "  {\"event\":\"complete\",\"id\":\"Hn7xT2pQe4M\",\"name\":\"Harbour Lights.webm\",\n"
      "   \"path\":\"/v/Harbour Lights.webm\",\"bytes\":3912337,\"total\":3912337,\"status\":\"complete\"}\n"
      "\n"
      "Exit status:\n"
      "  0    every download completed (videos skipped as already downloaded included)\n"
      "  1    at least one download failed, or --history can't read the history\n"
      "  2    usage error, or nothing to download\n"
      "  3    another copy of Zephyra is using the same settings and queue\n"
      "  4    the settings' lock can't be taken (the reason is printed)\n"
      "  130  interrupted (Ctrl+C); run again with --restore to resume\n";
  return text;
}

// Walks the words twice: first for help and version alone, then to apply the rest in order. A
// repeated option keeps its last value, since each apply overwrites the field. Checks that involve
// several options wait until the end, so the order of words doesn't matter to them.
ParseResult parse_options(const std::vector<std::string>& args) {
  Options options;
  auto fail = [](std::string error) { return ParseResult{std::nullopt, std::move(error)}; };
  // A pass of its own, so that --help is answered even after a word that would be an error. It
  // stops at "--", behind which "-h" is plain input.
  for (const std::string& arg : args) {
    if (arg == "--") break;
    if (arg == "-h" || arg == "--help") return {std::nullopt, "", true, false};
    if (arg == "-V" || arg == "--version") return {std::nullopt, "", false, true};
  }
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string word = args[i];
    if (word == "--") {
      // Everything after "--" is taken as it stands, which is how a keyword starting with a dash
      // can be given.
      options.inputs.insert(options.inputs.end(), args.begin() + static_cast<long>(i) + 1,
                            args.end());
      break;
    }
    // The size test comes first, so an empty word is never indexed. An empty word and a lone "-"
    // both count as inputs.
    if (word.size() < 2 || word[0] != '-') {
      options.inputs.push_back(word);
      continue;
    }
    std::optional<std::string> attached;  // --max=3
    // Only words starting with "--" are split, and at the first "=", so a value may hold further
    // ones. "-d=x" stays whole and ends as an unknown option.
    if (const auto equals = word.find('='); word.rfind("--", 0) == 0 && equals != std::string::npos) {
      attached = word.substr(equals + 1);
      // Cut down to the bare name, which find_option and the error texts need.
      word.resize(equals);
    }
    const OptionRow* row = find_option(word);
    if (row == nullptr) return fail("unknown option " + word);
    std::string value;
    if (row->value != nullptr) {
      if (attached) {
        value = *attached;
      } else if (i + 1 < args.size()) {
        // The next word is consumed whatever it looks like, a leading dash included; moving i on
        // keeps it from being read again as an option or input.
        value = args[++i];
      } else {
        return fail(word + " needs a value");
      }
    } else if (attached) {
      // Even "--quiet=" is refused, because attached then holds an empty string rather than
      // nothing.
      return fail(word + " takes no value");
    }
    if (std::string error = row->apply(options, value); !error.empty()) return fail(error);
  }
  if (options.history && (options.list || options.restore))
    return fail("--history lists the history only: not with --list or --restore");
  // Returns ahead of the input checks below, as a history listing without a keyword is valid.
  if (options.history) return {options, "", false, false};
  if (options.list && options.inputs.empty()) return fail("--list needs an address or a keyword");
  // --restore alone is enough, since the stored queue supplies the work.
  if (options.inputs.empty() && !options.restore) return fail("nothing to download");
  return {options, "", false, false};
}

// Each comma-separated part is a number or a range, and one bad part refuses the whole text. With
// a count of 8, "5-7,1,6" gives 1, 5, 6, 7.
std::optional<std::vector<int>> parse_pick(const std::string& pick, int count) {
  std::vector<int> all;
  if (pick == "all") {
    for (int i = 1; i <= count; ++i) all.push_back(i);
    return all;
  }
  // The set both sorts the lines and drops repeats, so overlapping ranges select a line once.
  std::set<int> chosen;
  // The added comma closes the last part, so the loop needs no special case after it. An empty
  // pick becomes one empty part and is refused, as is the gap in "1,,3".
  std::string rest = pick + ",";
  std::size_t start = 0;
  for (std::size_t comma; (comma = rest.find(',', start)) != std::string::npos; start = comma + 1) {
    const std::string part = rest.substr(start, comma - start);
    const auto dash = part.find('-');
    auto first = whole_number(part.substr(0, dash));
    // A single number is a range of one. "-3" and "5-" leave one side empty, and "5-7-9" leaves
    // "7-9" here; whole_number refuses them all.
    auto last = dash == std::string::npos ? first : whole_number(part.substr(dash + 1));
    // Checked before the range is expanded, so a huge upper end never reaches the loop, and a
    // reversed range such as "7-5" is an error rather than an empty choice.
    if (!first || !last || *first < 1 || *last > count || *first > *last) return std::nullopt;
    for (int i = *first; i <= *last; ++i) chosen.insert(i);
  }
  return std::vector<int>(chosen.begin(), chosen.end());
}

}  // namespace zephyra::cli
