// The command line of zephyra-cli: options, their errors, and the --pick lists.
#include <gtest/gtest.h>

#include "cli/cli_options.h"

namespace zephyra::cli {
namespace {

TEST(CliOptions, ReadsEveryOptionAndKeepsTheInputsInOrder) {
  auto parsed = parse_options({"--dir", "/v", "--quality", "small", "--max", "3", "--pick", "2-3",
                               "--restore", "cats", "http://h/watch?v=x", "--", "--odd"});
  ASSERT_TRUE(parsed.options);
  const Options& o = *parsed.options;
  EXPECT_EQ(o.dir, "/v");
  EXPECT_EQ(o.quality, 2);
  EXPECT_EQ(o.max, 3);
  EXPECT_EQ(o.pick, "2-3");
  EXPECT_TRUE(o.restore);
  EXPECT_EQ(o.inputs, (std::vector<std::string>{"cats", "http://h/watch?v=x", "--odd"}));
}

TEST(CliOptions, RefusesWhatItCannotUse) {
  const std::vector<std::vector<std::string>> rows = {
      {},                          // nothing to download
      {"--quality", "huge", "x"},  // not a quality
      {"--max", "-1", "x"},        // not a whole number
      {"--max", "many", "x"},
      {"--dir"},                   // a value is missing
      {"--colour", "x"},           // unknown option
  };
  for (const auto& args : rows) {
    auto parsed = parse_options(args);
    EXPECT_FALSE(parsed.options) << ::testing::PrintToString(args);
    EXPECT_FALSE(parsed.error.empty()) << ::testing::PrintToString(args);
  }
  EXPECT_TRUE(parse_options({"--restore"}).options);  // a restore alone has work to do
  EXPECT_TRUE(parse_options({"--help"}).help);
}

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
  for (const char* text : {"--dir DIR", "--quality Q", "--max N", "--pick LIST", "--restore",
                           "-q, --quiet", "-h, --help", "-V, --version", "Exit status:",
                           "  0 ", "  1 ", "  2 ", "  3 ", "  130 "})
    EXPECT_NE(help.find(text), std::string::npos) << text;
}

TEST(CliOptions, PickListsNameLinesInOrderOnce) {
  struct Row {
    const char* pick;
    int count;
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

}  // namespace
}  // namespace zephyra::cli
