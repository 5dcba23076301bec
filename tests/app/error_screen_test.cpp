#include "app/error_screen.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/numbers.h"
#include "support/app_program.h"

namespace gavrol {
namespace {

using testing::AppProgram;
using testing::Row;
using ::testing::HasSubstr;

// The text at column 7 of an error box row.
std::string BoxText(const MemoryConsole& console, int row) {
  std::string text = Row(console, row);
  const std::string bar = "│";
  std::size_t start = text.find(bar);
  std::size_t end = text.rfind(bar);
  if (start == std::string::npos || end == start) return text;
  text = text.substr(start + bar.size() + 1, end - start - bar.size() - 1);
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

TEST(ErrorScreenTest, StepsThatAreSkippedAfterAKey) {
  struct Case {
    const char* name;
    int code;
    std::vector<std::string> rows;  // rows 7 to 10
  };
  const Case cases[] = {
      {"division by zero",
       kDivisionByZero,
       {"This operation has resulted in division by Zero.",
        "Please check the values you have entered and retry.", "", "Strike any key to continue."}},
      {"overflow",
       kOverflow,
       {"This operation has resulted in an overflow.",
        "Please check the values you have entered and retry.", "", "Strike any key to continue."}},
      {"bad file name",
       kBadFileName,
       {"Invalid filename.  Filenames must be accepatable DOS", "filenames.", "",
        "Press any key to continue."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AppProgram app;
    app.console.Type("k");
    int after = 0;
    bool completed = app.program.Run([&] {
      ++after;
      throw RuntimeError(c.code);
    });
    EXPECT_FALSE(completed);
    EXPECT_EQ(after, 1);  // skipped, not retried
    EXPECT_EQ(app.console.key_waits(), 1);
    EXPECT_THAT(Row(app.console, 6), HasSubstr("Error:"));
    EXPECT_EQ(app.console.screen().At(6, 38).fg, app.program.settings.ForegroundColor + 16);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(BoxText(app.console, 7 + i), c.rows[static_cast<std::size_t>(i)]);
    EXPECT_EQ(app.program.bad_file_name_marker, c.code == kBadFileName ? "X" : "");
  }
}

TEST(ErrorScreenTest, DivisionSkipsTheStepAndTheNextOneRuns) {
  AppProgram app;
  app.console.Type("k");
  long double stored = 7;
  app.program.Run([&] { stored = Divide(1, 0); });
  EXPECT_EQ(stored, 7);  // the divided result is not stored
}

TEST(ErrorScreenTest, ContinueRetriesAndAbortEnds) {
  struct Case {
    int code;
    std::string row7;
    std::string row8;
  };
  const std::string path = "/data/gavrol/";
  const Case cases[] = {
      {kDeviceIoError, "Device fault error: Please make sure that the printer is on", "and has paper"},
      {kOutOfPaper, "Device fault error: Please make sure that the printer is on", "and has paper"},
      {kDeviceFault, "Device fault error: Please make sure that the printer is on", "and has paper"},
      {kDiskNotReady, "Disk not ready in drive/path " + path, ""},
      {kPathNotFound, "Path for Gavrol configuration files cannot be found.",
       "Please locate the Gavrol files to path " + path},
      {kFileNotFound, "Path for Gavrol configuration files cannot be found.",
       "Please locate the Gavrol files to path " + path},
      {kDiskFull, "Disk in drive " + path + " is full.", "This situation MUST be remedied to continue,"},
      {kPermissionDenied, "The disk in drive " + path + " is write-protected.",
       "Please check the disk and correct."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    AppProgram app;
    app.program.settings.SystemPath = path;
    app.console.Type("c");  // Continue
    app.console.Type(Key::Char(kEnter));  // the bar starts on Abort
    int attempts = 0;
    try {
      app.program.Run([&] {
        ++attempts;
        throw RuntimeError(c.code);
      });
      FAIL() << "Abort must end the program";
    } catch (const ProgramEnd& end) {
      EXPECT_EQ(end.status, 1);
      EXPECT_EQ(end.lines.front(), c.row7);
    }
    EXPECT_EQ(attempts, 2);
    EXPECT_EQ(BoxText(app.console, 7), c.row7);
    EXPECT_EQ(BoxText(app.console, 8), c.row8);
    // The Action menu over the bottom of the box.
    EXPECT_EQ(Row(app.console, 16).substr(0, 19), std::string(19, ' '));
    EXPECT_THAT(Row(app.console, 16), HasSubstr("│   Action   │"));
    EXPECT_THAT(Row(app.console, 18), HasSubstr("│Abort Gavrol│"));
    EXPECT_THAT(Row(app.console, 19), HasSubstr("│Continue    │"));
  }
}

TEST(ErrorScreenTest, OtherErrorsAreReportedAndEndTheProgramAtOnce) {
  AppProgram app;
  RuntimeError error(kIllegalFunctionCall);
  try {
    app.program.Run([&] { throw error; });
    FAIL();
  } catch (const ProgramEnd& end) {
    EXPECT_EQ(end.status, 1);
    ASSERT_EQ(end.lines.size(), 2u);
  }
  EXPECT_EQ(app.console.key_waits(), 0);
  EXPECT_EQ(BoxText(app.console, 7), "Please report error # 5");
  // Numbers as the console writes them: a sign place, the digits, a blank.
  std::string counter = "At program counter #" + PlainNumber(static_cast<float>(error.location()));
  counter.pop_back();
  EXPECT_EQ(BoxText(app.console, 8), counter);
}

TEST(ErrorScreenTest, RealFaults) {
  testing::TempDir dir;
  struct Case {
    const char* name;
    std::string file;
    int code;
  };
  const Case cases[] = {
      {"a missing directory", dir.prefix() + "missing/out.txt", kPathNotFound},
      {"a directory where a file should be", dir.path().string(), kBadFileName},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AppProgram app;
    app.console.Type("k");
    app.console.Type("A");
    TextFile file;
    try {
      file = app.program.files.OpenText(c.file, TextMode::kOutput);
    } catch (const ProgramEnd&) {
    }
    EXPECT_FALSE(file.is_open());
    if (c.code == kBadFileName) {
      EXPECT_EQ(app.program.bad_file_name_marker, "X");
    } else {
      EXPECT_EQ(BoxText(app.console, 7), "Path for Gavrol configuration files cannot be found.");
    }
  }
}

// A file or disk error names what it concerns on row 12, below the box's own
// lines, which stay as they are.
TEST(ErrorScreenTest, TheBoxNamesTheFileOrDirectoryConcerned) {
  testing::TempDir dir;
  char cwd[4096];
  ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
  const std::string long_name = "/srv/" + std::string(80, 'd') + "/ALCONT.DAT";
  struct Case {
    const char* name;
    int code;
    std::string system_path;
    std::string concerned;
    std::string row12;
    std::string last_line;  // of the lines reported on ending
  };
  const Case cases[] = {
      {"a file", kPermissionDenied, "", dir.prefix() + "ALCONT.DAT", "File: " + dir.prefix() + "ALCONT.DAT",
       "File: " + dir.prefix() + "ALCONT.DAT"},
      {"a directory", kPathNotFound, "/x/", "/x/missing", "Directory: /x/missing", "Directory: /x/missing"},
      {"nothing named, no SystemPath: the current directory", kDiskFull, "", "",
       "Directory: " + std::string(cwd), "Directory: " + std::string(cwd)},
      {"nothing named under a SystemPath: the lines name it", kDiskNotReady, "/x/", "", "",
       "Disk not ready in drive/path /x/"},
      {"a long name keeps its end, and all of it on ending", kPermissionDenied, "", long_name,
       "File: ..." + long_name.substr(long_name.size() - 60), "File: " + long_name},
      {"a control code is not sent to the terminal", kDiskFull, "", "/a\x1b[2Jb", "File: /a?[2Jb",
       "File: /a?[2Jb"},
      {"not a file error: no row", kDeviceFault, "", "/dev/lp0", "", "and has paper"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AppProgram app;
    app.program.settings.SystemPath = c.system_path;
    app.console.Type(Key::Char(kEnter));  // Abort
    try {
      app.program.Run([&] { throw RuntimeError(c.code, c.concerned); });
      ADD_FAILURE() << "Abort must end the program";
    } catch (const ProgramEnd& end) {
      ASSERT_FALSE(end.lines.empty());
      EXPECT_EQ(end.lines.back(), c.last_line);
    }
    EXPECT_EQ(BoxText(app.console, 12), c.row12);
    for (int row : {11, 13, 14}) EXPECT_EQ(BoxText(app.console, row), "");
  }
  // The platform fills it from the failing operation.
  AppProgram app;
  app.console.Type("A");
  EXPECT_THROW(app.program.files.OpenText(dir.prefix() + "no/such/out.txt", TextMode::kOutput), ProgramEnd);
  EXPECT_EQ(BoxText(app.console, 7), "Path for Gavrol configuration files cannot be found.");
  EXPECT_EQ(BoxText(app.console, 12), "Directory: " + dir.prefix() + "no/such");
}

TEST(ErrorScreenTest, ContinueAfterAFullDiskKeepsTheFileOpen) {
  AppProgram app;
  app.console.Type("C");  // Continue: the write is tried again, still full
  app.console.Type("A");
  TextFile file = app.program.files.OpenText("/dev/full", TextMode::kOutput);
  ASSERT_TRUE(file.is_open());
  EXPECT_THROW(file.WriteLine("one line"), ProgramEnd);
  EXPECT_TRUE(file.is_open());
  EXPECT_EQ(BoxText(app.console, 7), "Disk in drive " + app.program.settings.SystemPath + " is full.");
  EXPECT_EQ(BoxText(app.console, 9), "or loss of all data on the disk may result.");
}

}  // namespace
}  // namespace gavrol
