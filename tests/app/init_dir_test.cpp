#include "app/init_dir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>

#include "core/setup_record.h"
#include "support/test_program.h"

namespace gavrol {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using testing::ReadFile;
using testing::TempDir;
using testing::WriteFile;

std::string SetupNaming(const std::string& prose) {
  SetupRecord record;
  record.SetSignature("DR");
  record.SetProseFileName(prose);
  return record.ToBytes();
}

// An installation's share directory: the three system files and a prose file.
class InitDirTest : public ::testing::Test {
 protected:
  InitDirTest() {
    fs::create_directories(share());
    WriteFile(share() / "SETUP.DAT", SetupNaming("prose.txt"));
    WriteFile(share() / "ALCONT.DAT", std::string(4500, 'a'));
    WriteFile(share() / "info.bac", "info\r\n");
    WriteFile(share() / "prose.txt", "prose\r\n");
    WriteFile(share() / "unrelated.txt", "not a system file");
  }
  fs::path share() const { return root.path() / "usr" / "share" / "gavrol"; }
  fs::path home() const { return root.path() / "home" / "me"; }

  TempDir root;
};

TEST_F(InitDirTest, CopiesTheSystemFilesIntoANewDirectoryAndSaysHowToStart) {
  const fs::path dir = home() / "work" / "gavrol";  // parents made too
  InitOutcome outcome = InitSystemDirectory(dir, share(), "gavrol");
  EXPECT_EQ(outcome.status, 0) << outcome.message;
  for (const char* name : {"SETUP.DAT", "ALCONT.DAT", "info.bac", "prose.txt"}) {
    EXPECT_EQ(ReadFile(dir / name), ReadFile(share() / name)) << name;
  }
  EXPECT_FALSE(fs::exists(dir / "unrelated.txt"));
  EXPECT_THAT(outcome.message, HasSubstr("cd " + dir.string() + " && gavrol\n"));
}

TEST_F(InitDirTest, TheCopiesAreWritableWhenTheInstalledFilesAreNot) {
  for (const auto& entry : fs::directory_iterator(share())) {
    fs::permissions(entry.path(), fs::perms::owner_read | fs::perms::group_read);
  }
  ASSERT_EQ(InitSystemDirectory(home(), share(), "gavrol").status, 0);
  EXPECT_NE(fs::status(home() / "SETUP.DAT").permissions() & fs::perms::owner_write,
            fs::perms::none);
}

// The copies and the directory follow the umask, whatever the installed
// files' modes: a group directory made under umask 002 is the group's to use.
TEST_F(InitDirTest, TheCopiesFollowTheUmask) {
  for (const auto& entry : fs::directory_iterator(share())) {
    fs::permissions(entry.path(), fs::perms::owner_read | fs::perms::group_read |
                                      fs::perms::others_read);
  }
  struct Case {
    mode_t umask, file, dir;
  };
  const Case cases[] = {{002, 0664, 0775}, {022, 0644, 0755}, {077, 0600, 0700}, {007, 0660, 0770}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.umask);
    const fs::path dir = home() / ("umask" + std::to_string(c.umask));
    const mode_t before = ::umask(c.umask);
    const InitOutcome outcome = InitSystemDirectory(dir, share(), "gavrol");
    ::umask(before);
    ASSERT_EQ(outcome.status, 0) << outcome.message;
    EXPECT_EQ(static_cast<mode_t>(fs::status(dir).permissions()), c.dir);
    for (const char* name : {"SETUP.DAT", "ALCONT.DAT", "info.bac", "prose.txt"}) {
      EXPECT_EQ(static_cast<mode_t>(fs::status(dir / name).permissions()), c.file) << name;
    }
  }
}

TEST_F(InitDirTest, AnExistingSystemFileRefusesTheWholeCopy) {
  for (const char* existing : {"SETUP.DAT", "ALCONT.DAT", "info.bac"}) {
    SCOPED_TRACE(existing);
    TempDir dir;
    WriteFile(dir.path() / existing, "mine");
    InitOutcome outcome = InitSystemDirectory(dir.path(), share(), "gavrol");
    EXPECT_EQ(outcome.status, 1);
    EXPECT_THAT(outcome.message, HasSubstr((dir.path() / existing).string() + " already exists"));
    EXPECT_EQ(ReadFile(dir.path() / existing), "mine");
    int files = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(dir.path())) ++files;
    EXPECT_EQ(files, 1) << "nothing copied";
  }
}

TEST_F(InitDirTest, AnExistingProseFileIsKept) {
  fs::create_directories(home());
  WriteFile(home() / "prose.txt", "my own words");
  InitOutcome outcome = InitSystemDirectory(home(), share(), "/opt/gavrol/bin/gavrol");
  EXPECT_EQ(outcome.status, 0) << outcome.message;
  EXPECT_EQ(ReadFile(home() / "prose.txt"), "my own words");
  EXPECT_EQ(ReadFile(home() / "SETUP.DAT"), ReadFile(share() / "SETUP.DAT"));
  EXPECT_THAT(outcome.message, HasSubstr("kept your own prose.txt"));
}

TEST_F(InitDirTest, ADirectoryThatCannotBeMadeIsReported) {
  WriteFile(root.path() / "plain-file", "");
  InitOutcome outcome = InitSystemDirectory(root.path() / "plain-file" / "sub", share(), "gavrol");
  EXPECT_EQ(outcome.status, 1);
  EXPECT_THAT(outcome.message, HasSubstr("cannot create"));
}

TEST_F(InitDirTest, AStartCommandWithBlanksIsQuotedForTheShell) {
  const fs::path dir = root.path() / "it's here";
  InitOutcome outcome = InitSystemDirectory(dir, share(), "gavrol");
  EXPECT_EQ(outcome.status, 0);
  EXPECT_THAT(outcome.message, HasSubstr("cd '" + root.path().string() + "/it'\\''s here' && "));
}

TEST_F(InitDirTest, TheDefaultFilesAreFoundBesideTheProgram) {
  // An installed or unpacked package: bin/ beside share/gavrol/.
  EXPECT_EQ(FindDefaultFiles(root.path() / "usr" / "bin" / "gavrol"), share());
  // The build tree: the program beside system/.
  const fs::path build = root.path() / "build";
  fs::create_directories(build / "system");
  WriteFile(build / "system" / "SETUP.DAT", SetupNaming("prose.txt"));
  EXPECT_EQ(FindDefaultFiles(build / "gavrol"), build / "system");
  // A directory without SETUP.DAT does not count.
  fs::create_directories(root.path() / "other" / "system");
  auto found = FindDefaultFiles(root.path() / "other" / "gavrol");
  EXPECT_NE(found, std::optional<fs::path>(root.path() / "other" / "system"));
}

}  // namespace
}  // namespace gavrol
