// The real program on a real terminal: tmux runs it in an 80 x 25 window,
// types at it as a person would, and reads the screen back.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <thread>

#include "support/run_program.h"
#include "support/tmux.h"

namespace gavrol {
namespace {

using testing::Capture;
using testing::HaveTmux;
using testing::ReadFile;
using testing::Tmux;
using testing::SystemCopy;
using ::testing::HasSubstr;
using ::testing::ContainsRegex;
using ::testing::Not;



TEST(TerminalTest, StartUpMenuF1AndExit) {
  GAVROL_SKIP_WITHOUT_TMUX();
  SystemCopy system;
  Tmux tmux(system.path().string(), "env SHELL=/bin/sh " + std::string(GAVROL_BINARY));
  ASSERT_TRUE(tmux.WaitFor("Press any key to continue.")) << tmux.Screen();
  EXPECT_THAT(tmux.Screen(), HasSubstr("Version 2.01"));
  EXPECT_THAT(tmux.Screen(), HasSubstr("Alcohol Research and Clinical Calculation Tool"));
  tmux.Keys("x");
  ASSERT_TRUE(tmux.WaitFor("Please let us know of any comments")) << tmux.Screen();
  EXPECT_THAT(tmux.Screen(), HasSubstr("┌──"));
  tmux.Keys("x");
  ASSERT_TRUE(tmux.WaitFor("Gavrol Main Menu")) << tmux.Screen();
  tmux.Keys("Down Down Up");
  tmux.Keys("d");
  ASSERT_TRUE(tmux.WaitFor("Please let us know of any comments")) << tmux.Screen();
  tmux.Keys("F1");
  ASSERT_TRUE(tmux.WaitFor("Gavrol Main Menu")) << tmux.Screen();
  // The shell escape: its line, a shell, and back to the menu on exit.
  tmux.Keys("S");
  ASSERT_TRUE(tmux.WaitFor("Type EXIT to return to Gavrol.")) << tmux.Screen();
  tmux.Keys("'echo shell-$((6*7))' Enter");
  ASSERT_TRUE(tmux.WaitFor("shell-42")) << tmux.Screen();
  tmux.Keys("exit Enter");
  ASSERT_TRUE(tmux.WaitFor("Gavrol Main Menu")) << tmux.Screen();
  tmux.Keys("E");
  for (int i = 0; i < 200 && !tmux.PaneDead(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
  EXPECT_TRUE(tmux.PaneDead());
  EXPECT_THAT(tmux.Screen(), Not(HasSubstr("Gavrol Main Menu")));
}

TEST(TerminalTest, SmallWindowAskedToGrowThenCarriesOn) {
  GAVROL_SKIP_WITHOUT_TMUX();
  SystemCopy system;
  Tmux tmux(system.path().string(), std::string(GAVROL_BINARY));
  ASSERT_TRUE(tmux.StartToMainMenu()) << tmux.Screen();
  tmux.Run("resize-window -x 70 -y 20");
  ASSERT_TRUE(tmux.WaitFor("Gavrol Main Menu", false)) << tmux.Screen();
  EXPECT_THAT(tmux.Screen(), HasSubstr("80"));
  tmux.Run("resize-window -x 80 -y 25");
  ASSERT_TRUE(tmux.WaitFor("Gavrol Main Menu")) << tmux.Screen();
  tmux.Keys("Down");
  EXPECT_TRUE(tmux.WaitFor("Exit Gavrol Program"));
}

TEST(TerminalTest, TerminateLeavesASaneTerminal) {
  GAVROL_SKIP_WITHOUT_TMUX();
  SystemCopy system;
  const std::string stty = (system.path() / "stty.txt").string();
  Tmux tmux(system.path().string(),
            "sh -c '" + std::string(GAVROL_BINARY) + "; echo status=\\$? > status.txt; stty -a > " + stty + "'");
  ASSERT_TRUE(tmux.StartToMainMenu()) << tmux.Screen();
  // The program is the child of the pane's shell.
  std::string pid = Capture("pgrep -P " + std::to_string(tmux.PanePid()));
  ASSERT_FALSE(pid.empty());
  ASSERT_EQ(std::system(("kill -TERM " + pid).c_str()), 0);
  for (int i = 0; i < 200 && ReadFile(stty).empty(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
  std::string modes = ReadFile(stty);
  EXPECT_THAT(modes, ContainsRegex("(^|\\s)icanon\\s"));
  EXPECT_THAT(modes, ContainsRegex("(^|\\s)echo\\s"));
  EXPECT_THAT(modes, ContainsRegex("(^|\\s)isig\\s"));
  EXPECT_EQ(ReadFile(system.path() / "status.txt"), "status=143\n");
}


TEST(TerminalTest, AddFindAndDeleteABeverage) {
  GAVROL_SKIP_WITHOUT_TMUX();
  SystemCopy system;
  const std::string before = ReadFile(system.path() / "ALCONT.DAT");
  Tmux tmux(system.path().string(), std::string(GAVROL_BINARY));
  ASSERT_TRUE(tmux.StartToMainMenu()) << tmux.Screen();
  tmux.Keys("A");
  ASSERT_TRUE(tmux.WaitFor("Beverage Library")) << tmux.Screen();
  tmux.Keys("M");
  ASSERT_TRUE(tmux.WaitFor("Beverage Library Editor")) << tmux.Screen();
  tmux.Keys("A");
  ASSERT_TRUE(tmux.WaitFor("wish to add.")) << tmux.Screen();
  tmux.Keys("'Zzgavrol Test Ale' Enter 4.5 Enter");
  ASSERT_TRUE(tmux.WaitFor("Exit Library Editor")) << tmux.Screen();
  tmux.Keys("E");
  ASSERT_TRUE(tmux.WaitFor("Look Up Beverage")) << tmux.Screen();
  tmux.Keys("L");
  ASSERT_TRUE(tmux.WaitFor("Beverage:")) << tmux.Screen();
  tmux.Keys("zzgav Enter");
  ASSERT_TRUE(tmux.WaitFor("Zzgavrol Test Ale")) << tmux.Screen();
  EXPECT_THAT(tmux.Screen(), HasSubstr("4.5 %"));
  tmux.Keys("x");
  ASSERT_TRUE(tmux.WaitFor("Look Up Beverage")) << tmux.Screen();
  tmux.Keys("M");
  ASSERT_TRUE(tmux.WaitFor("Beverage Library Editor")) << tmux.Screen();
  tmux.Keys("D");
  ASSERT_TRUE(tmux.WaitFor("Delete Beverage")) << tmux.Screen();
  tmux.Keys("C");
  ASSERT_TRUE(tmux.WaitFor("wish to delete.")) << tmux.Screen();
  tmux.Keys("Zzgav Enter");
  ASSERT_TRUE(tmux.WaitFor("Delete this beverage (y/n)?")) << tmux.Screen();
  tmux.Keys("y");
  ASSERT_TRUE(tmux.WaitFor("Select beverage by number")) << tmux.Screen();
  tmux.Keys("E");
  ASSERT_TRUE(tmux.WaitFor("Exit Library Editor")) << tmux.Screen();
  tmux.Keys("E");
  ASSERT_TRUE(tmux.WaitFor("Look Up Beverage")) << tmux.Screen();
  tmux.Keys("E");
  ASSERT_TRUE(tmux.WaitFor("Gavrol Main Menu")) << tmux.Screen();
  // Added, sorted in, deleted and sorted again: the library as it was.
  EXPECT_EQ(ReadFile(system.path() / "ALCONT.DAT"), before);
}


TEST(TerminalTest, BacTableToAFile) {
  GAVROL_SKIP_WITHOUT_TMUX();
  SystemCopy system;
  Tmux tmux(system.path().string(), std::string(GAVROL_BINARY));
  ASSERT_TRUE(tmux.StartToMainMenu()) << tmux.Screen();
  tmux.Keys("C");
  ASSERT_TRUE(tmux.WaitFor("BAC Table")) << tmux.Screen();
  tmux.Keys("N 'Test Client' Enter G W 160 Enter");
  ASSERT_TRUE(tmux.WaitFor("160.00 pounds")) << tmux.Screen();
  tmux.Keys("C");
  ASSERT_TRUE(tmux.WaitFor("Destination")) << tmux.Screen();
  tmux.Keys("D");
  ASSERT_TRUE(tmux.WaitFor("Filename:")) << tmux.Screen();
  tmux.Keys("table.txt Enter");
  ASSERT_TRUE(tmux.WaitFor("Create Table")) << tmux.Screen();
  std::string table = ReadFile(system.path() / "table.txt");
  EXPECT_THAT(table, ::testing::StartsWith(" \r\nBAC based on sex, weight, number of SDUs and time taken to consume\r\n"));
  EXPECT_THAT(table, HasSubstr("\r\nTest Client\r\nID: \r\n 160 pounds\r\nMale\r\n"));
  // Four SDUs: 93.75 rounds to 94, then 16 less an hour, never below 0.
  EXPECT_THAT(table, HasSubstr("\r\n 4      94   78   62   46   30   14    0    0"));
  EXPECT_THAT(table, HasSubstr("\r\n\f\r\n"));
}


TEST(TerminalTest, ConfiguredUnitsReachTheCalculatorsAtOnce) {
  GAVROL_SKIP_WITHOUT_TMUX();
  SystemCopy system;
  const std::string setup = ReadFile(system.path() / "SETUP.DAT");
  Tmux tmux(system.path().string(), std::string(GAVROL_BINARY));
  ASSERT_TRUE(tmux.StartToMainMenu()) << tmux.Screen();
  tmux.Keys("G");
  ASSERT_TRUE(tmux.WaitFor("Configure Gavrol System")) << tmux.Screen();
  tmux.Keys("S");
  ASSERT_TRUE(tmux.WaitFor("Drink Units")) << tmux.Screen();
  tmux.Keys("B");
  ASSERT_TRUE(tmux.WaitFor("British")) << tmux.Screen();
  tmux.Keys("W");
  ASSERT_TRUE(tmux.WaitFor("Kilograms")) << tmux.Screen();
  tmux.Keys("E");  // for this run only
  ASSERT_TRUE(tmux.WaitFor("Gavrol Main Menu")) << tmux.Screen();
  tmux.Keys("P");
  ASSERT_TRUE(tmux.WaitFor("Standard Drink Units: British")) << tmux.Screen();
  EXPECT_THAT(tmux.Screen(), HasSubstr("8 grams"));
  EXPECT_THAT(tmux.Screen(), HasSubstr("kilograms"));
  // Start-up rewrote field 1 only; "Enter Gavrol Program" wrote nothing.
  std::string now = ReadFile(system.path() / "SETUP.DAT");
  EXPECT_EQ(now.substr(20), setup.substr(20));
}

}  // namespace
}  // namespace gavrol
