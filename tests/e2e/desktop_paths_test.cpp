// The real program in script mode on real directories: system directories of
// any length and with blanks, report names that would replace a system file
// or lie in no directory, and system files the user cannot write.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/run_program.h"

namespace gavrol {
namespace {

namespace fs = std::filesystem;
using testing::DumpLines;
using testing::ReadFile;
using testing::RunProgram;
using testing::SystemCopy;
using testing::TempDir;
using testing::WriteFile;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// The names in `dir`, sorted.
std::vector<std::string> Names(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(SystemDirectory, AnyLengthAndBlanksWorkForTheWholeRunAndTheNextStart) {
  TempDir base;
  const fs::path dir = base.path() / "shared data" / "clinic gavrol files";
  fs::create_directories(dir);
  fs::copy(GAVROL_SYSTEM_DIR, dir, fs::copy_options::recursive);
  const std::string path = dir.string() + "/";
  ASSERT_GT(path.size(), 20u);
  TempDir elsewhere;
  WriteFile(elsewhere.path() / "keys.txt",
            "t" + path + "<Enter>d" + "CW150<Enter>CDt.txt<Enter>E" +  // a BAC table
            "FB03-01-1992<Enter>F03-20-1992<Enter>AD" +           // a Form 90 record
            "IE" + "E");
  auto run = RunProgram({"--script", (elsewhere.path() / "keys.txt").string()}, elsewhere.path());
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_THAT(ReadFile(dir / "t.txt"), HasSubstr("BAC based on sex, weight"));
  EXPECT_THAT(ReadFile(dir / "match.f90"), StartsWith("            03011992 03201992"));
  // Nothing was made anywhere else: not where the program started, not
  // beside the directory, not at its path cut short.
  EXPECT_EQ(Names(elsewhere.path()), std::vector<std::string>{"keys.txt"});
  EXPECT_EQ(Names(base.path()), std::vector<std::string>{"shared data"});
  EXPECT_EQ(Names(base.path() / "shared data"), std::vector<std::string>{"clinic gavrol files"});
  // Field 1 holds its first 20 characters, for information.
  EXPECT_EQ(ReadFile(dir / "SETUP.DAT").substr(0, 20), path.substr(0, 20));

  // The next start, from the same place, finds it the same way.
  auto again = RunProgram({"--script", (elsewhere.path() / "keys.txt").string()}, elsewhere.path());
  EXPECT_EQ(again.status, 0) << again.out;
  EXPECT_EQ(Names(elsewhere.path()), std::vector<std::string>{"keys.txt"});
}

TEST(SystemDirectory, ChangedOnTheConfigurationScreenIsUsedWhole) {
  SystemCopy system;
  const fs::path dir = system.path() / "a b" / "c";  // with a blank, longer than 20
  fs::create_directories(dir);
  for (const char* name : {"SETUP.DAT", "ALCONT.DAT", "info.bac", "prose.txt"}) {
    fs::copy(system.path() / name, dir / name);
  }
  auto run = RunProgram({"--script", system.Script("tdGD" + dir.string() + "<Enter>E" +
                                                   "CW150<Enter>CDt.txt<Enter>EE")},
                        system.path());
  ASSERT_EQ(run.status, 0) << run.out;
  EXPECT_TRUE(fs::exists(dir / "t.txt"));
  EXPECT_FALSE(fs::exists(system.path() / "a"));
  EXPECT_EQ(Names(system.path() / "a b"), std::vector<std::string>{"c"});
}

// A report's file name that stands for a file of the system is refused like
// a bad name; the file stays as it was, and the next start finds it.
TEST(ReportDestinations, TheFilesOfTheSystemAreRefused) {
  struct Case {
    const char* what;
    std::string keys;  // from the main menu to the file name prompt
    const char* name;
    const char* back;  // on the screen that comes back after the box
  };
  const Case cases[] = {
      {"BAC tables over the library", "CW150<Enter>CD", "ALCONT.DAT", "BAC Table"},
      {"BAC tables over the settings", "CW150<Enter>CD", "./SETUP.DAT", "BAC Table"},
      {"summary sheet over the information tables", "FB03-01-1992<Enter>F03-20-1992<Enter>OD",
       "info.bac", "Destination"},
      {"summary sheet over the prose", "FB03-01-1992<Enter>F03-20-1992<Enter>OD", "prose.txt",
       "Destination"},
      {"weekly report over the records", "WW150<Enter>SD", "match.f90", "Destination"},
      {"Form 90 record appended to the library", "FB03-01-1992<Enter>F03-20-1992<Enter>AO",
       "ALCONT.DAT", "Form 90"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SystemCopy system;
    WriteFile(system.path() / "match.f90", "earlier records\r\n");
    std::vector<std::string> before;
    for (const char* name : {"SETUP.DAT", "ALCONT.DAT", "info.bac", "prose.txt", "match.f90"}) {
      before.push_back(ReadFile(system.path() / name));
    }
    auto run = RunProgram({"--script", system.Script("td" + c.keys + c.name + "<Enter>")},
                          system.path());
    EXPECT_EQ(run.status, 0);
    const auto screen = DumpLines(run.out);
    EXPECT_THAT(screen[6], HasSubstr("Invalid filename.  Filenames must be accepatable DOS"))
        << run.out;
    std::size_t i = 0;
    for (const char* name : {"SETUP.DAT", "ALCONT.DAT", "info.bac", "prose.txt", "match.f90"}) {
      EXPECT_EQ(ReadFile(system.path() / name), before[i++]) << name;
    }
    // A key, and the screen's own menu is back; the next start asks for nothing.
    auto on = RunProgram({"--script", system.Script("td" + c.keys + c.name + "<Enter> ")},
                         system.path());
    EXPECT_THAT(on.out, HasSubstr(c.back)) << on.out;
    EXPECT_THAT(on.out, ::testing::Not(HasSubstr("Invalid filename"))) << on.out;
    auto next = RunProgram({"--script", system.Script("t")}, system.path());
    EXPECT_THAT(next.out, HasSubstr("Please let us know of any comments")) << next.out;
  }
  // Appending a record to match.f90 under Other File is what it is for.
  SystemCopy system;
  auto run = RunProgram(
      {"--script", system.Script("tdFB03-01-1992<Enter>F03-20-1992<Enter>AOmatch.f90<Enter>")},
      system.path());
  EXPECT_THAT(ReadFile(system.path() / "match.f90"), StartsWith("            03011992"));
}

// A name in a directory that is not there: the path box names the directory
// and returns, after a key, to the screen's menu, with the run's data kept.
TEST(ReportDestinations, ANameInAMissingDirectoryReturnsToTheMenu) {
  SystemCopy system;
  const std::string table = "CNPat<Enter>W150<Enter>CD";
  auto box = RunProgram({"--script", system.Script("td" + table + "nodir/x.txt<Enter>")},
                        system.path());
  const auto screen = DumpLines(box.out);
  EXPECT_THAT(screen[6], HasSubstr("Path for Gavrol configuration files cannot be found."));
  EXPECT_THAT(screen[7], HasSubstr("Please locate the Gavrol files to path "));
  EXPECT_THAT(screen[9], HasSubstr("Press any key to continue."));
  EXPECT_THAT(screen[11], HasSubstr("Directory: " + system.path().string() + "/nodir"));
  EXPECT_THAT(box.out, ::testing::Not(HasSubstr("Abort Gavrol")));

  // The key, then the same person's table to a name that works.
  auto run = RunProgram(
      {"--script", system.Script("td" + table + "nodir/x.txt<Enter> CDx.txt<Enter>")},
      system.path());
  EXPECT_THAT(run.out, HasSubstr("BAC Table")) << run.out;
  EXPECT_FALSE(fs::exists(system.path() / "nodir"));
  EXPECT_THAT(ReadFile(system.path() / "x.txt"), HasSubstr("\r\nPat\r\n"));
}

// Runs the program as the unprivileged user `nobody` (permission bits do
// not stop root), in `cwd`, on the script `keys`; returns standard output
// and error.
struct Unprivileged {
  int status;
  std::string out;
  std::string err;
};
Unprivileged RunAsNobody(const fs::path& cwd, const fs::path& keys, const fs::path& capture) {
  const std::string command = "cd '" + cwd.string() +
                              "' && setpriv --reuid=65534 --regid=65534 --clear-groups '" +
                              GAVROL_BINARY + "' --script '" + keys.string() + "' >'" +
                              (capture / "out").string() + "' 2>'" + (capture / "err").string() + "'";
  const int status = std::system(command.c_str());
  return {WEXITSTATUS(status), ReadFile(capture / "out"), ReadFile(capture / "err")};
}

bool HaveSetpriv() { return std::system("command -v setpriv >/dev/null 2>&1") == 0 && getuid() == 0; }

TEST(UnwritableSystemFiles, ThePromptOrTheBoxNamesThemAndTheHintIsOnStandardError) {
  if (!HaveSetpriv()) GTEST_SKIP() << "needs root and setpriv to run as nobody";
  TempDir work;
  fs::permissions(work.path(), fs::perms::all);  // nobody may write the captures
  const fs::path installed = work.path() / "installed";  // as the package installs them
  fs::copy(GAVROL_SYSTEM_DIR, installed, fs::copy_options::recursive);
  const fs::path cwd = work.path() / "readonly";
  fs::create_directory(cwd);
  fs::permissions(installed, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                 fs::perms::others_read | fs::perms::others_exec);
  for (const auto& entry : fs::directory_iterator(installed)) {
    fs::permissions(entry.path(), fs::perms::owner_read | fs::perms::owner_write |
                                      fs::perms::group_read | fs::perms::others_read);
  }
  const fs::path keys = work.path() / "keys.txt";
  fs::permissions(cwd, fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);

  // Started in a directory nobody may write: the prompt, nothing made there.
  WriteFile(keys, "t");
  auto prompt = RunAsNobody(cwd, keys, work.path());
  EXPECT_THAT(prompt.out, HasSubstr("Gavrol FILES CANNOT BE FOUND")) << prompt.out;
  EXPECT_THAT(prompt.out, ::testing::Not(HasSubstr("write-protected")));
  EXPECT_TRUE(fs::is_empty(cwd));
  EXPECT_THAT(prompt.err, HasSubstr(cwd.string() + " cannot be written"));
  EXPECT_THAT(prompt.err, HasSubstr("gavrol --init DIR"));

  // Given the installed, read-only files: the box names the file, and
  // Abort leaves the hint on standard error.
  WriteFile(keys, "t" + installed.string() + "/<Enter>");
  auto box = RunAsNobody(cwd, keys, work.path());
  EXPECT_THAT(box.out, HasSubstr("is write-protected.")) << box.out;
  EXPECT_THAT(box.out, HasSubstr("File: " + installed.string() + "/SETUP.DAT"));
  WriteFile(keys, "t" + installed.string() + "/<Enter>A");
  auto aborted = RunAsNobody(cwd, keys, work.path());
  EXPECT_EQ(aborted.status, 1);
  EXPECT_THAT(aborted.err, HasSubstr(installed.string() + " cannot be written"));
  EXPECT_THAT(aborted.err, HasSubstr("gavrol --init DIR"));
}

}  // namespace
}  // namespace gavrol
