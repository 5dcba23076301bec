// The real program on a real terminal: a new user enters a short period from
// the main menu, types its days, files the summary sheet and appends the
// client record. The golden files were computed apart from the program.
#include <gtest/gtest.h>

#include <filesystem>

#include "golden.h"
#include "support/run_program.h"
#include "support/tmux.h"

namespace gavrol {
namespace {

using testing::Golden;
using testing::ReadFile;
using testing::SameText;
using testing::SystemCopy;
using testing::Tmux;

TEST(Form90TerminalTest, ANewUserEntersAPeriodAndFilesItsSheetAndRecord) {
  GAVROL_SKIP_WITHOUT_TMUX();
  if (!std::filesystem::exists(GAVROL_BINARY) || !std::filesystem::exists(GAVROL_SYSTEM_DIR)) {
    GTEST_SKIP() << "build the program and its system directory first";
  }
  SystemCopy system;
  Tmux tmux(system.path().string(), std::string(GAVROL_BINARY));
  ASSERT_TRUE(tmux.StartToMainMenu()) << tmux.Screen();

  tmux.Type("f");
  ASSERT_TRUE(tmux.WaitFor("Form 90")) << tmux.Screen();
  ASSERT_TRUE(tmux.WaitFor("Tuesday January 1, 1901")) << tmux.Screen();
  tmux.Type("n");
  tmux.Answer("Terminal Client");
  tmux.Type("c");
  tmux.Answer("TC-90");
  tmux.Type("b");
  tmux.Answer("03-01-1992");
  tmux.Type("f");
  tmux.Answer("03-15-1992");
  ASSERT_TRUE(tmux.WaitFor("Sunday March 15, 1992")) << tmux.Screen();

  tmux.Type("i");
  ASSERT_TRUE(tmux.WaitFor("Input Drink Info")) << tmux.Screen();
  tmux.Type("p");
  tmux.Answer("85");
  tmux.Type("i");
  ASSERT_TRUE(tmux.WaitFor("X to go back one day")) << tmux.Screen();
  // 1.5 on the first day, the second skipped, 3 on the third, back twice to
  // the second for 6.25, then a week ahead from the third day for -2.
  tmux.Answer("1.5");
  tmux.Keys("Enter");
  tmux.Answer("3");
  tmux.Answer("x");
  tmux.Answer("x");
  tmux.Answer("6.25");
  tmux.Answer("s");
  tmux.Answer(" -2");  // tmux would take a leading "-" for an option
  ASSERT_TRUE(tmux.WaitFor("March 10, 1992       -2.00")) << tmux.Screen();
  tmux.Answer("q");
  ASSERT_TRUE(tmux.WaitFor("X to go back one day", false)) << tmux.Screen();
  tmux.Type("e");
  ASSERT_TRUE(tmux.WaitFor("Terminal Client")) << tmux.Screen();

  tmux.Type("o");
  ASSERT_TRUE(tmux.WaitFor("Destination")) << tmux.Screen();
  tmux.Type("d");
  ASSERT_TRUE(tmux.WaitFor("Filename:")) << tmux.Screen();
  tmux.Answer("sheet.txt");
  tmux.Type("e");
  ASSERT_TRUE(tmux.WaitFor("Terminal Client")) << tmux.Screen();
  tmux.Type("a");
  ASSERT_TRUE(tmux.WaitFor("Default file: FORM90.OUT")) << tmux.Screen();
  tmux.Type("d");
  ASSERT_TRUE(tmux.WaitFor("Terminal Client")) << tmux.Screen();
  tmux.Type("e");
  ASSERT_TRUE(tmux.WaitFor("Gavrol Main Menu")) << tmux.Screen();

  EXPECT_TRUE(SameText(ReadFile(system.path() / "sheet.txt"), Golden("terminal_sheet.txt")));
  EXPECT_TRUE(SameText(ReadFile(system.path() / "match.f90"), Golden("terminal_record.txt")));
}

}  // namespace
}  // namespace gavrol
