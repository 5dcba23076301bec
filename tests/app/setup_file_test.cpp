#include "app/setup_file.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/app_program.h"

namespace gavrol {
namespace {

using testing::AppProgram;
using testing::DefaultRecord;
using testing::InDirectory;
using testing::ReadFile;
using testing::Row;
using testing::TempDir;
using testing::WriteFile;
using ::testing::HasSubstr;

constexpr const char* kPrompt = "Use the format D:(\\DIR\\DIR\\)? ";

class SetupFileTest : public ::testing::Test {
 protected:
  AppProgram app;
  TempDir cwd;       // where the program is started
  TempDir system;    // where the system files are
  InDirectory in{cwd.path()};
};

TEST_F(SetupFileTest, StartedInTheSystemDirectory) {
  SetupRecord r = DefaultRecord();
  r.SetSystemPath("C:\\OLD\\");
  r.SetTableDrinkCount("50 ");
  r.SetForegroundColor(14);
  r.SetBackgroundColor(-3);
  WriteFile(cwd.path() / "SETUP.DAT", r.ToBytes());
  LoadSettings(app.program);

  EXPECT_EQ(app.console.key_waits(), 0);  // no prompt
  const Settings& s = app.program.settings;
  EXPECT_EQ(s.SystemPath, "");
  EXPECT_EQ(s.TableDrinkCount, 50.0f);
  EXPECT_EQ(s.TableMaxBac, 400.0f);
  EXPECT_EQ(s.ForegroundColor, 14);
  EXPECT_EQ(s.BackgroundColor, -3);
  EXPECT_EQ(s.ProseFileName, "prose.txt ");
  // Field 1 is rewritten with the empty path that worked; the rest as read.
  std::string expected = r.ToBytes();
  expected.replace(0, 20, std::string(20, ' '));
  EXPECT_EQ(ReadFile(cwd.path() / "SETUP.DAT"), expected);
}

TEST_F(SetupFileTest, StartedElsewhereAsksForTheDirectory) {
  WriteFile(system.path() / "SETUP.DAT", DefaultRecord().ToBytes());
  app.console.Type(system.prefix());
  app.console.Type(Key::Char(kEnter));
  EXPECT_NO_THROW(LoadSettings(app.program));

  EXPECT_EQ(Row(app.console, 1), "");
  EXPECT_EQ(Row(app.console, 2), "Gavrol FILES CANNOT BE FOUND");
  EXPECT_EQ(Row(app.console, 3), "Please enter the drive (and path) for the Gavrol system files.");
  EXPECT_EQ(Row(app.console, 5).substr(0, 30), kPrompt);
  // No SETUP.DAT is left (nor made) here.
  EXPECT_FALSE(std::filesystem::exists(cwd.path() / "SETUP.DAT"));
  std::string stored = ReadFile(system.path() / "SETUP.DAT").substr(0, 20);
  EXPECT_EQ(app.program.settings.SystemPath, stored.substr(0, stored.find(' ')));
  EXPECT_EQ(app.program.settings.SystemPath, system.prefix().substr(0, 20));
}

TEST_F(SetupFileTest, BadRecordsAskAgainAndAreLeftAlone) {
  struct Case {
    const char* name;
    std::string bytes;
  };
  SetupRecord wrong = DefaultRecord();
  wrong.SetSignature("XR");
  const Case cases[] = {
      {"wrong signature", wrong.ToBytes()},
      {"41 bytes: the signature cut", DefaultRecord().ToBytes().substr(0, 41)},
      {"empty", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AppProgram fresh;
    WriteFile(cwd.path() / "SETUP.DAT", c.bytes);
    // Enter on the empty prompt retries the current directory: asked twice.
    fresh.console.Type(Key::Char(kEnter));
    EXPECT_THROW(LoadSettings(fresh.program), ScriptEnded);
    EXPECT_EQ(fresh.console.key_waits(), 2);
    EXPECT_EQ(ReadFile(cwd.path() / "SETUP.DAT"), c.bytes);
  }
}

TEST_F(SetupFileTest, ShortRecordsReadTheirMissingBytesAsZeros) {
  for (std::size_t length = 42; length <= 50; ++length) {
    SCOPED_TRACE(length);
    AppProgram fresh;
    WriteFile(cwd.path() / "SETUP.DAT", DefaultRecord().ToBytes().substr(0, length));
    LoadSettings(fresh.program);
    EXPECT_EQ(fresh.console.key_waits(), 0);
    EXPECT_EQ(fresh.program.settings.LiquidUnit, '\0');
    EXPECT_EQ(ReadFile(cwd.path() / "SETUP.DAT").size(), 51u);
  }
}

TEST_F(SetupFileTest, BlankNumberFieldsLoadAsZero) {
  SetupRecord r = DefaultRecord();
  r.SetTableMaxBac("");
  r.SetTableDrinkCount("");
  WriteFile(cwd.path() / "SETUP.DAT", r.ToBytes());
  LoadSettings(app.program);
  EXPECT_EQ(app.program.settings.TableMaxBac, 0.0f);
  EXPECT_EQ(app.program.settings.TableDrinkCount, 0.0f);
}

TEST_F(SetupFileTest, ANumberFieldTooLargeIsAnOverflowNotACrash) {
  SetupRecord r = DefaultRecord();
  r.SetTableMaxBac("9E99");
  WriteFile(cwd.path() / "SETUP.DAT", r.ToBytes());
  app.program.settings.TableMaxBac = 123;
  app.console.Type("k");
  LoadSettings(app.program);
  // The overflow box and its key; the setting keeps its value, the rest loads.
  EXPECT_THAT(Row(app.console, 7), HasSubstr("This operation has resulted in an overflow."));
  EXPECT_EQ(app.program.settings.TableMaxBac, 123.0f);
  EXPECT_EQ(app.program.settings.TableDrinkCount, 20.0f);
  EXPECT_EQ(app.program.settings.LiquidUnit, 'U');
}

TEST_F(SetupFileTest, DirectoryOfTwentyCharactersAndLonger) {
  TempDir base_dir;
  const std::string base = base_dir.path().string();
  struct Case {
    const char* name;
    std::string dir;
  };
  const Case cases[] = {
      {"exactly 20 characters", base + "/" + std::string(20 - base.size() - 2, 'd') + "/"},
      {"longer than 20", base + "/a_longer_directory/"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::create_directory(c.dir);
    WriteFile(c.dir + "SETUP.DAT", DefaultRecord().ToBytes());
    AppProgram fresh;
    // The whole entry is searched: found at the first answer (a second
    // prompt would find the script ended).
    fresh.console.Type(c.dir);
    fresh.console.Type(Key::Char(kEnter));
    EXPECT_NO_THROW(LoadSettings(fresh.program));
    // Used whole from then on; field 1 keeps its first 20 characters, for
    // information only.
    EXPECT_EQ(fresh.program.settings.SystemPath, c.dir);
    EXPECT_EQ(ReadFile(c.dir + "SETUP.DAT").substr(0, 20), c.dir.substr(0, 20));
  }
}

// Typed at the prompt, blanks are part of the directory, and a character of
// code page 437 is the file system's UTF-8 for it.
TEST_F(SetupFileTest, TheTypedDirectoryIsUsedAsTheFileSystemNamesIt) {
  const std::string dir = system.prefix() + "caf\xC3\xA9 files/";  // "café files/"
  std::filesystem::create_directory(dir);
  WriteFile(dir + "SETUP.DAT", DefaultRecord().ToBytes());
  app.console.Type(system.prefix() + "caf");
  app.console.Type(Key::Char(0x82));  // é
  app.console.Type(" files/");
  app.console.Type(Key::Char(kEnter));
  EXPECT_NO_THROW(LoadSettings(app.program));
  EXPECT_EQ(app.program.settings.SystemPath, dir);
  // Nothing was made where the program started.
  EXPECT_TRUE(std::filesystem::is_empty(cwd.path()));
}

TEST_F(SetupFileTest, EndedAtThePromptLeavesNoEmptyFileBehind) {
  // Nothing is made here, even when the run ends at the prompt.
  EXPECT_THROW(LoadSettings(app.program), ScriptEnded);
  EXPECT_EQ(Row(app.console, 5), "Use the format D:(\\DIR\\DIR\\)?");
  EXPECT_FALSE(std::filesystem::exists(cwd.path() / "SETUP.DAT"));

  // One that was there before is left in place.
  AppProgram again;
  WriteFile(cwd.path() / "SETUP.DAT", "");
  EXPECT_THROW(LoadSettings(again.program), ScriptEnded);
  EXPECT_TRUE(std::filesystem::exists(cwd.path() / "SETUP.DAT"));
}

TEST_F(SetupFileTest, MissingDirectoryShowsThePathBoxUntilAbort) {
  app.console.Type("/no/such/dir/");
  app.console.Type(Key::Char(kEnter));
  app.console.Type("C");  // Continue: the same open fails again
  app.console.Type("A");
  try {
    LoadSettings(app.program);
    FAIL() << "expected the program to end";
  } catch (const ProgramEnd& end) {
    EXPECT_EQ(end.status, 1);
  }
  EXPECT_THAT(Row(app.console, 7), HasSubstr("│ Path for Gavrol configuration files cannot be found."));
  EXPECT_THAT(Row(app.console, 8), HasSubstr("│ Please locate the Gavrol files to path /no/such/dir/ "));
}

}  // namespace
}  // namespace gavrol
