// The command line of zephyra-cli. Every option is one row of a table (cli_options.cpp) that
// parses it and documents it in --help, so a new option is one new row.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zephyra::cli {

struct Options {
  std::optional<std::string> dir;
  std::optional<int32_t> quality;  // 0 large, 1 medium, 2 small
  std::optional<int32_t> max;
  std::string pick = "all";        // "all" or numbers and ranges: "1,3,5-7"
  bool restore = false;
  bool quiet = false;               // failures only
  int32_t retries = 3;      // resumes of an item that ended incomplete; 0: none
  int64_t limit_rate = 0;   // bytes per second for the whole run; 0: no limit
  int32_t connections = 0;  // per file: 0 as many as help, 1 one (no parts), N up to N
  bool json = false;        // one JSON object per event instead of the progress lines
  bool list = false;        // print what would be queued and download nothing
  bool verbose = false;     // every line of the log on standard error too
  bool force = false;       // download videos the history or the archive holds all the same
  std::optional<std::string> archive;  // the plain archive file read and appended
  bool history = false;     // list the history (inputs: a title keyword) and download nothing
  bool audio_only = false;  // keep only the audio of every video, this run (the stored audioonly otherwise)
  std::vector<std::string> inputs;  // addresses or keywords
  // Not on the command line: how often the views redraw while nothing ends, in ms. 0: only when
  // something happens (a run's end, an item queued), which tests use to show that nothing waits
  // for a redraw.
  int32_t redraw_ms = 250;
};

struct ParseResult {
  std::optional<Options> options;
  std::string error;  // set when options is empty and neither help nor version was asked
  bool help = false;
  bool version = false;
};

// Long options take their value as the next word or after "=" (--max=3).
ParseResult parse_options(const std::vector<std::string>& args);
// The --help text, exit codes included.
std::string usage();

// Exit codes of a run.
inline constexpr int kExitComplete = 0;
inline constexpr int kExitSomeFailed = 1;
inline constexpr int kExitUsage = 2;
inline constexpr int kExitStoreBusy = 3;  // another copy of the program owns the settings store
inline constexpr int kExitStoreUnlockable = 4;  // the settings store's lock can't be taken
inline constexpr int kExitInterrupted = 130;

// The 1-based line numbers a --pick value selects among `count` candidates, in line order;
// nullopt when the value is malformed or names a line that isn't there.
std::optional<std::vector<int>> parse_pick(const std::string& pick, int count);

}  // namespace zephyra::cli
