// The command line of zephyra-cli: options, their errors, and the --pick lists.
#include <gtest/gtest.h>

#include "cli/cli_options.h"
#include "support/tls_server.h"

namespace zephyra::cli {
namespace {

// One line mixes options with inputs. The "--" itself is dropped, and what follows it is an input
// even when it looks like an option, hence "--odd" at the end of the list.
TEST(CliOptions, ReadsEveryOptionAndKeepsTheInputsInOrder) {
  auto parsed = parse_options({"--dir", "/v", "--quality", "small", "--max", "3", "--pick", "2-3",
                               "--restore", "cats", "http://h/watch?v=x", "--", "--odd"});
  // Has to stop the test here: the next line binds a reference into the optional.
  ASSERT_TRUE(parsed.options);
  const Options& o = *parsed.options;
  EXPECT_EQ(o.dir, "/v");
  // The quality word is kept as a number: "small" is 2, and "medium" is 1 in the test of short
  // names.
  EXPECT_EQ(o.quality, 2);
  EXPECT_EQ(o.max, 3);
  EXPECT_EQ(o.pick, "2-3");
  EXPECT_TRUE(o.restore);
  EXPECT_EQ(o.inputs, (std::vector<std::string>{"cats", "http://h/watch?v=x", "--odd"}));
}

// Each row must give no options and also a message, so that a refusal is never silent.
TEST(CliOptions, RefusesWhatItCannotUse) {
  const std::vector<std::vector<std::string>> rows = {
      {},                          // nothing to download
      {"--quality", "huge", "x"},  // not a quality
      {"--max", "-1", "x"},        // not a whole number
      {"--max", "many", "x"},
      {"--dir"},                   // a value is missing
      {"--colour", "x"},           // unknown option
      {"--dir", "videos", "x"},    // never below the working directory
      {"--dir=../v", "x"},
      {"--dir=~other/v", "x"},
  };
  for (const auto& args : rows) {
    auto parsed = parse_options(args);
    EXPECT_FALSE(parsed.options) << ::testing::PrintToString(args);
    EXPECT_FALSE(parsed.error.empty()) << ::testing::PrintToString(args);
  }
  // The message repeats the folder as typed and names both accepted starts.
  EXPECT_EQ(parse_options({"--dir", "videos", "x"}).error,
            "--dir videos: the save folder is not a full path: start it with / or ~/");
  // Sets HOME to a known value, since the parser itself replaces "~/": "~/v" becomes
  // "/home/someone/v". "~other/v" in the rows above is refused because only "~/" is understood.
  const testing::ScopedEnv at_home("HOME", std::string("/home/someone"));
  EXPECT_EQ(parse_options({"--dir=~/v", "x"}).options->dir, "/home/someone/v");
  EXPECT_TRUE(parse_options({"--restore"}).options);  // a restore alone has work to do
  EXPECT_TRUE(parse_options({"--help"}).help);
}

// A value may stand in the next argument ("-d", "/v") or be attached with "=" ("--max=4"), and
// both forms may be mixed in one line.
TEST(CliOptions, ShortNamesAttachedValuesHelpAndVersion) {
  auto parsed = parse_options({"-q", "--max=4", "-d", "/v", "--quality=medium", "x"});
  ASSERT_TRUE(parsed.options) << parsed.error;
  EXPECT_TRUE(parsed.options->quiet);
  EXPECT_EQ(parsed.options->max, 4);
  EXPECT_EQ(parsed.options->dir, "/v");
  EXPECT_EQ(parsed.options->quality, 1);
  EXPECT_EQ(parsed.options->inputs, std::vector<std::string>{"x"});

  struct Row {
    std::vector<std::string> args;
    bool help;
    bool version;
  } rows[] = {
      {{"-V"}, false, true},
      {{"cats", "--version"}, false, true},        // wherever it stands
      {{"--colour", "-h"}, true, false},            // asked for help beats the error
      {{"--", "--help"}, false, false},             // after "--" it is a keyword
  };
  // Only the two flags are compared: a row such as "--colour -h" has an error in it and still has
  // to report help.
  for (const Row& row : rows) {
    SCOPED_TRACE(::testing::PrintToString(row.args));
    auto answer = parse_options(row.args);
    EXPECT_EQ(answer.help, row.help);
    EXPECT_EQ(answer.version, row.version);
  }
  EXPECT_FALSE(parse_options({"--restore=yes"}).options);  // a switch takes no value
}

TEST(CliOptions, HelpListsEveryOptionAndTheExitCodes) {
  const std::string help = usage();
  // The spaces around the exit codes are part of the match: "  1 " can't be satisfied by the "
  // 130 " line, so each code needs its own entry.
  for (const char* text : {"--dir DIR", "--quality Q", "--max N", "--pick LIST", "--restore",
                           "-q, --quiet", "-h, --help", "-V, --version", "Exit status:",
                           "  0 ", "  1 ", "  2 ", "  3 ", "  130 "})
    EXPECT_NE(help.find(text), std::string::npos) << text;
}

// parse_pick takes the text and the number of listed lines, and gives line numbers from 1 to that
// count, ascending and without repeats: "3,1" gives 1, 3 and "2-2,2" gives just 2. One bad piece
// refuses the whole list.
TEST(CliOptions, PickListsNameLinesInOrderOnce) {
  struct Row {
    const char* pick;
    int count;
    // An empty vector and nullopt differ: "all" of 0 lines is a valid pick of nothing, while an
    // empty text is an error.
    std::optional<std::vector<int>> lines;
  } rows[] = {
      {"all", 3, std::vector<int>{1, 2, 3}},
      {"all", 0, std::vector<int>{}},
      {"3,1", 3, std::vector<int>{1, 3}},
      {"1,3,5-7", 7, std::vector<int>{1, 3, 5, 6, 7}},
      {"2-2,2", 4, std::vector<int>{2}},
      {"0", 3, std::nullopt},
      {"4", 3, std::nullopt},
      {"3-1", 3, std::nullopt},
      {"1,,2", 3, std::nullopt},
      {"x", 3, std::nullopt},
      {"", 3, std::nullopt},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.pick);
    EXPECT_EQ(parse_pick(row.pick, row.count), row.lines);
  }
}

// The options scripts use: each row is a command line and what it gives, or the error it names.
TEST(CliOptions, ScriptOptionsTakeTheirValuesOrSayWhatIsWrong) {
  struct Row {
    std::vector<std::string> args;
    // In rows with an error this and the next three fields are fillers; they are not compared.
    int32_t retries;
    // In bytes, with K, M and G as powers of 1024 in either case: "500K" is 512000 and "2M" is
    // 2097152, while "750000" stays as it is. 0 means no limit was given, as a typed 0 is refused.
    int64_t limit_rate;
    bool json;
    bool list;
    const char* error;  // a part of the message; nullptr when the line is accepted
  } rows[] = {
      {{"x"}, 3, 0, false, false, nullptr},  // the defaults
      {{"--retries", "0", "x"}, 0, 0, false, false, nullptr},
      {{"--retries", "12", "x"}, 12, 0, false, false, nullptr},
      {{"--limit-rate", "500K", "x"}, 3, 500 * 1024, false, false, nullptr},
      {{"--limit-rate", "2M", "x"}, 3, 2 * 1024 * 1024, false, false, nullptr},
      {{"--limit-rate", "2m", "x"}, 3, 2 * 1024 * 1024, false, false, nullptr},
      {{"--limit-rate", "1G", "x"}, 3, int64_t{1} << 30, false, false, nullptr},
      {{"--limit-rate", "750000", "x"}, 3, 750000, false, false, nullptr},
      {{"--json", "--list", "x"}, 3, 0, true, true, nullptr},
      {{"--retries", "-1", "x"}, 0, 0, false, false, "--retries needs a whole number"},
      {{"--retries", "two", "x"}, 0, 0, false, false, "--retries needs a whole number"},
      {{"--retries"}, 0, 0, false, false, "--retries needs a value"},
      {{"--limit-rate", "0", "x"}, 0, 0, false, false, "must be above 0"},
      {{"--limit-rate", "0K", "x"}, 0, 0, false, false, "must be above 0"},
      {{"--limit-rate", "5X", "x"}, 0, 0, false, false, "optional K, M or G"},
      {{"--limit-rate", "K", "x"}, 0, 0, false, false, "optional K, M or G"},
      {{"--limit-rate", "1.5M", "x"}, 0, 0, false, false, "optional K, M or G"},
      {{"--limit-rate", "-2M", "x"}, 0, 0, false, false, "optional K, M or G"},
      {{"--limit-rate", "9999999999999G", "x"}, 0, 0, false, false, "too large"},
      {{"--limit-rate", "99999999999999999999", "x"}, 0, 0, false, false, "too large"},
      {{"--limit-rate"}, 0, 0, false, false, "--limit-rate needs a value"},
      {{"--list"}, 0, 0, false, false, "--list needs an address"},
      {{"--list", "--restore"}, 0, 0, false, false, "--list needs an address"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(::testing::PrintToString(row.args));
    const auto parsed = parse_options(row.args);
    // The two "too large" rows overflow at different places: 99999999999999999999 doesn't fit 64
    // bits as it is read, while 9999999999999 does and passes the limit only when multiplied by
    // 2^30 for the G.
    if (row.error) {
      EXPECT_FALSE(parsed.options);
      EXPECT_NE(parsed.error.find(row.error), std::string::npos) << parsed.error;
      // A refused line has no options to read, so the comparisons below must be skipped.
      continue;
    }
    ASSERT_TRUE(parsed.options) << parsed.error;
    EXPECT_EQ(parsed.options->retries, row.retries);
    EXPECT_EQ(parsed.options->limit_rate, row.limit_rate);
    EXPECT_EQ(parsed.options->json, row.json);
    EXPECT_EQ(parsed.options->list, row.list);
  }
}

TEST(CliOptions, VerboseIsASwitchOffUnlessGiven) {
  EXPECT_FALSE(parse_options({"x"}).options->verbose);
  // The switch is also accepted after an input: options need not come first.
  EXPECT_TRUE(parse_options({"x", "--verbose"}).options->verbose);
  EXPECT_FALSE(parse_options({"--verbose=yes", "x"}).options);
  // After "--" it is a keyword to search for.
  const auto after = parse_options({"--", "--verbose"});
  ASSERT_TRUE(after.options);
  EXPECT_FALSE(after.options->verbose);
}

// Besides the switch itself, the rows check that it goes together with --list, takes no value, and
// loses its meaning after "--".
TEST(CliOptions, AudioOnlyIsASwitchOfThisRun) {
  const struct Row {
    std::vector<std::string> args;
    bool parsed;
    bool audio_only;
  } rows[] = {
      {{"x"}, true, false},
      {{"--audio-only", "https://example.org/a.m3u8"}, true, true},
      {{"x", "--audio-only", "--list"}, true, true},
      {{"--audio-only=1", "x"}, false, false},
      {{"--", "--audio-only"}, true, false},  // a keyword after "--"
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(::testing::PrintToString(row.args));
    const ParseResult result = parse_options(row.args);
    // Stops the test on a mismatch, with the parser's own message to explain an unexpected
    // refusal.
    ASSERT_EQ(result.options.has_value(), row.parsed) << result.error;
    // The row with "--audio-only=1" is refused as expected and leaves the optional empty, so it
    // must not be read.
    if (result.options) EXPECT_EQ(result.options->audio_only, row.audio_only);
  }
  EXPECT_NE(usage().find("--audio-only"), std::string::npos);
}

TEST(CliOptions, HelpShowsTheScriptOptionsAndAJsonLine) {
  const std::string text = usage();
  // The last text is the start of a JSON object: the help has to show a sample of the --json
  // output, not only name the option.
  for (const char* name :
       {"--retries N", "--limit-rate RATE", "--list", "--json", "--verbose", "{\"event\":"})
    EXPECT_NE(text.find(name), std::string::npos) << name;
}

}  // namespace
}  // namespace zephyra::cli

namespace zephyra::cli {
namespace {

// Checks both edges of the range: 1 and 8 are taken, 0 and 9 refused. The word "auto" is matched
// in lower case only, unlike the K, M and G of --limit-rate.
TEST(CliOptions, ConnectionsAreAutoOrOneToEight) {
  struct Row {
    std::vector<std::string> args;
    // 0 stands for auto, given or by default. A typed "0" is refused all the same, so the number
    // can't be used as another way to say auto.
    int32_t connections;  // when read
    const char* error;    // a part of the error, else nullptr
  };
  const Row rows[] = {
      {{"x"}, 0, nullptr},
      {{"--connections", "auto", "x"}, 0, nullptr},
      {{"--connections=1", "x"}, 1, nullptr},
      {{"--connections", "8", "x"}, 8, nullptr},
      {{"--connections", "0", "x"}, 0, "auto or 1 to 8"},
      {{"--connections", "9", "x"}, 0, "auto or 1 to 8"},
      {{"--connections", "AUTO", "x"}, 0, "auto or 1 to 8"},
      {{"--connections", "-2", "x"}, 0, "auto or 1 to 8"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(::testing::PrintToString(row.args));
    const auto parsed = parse_options(row.args);
    if (row.error) {
      EXPECT_FALSE(parsed.options);
      // Looks for a part of the message, so its other words may change as long as it still names
      // the accepted values.
      EXPECT_NE(parsed.error.find(row.error), std::string::npos) << parsed.error;
    } else {
      ASSERT_TRUE(parsed.options);
      EXPECT_EQ(parsed.options->connections, row.connections);
    }
  }
}

}  // namespace
}  // namespace zephyra::cli
