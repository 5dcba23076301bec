#include "ui/destination.h"

#include <unistd.h>

#include <filesystem>

#include <gtest/gtest.h>

#include "support/test_program.h"

namespace gavrol {
namespace {

using testing::ReadFile;
using testing::TestProgram;
using testing::WriteFile;

class DestinationTest : public ::testing::Test {
 protected:
  DestinationTest() {
    program.settings.ProseFileName = "prose.txt ";
    for (const char* name : {"SETUP.DAT", "ALCONT.DAT", "info.bac", "match.f90"}) {
      WriteFile(t.dir.path() / name, std::string("the ") + name);
    }
    std::filesystem::create_directory(t.dir.path() / "sub");
  }
  std::string In(const std::string& name) const { return program.SystemFile(name); }
  TestProgram t;
  Program& program = t.program;
};

TEST_F(DestinationTest, TheFilesOfTheSystemUnderAnySpelling) {
  std::filesystem::create_symlink(t.dir.path() / "ALCONT.DAT", t.dir.path() / "lib-link");
  ASSERT_EQ(::link(In("info.bac").c_str(), In("sub/info-copy").c_str()), 0);
  struct Case {
    std::string name;
    TextMode mode;
    bool system;
  };
  const Case cases[] = {
      {In("SETUP.DAT"), TextMode::kOutput, true},
      {In("./ALCONT.DAT"), TextMode::kOutput, true},
      {In("sub/../info.bac"), TextMode::kOutput, true},
      {In("lib-link"), TextMode::kOutput, true},
      {In("sub/info-copy"), TextMode::kOutput, true},  // a hard link
      {In("prose.txt"), TextMode::kOutput, true},       // not there yet, still its name
      {In("match.f90"), TextMode::kOutput, true},
      {In("match.f90"), TextMode::kAppend, false},      // records gather there
      {In("SETUP.DAT"), TextMode::kAppend, true},
      {In("setup.dat"), TextMode::kOutput, false},      // another file on Linux
      {In("sub/SETUP.DAT"), TextMode::kOutput, false},
      {In("table.txt"), TextMode::kOutput, false},
      {In(""), TextMode::kOutput, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(NamesSystemFile(program, c.name, c.mode), c.system)
        << c.name << (c.mode == TextMode::kAppend ? " (append)" : "");
  }
}

TEST_F(DestinationTest, TheSessionsKeyRecordIsRefusedInEveryMode) {
  WriteFile(t.dir.path() / "sub" / "session.keys", "<#keys>x\n");
  program.session_files = {In("sub/session.keys")};
  EXPECT_TRUE(NamesSystemFile(program, In("sub/../sub/session.keys"), TextMode::kOutput));
  EXPECT_TRUE(NamesSystemFile(program, In("./sub/session.keys"), TextMode::kAppend));
  EXPECT_FALSE(NamesSystemFile(program, In("session.keys"), TextMode::kOutput));
  TextFile file = OpenDestination(program, In("sub/session.keys"), TextMode::kAppend);
  EXPECT_FALSE(file.is_open());
  EXPECT_EQ(t.recording.codes, std::vector<int>{kBadFileName});
  EXPECT_EQ(ReadFile(t.dir.path() / "sub" / "session.keys"), "<#keys>x\n");
}

TEST_F(DestinationTest, ASystemFileIsRefusedAsABadNameAndKept) {
  TextFile file = OpenDestination(program, In("sub/../ALCONT.DAT"), TextMode::kOutput);
  EXPECT_FALSE(file.is_open());
  EXPECT_EQ(t.recording.codes, std::vector<int>{kBadFileName});
  EXPECT_EQ(ReadFile(t.dir.path() / "ALCONT.DAT"), "the ALCONT.DAT");

  TextFile records = OpenDestination(program, In("match.f90"), TextMode::kAppend);
  ASSERT_TRUE(records.is_open());
  records.Write("record\r\n");
  records.Close();
  EXPECT_EQ(ReadFile(t.dir.path() / "match.f90"), "the match.f90record\r\n");
}

}  // namespace
}  // namespace gavrol
