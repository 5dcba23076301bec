// The program's command line: options it knows, the colour switch's plain
// argument, and mistakes refused before any screen is touched.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/run_program.h"

namespace gavrol {
namespace {

using testing::DumpLines;
using testing::RunProgram;
using testing::SystemCopy;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// Unknown --options and options without their argument: status 2, the
// mistake and the short usage on standard error, nothing on standard output.
TEST(ProgramOptionsTest, MistakesAreRefusedWithTheShortUsage) {
  SystemCopy system;
  const std::string keys = system.Script("tdE");
  struct Case {
    std::vector<std::string> args;
    std::string says;
  };
  const Case cases[] = {
      {{"--colour"}, "gavrol: unknown option --colour\n"},
      {{"--scirpt", keys}, "gavrol: unknown option --scirpt\n"},
      {{"--script", keys, "--mono=yes"}, "gavrol: unknown option --mono\n"},
      {{"M", "--frobnicate"}, "gavrol: unknown option --frobnicate\n"},
      {{"--script"}, "gavrol: --script needs a file name\n"},
      {{"--init"}, "gavrol: --init needs a directory\n"},
      {{"--script", keys, "--record"}, "gavrol: --record needs a file name\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.front());
    auto run = RunProgram(c.args, system.path());
    EXPECT_EQ(run.status, 2);
    EXPECT_THAT(run.err, StartsWith(c.says));
    EXPECT_THAT(run.err, HasSubstr("Usage: gavrol [--script FILE] [--record FILE] [M]\n"));
    EXPECT_THAT(run.err, HasSubstr("Run 'gavrol --help' for the options.\n"));
    EXPECT_EQ(run.out, "");
  }
}

// What is not an --option keeps its old meaning: single-dash words and plain
// arguments after the first are ignored, and --record FILE is taken.
TEST(ProgramOptionsTest, PlainArgumentsAndKnownOptionsRunTheProgram) {
  SystemCopy system;
  const std::string keys = system.Script("td");
  const std::vector<std::vector<std::string>> cases = {
      {"--script", keys},
      {"-m", "--script", keys},
      {"--script", keys, "M", "extra", "-x"},
      {"--script=" + keys},
      {"--record", "session.keys", "--script", keys},
      {"--script", "/no/such/keys", "--script", keys},
  };
  for (const auto& args : cases) {
    SCOPED_TRACE(args.front() + (args.size() > 1 ? " " + args[1] : ""));
    auto run = RunProgram(args, system.path());
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    auto lines = DumpLines(run.out);
    ASSERT_EQ(lines.size(), 25u);
    EXPECT_THAT(lines[2], HasSubstr("Gavrol Main Menu"));
  }
}

}  // namespace
}  // namespace gavrol
