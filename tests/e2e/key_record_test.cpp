// gavrol --record: a session typed on a real terminal, then its record typed
// again by --script in a fresh copy of the system directory, gives the same
// files byte for byte.
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/run_program.h"
#include "support/tmux.h"

namespace gavrol {
namespace {

using testing::HaveTmux;
using testing::ReadFile;
using testing::RunProgram;
using testing::SystemCopy;
using testing::TempDir;
using testing::Tmux;
using ::testing::HasSubstr;

TEST(KeyRecordTest, ASessionReplayedGivesTheSameFiles) {
  GAVROL_SKIP_WITHOUT_TMUX();
  SystemCopy session;
  TempDir keep;
  const std::string record = (keep.path() / "interview.keys").string();
  {
    Tmux tmux(session.path().string(), std::string(GAVROL_BINARY) + " --record " + record);
    ASSERT_TRUE(tmux.StartToMainMenu()) << tmux.Screen();
    // A BAC table to a file.
    tmux.Keys("C");
    ASSERT_TRUE(tmux.WaitFor("BAC Table")) << tmux.Screen();
    // No weight yet: the bad-data line, with keys typed ahead of its wait
    // that it throws away (the record must not keep them).
    tmux.Keys("C x y z");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    tmux.Keys("x");
    ASSERT_TRUE(tmux.WaitFor("Insufficient or incorrect data", false)) << tmux.Screen();
    tmux.Keys("N 'Pat <Sample>' Enter W 172 BSpace 5 Enter G");
    ASSERT_TRUE(tmux.WaitFor("175.00 pounds")) << tmux.Screen();
    tmux.Keys("C D");
    ASSERT_TRUE(tmux.WaitFor("Filename:")) << tmux.Screen();
    tmux.Keys("table.txt Enter");
    ASSERT_TRUE(tmux.WaitFor("Create Table")) << tmux.Screen();
    tmux.Keys("E");
    ASSERT_TRUE(tmux.WaitFor("Gavrol Main Menu")) << tmux.Screen();
    // A Form 90 period: days, the sheet to a file, a record to match.f90.
    tmux.Keys("F");
    ASSERT_TRUE(tmux.WaitFor("Form 90")) << tmux.Screen();
    tmux.Keys("C K-42 Enter B 03-01-1992 Enter F 03-20-1992 Enter");
    ASSERT_TRUE(tmux.WaitFor("Friday March 20, 1992")) << tmux.Screen();
    tmux.Keys("I");
    ASSERT_TRUE(tmux.WaitFor("Input Drink Info")) << tmux.Screen();
    tmux.Keys("P 90 Enter I");
    tmux.Keys("2.5 Enter Enter 4 Enter s Enter 7 Enter q Enter");
    ASSERT_TRUE(tmux.WaitFor("Input Drink Info")) << tmux.Screen();
    tmux.Keys("E");
    ASSERT_TRUE(tmux.WaitFor("Output summary")) << tmux.Screen();
    tmux.Keys("O D");
    ASSERT_TRUE(tmux.WaitFor("Filename:")) << tmux.Screen();
    tmux.Keys("sheet.txt Enter");
    ASSERT_TRUE(tmux.WaitFor("Destination")) << tmux.Screen();
    tmux.Keys("E");
    ASSERT_TRUE(tmux.WaitFor("ASCII file out")) << tmux.Screen();
    tmux.Keys("A D");
    ASSERT_TRUE(tmux.WaitFor("ASCII file out")) << tmux.Screen();
    // F1 leaves the screen; Exit ends the session.
    tmux.Keys("F1");
    ASSERT_TRUE(tmux.WaitFor("Gavrol Main Menu")) << tmux.Screen();
    tmux.Keys("E");
    for (int i = 0; i < 200 && !tmux.PaneDead(); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    ASSERT_TRUE(tmux.PaneDead());
  }
  struct stat st;
  ASSERT_EQ(::stat(record.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  const std::string keys = ReadFile(record);
  EXPECT_THAT(keys, HasSubstr("Z><lt>\n"));
  EXPECT_THAT(keys, HasSubstr("Z><Backspace>\n"));
  EXPECT_THAT(keys, HasSubstr("<F1>"));
  // The keys the bad-data wait threw away are not there.
  EXPECT_THAT(keys, ::testing::Not(HasSubstr("Z>y\n")));
  EXPECT_THAT(keys, ::testing::Not(HasSubstr("Z>z\n")));

  SystemCopy replay;
  auto run = RunProgram({"--script", record}, replay.path());
  EXPECT_EQ(run.status, 0) << run.err;
  for (const char* name : {"table.txt", "sheet.txt", "match.f90", "SETUP.DAT", "ALCONT.DAT",
                           "info.bac"}) {
    SCOPED_TRACE(name);
    const std::string original = ReadFile(session.path() / name);
    EXPECT_FALSE(original.empty());
    EXPECT_EQ(ReadFile(replay.path() / name), original);
  }
  EXPECT_THAT(ReadFile(session.path() / "table.txt"), HasSubstr("Pat <Sample>"));
  EXPECT_THAT(ReadFile(session.path() / "match.f90"), HasSubstr("K-42"));
  // The replay ends where the session did: at Exit, the screen cleared.
  EXPECT_EQ(run.out, std::string(25, '\n'));
}

TEST(KeyRecordTest, AReportOrRecordTypedWithTheRecordsNameLeavesTheRecord) {
  SystemCopy system;
  const std::string record = (system.path() / "k.keys").string();
  // A BAC table, then a Form 90 record under "Other File", each to the
  // name of the key record being kept.
  const std::string script =
      system.Script("xxCNPat<Enter>W160<Enter>CDk.keys<Enter>xE" "FAOk.keys<Enter>x");
  auto run = RunProgram({"--record", record, "--script", script}, system.path());
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_THAT(run.out, HasSubstr("ASCII file out")) << run.out;
  const std::string keys = ReadFile(record);
  EXPECT_TRUE(keys.starts_with("<#gavrol 2.01 key record, started ")) << keys;
  EXPECT_THAT(keys, ::testing::Not(HasSubstr("Pat")));  // no table in it
  EXPECT_THAT(keys, ::testing::Not(HasSubstr("\r\n")));  // no record in it
  // Every key reached the record, to the last one typed.
  EXPECT_TRUE(keys.ends_with("Z>x\n")) << keys;
}

TEST(KeyRecordTest, AnExistingFileIsNeverTaken) {
  SystemCopy system;
  const auto taken = system.path() / "taken.keys";
  testing::WriteFile(taken, "mine");
  auto run = RunProgram({"--record", taken.string(), "--script", system.Script("x")}, system.path());
  EXPECT_EQ(run.status, 2);
  EXPECT_THAT(run.err, HasSubstr("already exists"));
  EXPECT_EQ(ReadFile(taken), "mine");
}

}  // namespace
}  // namespace gavrol
