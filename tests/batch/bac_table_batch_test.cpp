// gavrol-batch bac-table, and the options and settings every command shares.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "batch_support.h"
#include "core/setup_record.h"

namespace gavrol {
namespace {

using ::testing::HasSubstr;
using testing::ReadFile;
using testing::RunBatchHere;
using ::testing::StartsWith;
using testing::Study;

std::string CalcGolden(const std::string& name) {
  return ReadFile(std::string(GAVROL_SOURCE_DIR) + "/tests/calc/golden/" + name);
}

TEST(BacTableBatchTest, TheTablesAsTheDiskFileHoldsThem) {
  struct Case {
    std::vector<std::string> args;
    const char* golden;
  };
  const std::vector<std::string> male = {
      "--name", "Test Client", "--id", "T-0001",    "--gender", "m",         "--weight",
      "160",    "--drinks",    "10",   "--max-bac", "100",      "--no-prose"};
  const Case cases[] = {
      {male, "male160_standard.txt"},
      {[&] {
         auto a = male;
         a.insert(a.end(), {"--compressed", "Y"});
         return a;
       }(),
       "male160_compressed.txt"},
      {{"--weight-unit", "K", "--drink-unit", "B", "--name", "Second Client", "--id", "K-42",
        "--gender", "F", "--weight", "60.5", "--drinks", "12", "--max-bac", "150", "--no-prose"},
       "female_kg_british.txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.golden);
    Study study;
    std::vector<std::string> args = {"--setup", study.Setup()};
    std::vector<std::string> rest = c.args;
    // The unit options belong to the program, the others to the command;
    // either may come after the command's name.
    args.push_back("bac-table");
    args.insert(args.end(), rest.begin(), rest.end());
    args.insert(args.end(), {"-o", study.File("tables.txt")});
    const auto run = RunBatchHere(args);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(study.Read("tables.txt"), CalcGolden(c.golden));
  }
}

TEST(BacTableBatchTest, TheProseOfTheSettingsFollowsTheTables) {
  Study study;
  // The installed settings: 20 rows, 400 the largest BAC, prose.txt after them.
  const auto run = RunBatchHere({"--setup", study.Setup(), "bac-table", "--gender", "M", "--weight",
                                 "160", "--name", "Test Client", "--id", "T-0001"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_THAT(run.out, StartsWith(" \r\nBAC based on sex, weight, number of SDUs and time taken "
                                  "to consume\r\n \r\n \r\nTest Client\r\nID: T-0001\r\n 160 "
                                  "pounds\r\nMale\r\n"));
  EXPECT_THAT(run.out, HasSubstr("\r\n 8     188  172  156"));
  EXPECT_THAT(run.out, HasSubstr("\r\n20     ***  ***"));
  EXPECT_TRUE(run.out.ends_with("\f\r\n" + study.Read("prose.txt")));

  study.Write("other.txt", "Our own words\nover two lines");
  const auto other = RunBatchHere({"--setup", study.Setup(), "bac-table", "--gender", "M",
                                   "--weight", "160", "--prose", study.File("other.txt")});
  ASSERT_EQ(other.status, 0) << other.err;
  EXPECT_TRUE(other.out.ends_with("\f\r\nOur own words\r\nover two lines\r\n"));
}

TEST(BacTableBatchTest, RequestsThatCannotBePrinted) {
  Study study;
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"--gender", "M", "--weight", "0"}, "bac-table: --weight: must be greater than 0"},
      {{"--gender", "M", "--weight", "heavy"}, "--weight: \"heavy\" is not a number"},
      {{"--gender", "F", "--weight", "0.01", "--no-prose"},
       "bac-table: a BAC beyond the program's range (arithmetic overflow, error 6)"},
      {{"--gender", "F", "--weight", "100", "--prose", "/no/such/prose"},
       "cannot read the prose file /no/such/prose (no such file)"},
      {{"--gender", "F", "--weight", "100", "--id", "12345678901"},
       "--id: \"12345678901\" is longer than 10 characters"},
  };
  for (const auto& [request, message] : cases) {
    SCOPED_TRACE(message);
    std::vector<std::string> args = {"--setup", study.Setup(), "bac-table"};
    args.insert(args.end(), request.begin(), request.end());
    const auto run = RunBatchHere(args);
    EXPECT_EQ(run.status, 1);
    EXPECT_THAT(run.err, HasSubstr(message));
  }
}

TEST(BatchOptionsTest, UsageErrorsAndUnusableSettings) {
  Study study;
  const std::string input = study.Write("days.csv", "client_id\n");
  study.Write("BAD.DAT", std::string(51, ' '));
  SetupRecord record = SetupRecord::FromBytes(ReadFile(study.Setup()));
  record.SetDrinkUnitCode('X');
  study.Write("ODD.DAT", record.ToBytes());
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{}, "A subcommand is required"},
      {{"form90"}, "input is required"},
      {{"form90", input, "--no-such-option"}, "--no-such-option"},
      {{"--drink-unit", "X", "form90", input}, "--drink-unit"},
      {{"bac-table", "--gender", "M"}, "--weight is required"},
      {{"bac-table", "--gender", "M", "--weight", "1", "--drinks", "60"}, "--drinks"},
      {{"bac-table", "--gender", "M", "--weight", "1", "--prose", "p", "--no-prose"}, "excludes"},
      {{"weekly", input, "--report", "/no/such/dir"}, "/no/such/dir"},
      {{"--setup", study.File("none.dat"), "form90", input}, "cannot read "},
      {{"--setup", study.File("BAD.DAT"), "form90", input}, "its signature is wrong"},
      {{"--setup", study.File("ODD.DAT"), "form90", input},
       "the drink-unit code \"X\" of " + study.File("ODD.DAT") + " is none of A, B, C, U, I"},
      {{"form90", study.File("missing.csv")}, "cannot open " + study.File("missing.csv")},
  };
  for (const auto& [args, message] : cases) {
    SCOPED_TRACE(message);
    const auto run = RunBatchHere(args);
    EXPECT_EQ(run.status, 2);
    EXPECT_THAT(run.err, HasSubstr(message));
  }
}

TEST(BatchOptionsTest, HelpVersionAndTheInstalledSettings) {
  const auto help = RunBatchHere({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_THAT(help.out, HasSubstr("form90"));
  EXPECT_THAT(help.out, HasSubstr("bac-table"));
  const auto version = RunBatchHere({"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, "gavrol-batch 2.01\n");
  // Without --setup the SETUP.DAT installed with the system (the build's) serves.
  const auto table = RunBatchHere({"bac-table", "--gender", "F", "--weight", "120", "--no-prose"});
  EXPECT_EQ(table.status, 0) << table.err;
  EXPECT_THAT(table.out, HasSubstr("\r\n 120 pounds\r\nFemale\r\n"));
}

// Only the command a command line names is given its options (building them
// all cost more than a BAC table); what a user sees must not tell.
TEST(BatchOptionsTest, EachCommandKeepsItsOptionsWhateverElseIsNamed) {
  const struct {
    std::vector<std::string> args;
    const char* shown;
  } helps[] = {
      {{"--help"}, "The BAC tables of one person, as a disk file"},
      {{"--help"}, "Peak BAC of drinking occasions"},
      {{"form90", "--help"}, "--missing-days-zero"},
      {{"weekly", "--help"}, "--bac-models"},
      {{"bac-table", "--help"}, "--compressed"},
      {{"bac", "--help"}, "-o,--output"},
      {{"outcomes", "--help"}, "-o,--output"},
      {{"report", "--help"}, "--one-file"},
      {{"report", "form90", "--help"}, "--missing-days-zero"},
  };
  for (const auto& [args, shown] : helps) {
    SCOPED_TRACE(args.front() + " " + shown);
    const auto help = RunBatchHere(args);
    EXPECT_EQ(help.status, 0);
    EXPECT_THAT(help.out, HasSubstr(shown));
  }
  // Words that are other commands' names, as values and as a file name.
  Study study;
  const std::string named_like_a_command = study.File("report");
  const auto table = RunBatchHere({"bac-table", "--name", "weekly", "--id", "outcomes", "--gender",
                                   "M", "--weight", "150", "--no-prose", "-o",
                                   named_like_a_command});
  EXPECT_EQ(table.status, 0) << table.err;
  EXPECT_THAT(ReadFile(named_like_a_command), HasSubstr("weekly"));
  // A mistake still gets the whole usage.
  const auto unknown = RunBatchHere({"bac-table", "--gender", "M", "--weight", "1", "--nosuch"});
  EXPECT_EQ(unknown.status, 2);
  EXPECT_THAT(unknown.err, HasSubstr("--nosuch"));
}

}  // namespace
}  // namespace gavrol
