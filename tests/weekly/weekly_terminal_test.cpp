// The real program on a real terminal: a new user enters a week from the main
// menu, summarizes it and writes its report to a disk file.
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <thread>

#include "support/run_program.h"
#include "support/tmux.h"
#include "weekly_fixture.h"

namespace gavrol {
namespace {

using testing::FirstDifference;
using testing::ReadFile;
using testing::SystemCopy;
using testing::Tmux;

TEST(WeeklyTerminalTest, ANewUserEntersAWeekAndFilesItsReport) {
  GAVROL_SKIP_WITHOUT_TMUX();
  if (!std::filesystem::exists(GAVROL_BINARY) || !std::filesystem::exists(GAVROL_SYSTEM_DIR)) {
    GTEST_SKIP() << "build the program and its system directory first";
  }
  SystemCopy system;
  Tmux tmux(system.path().string(), std::string(GAVROL_BINARY));
  ASSERT_TRUE(tmux.StartToMainMenu()) << tmux.Screen();

  tmux.Type("w");
  ASSERT_TRUE(tmux.WaitFor("Weekly Summary")) << tmux.Screen();
  tmux.Type("n");
  tmux.Answer("Weekly Test Client");
  tmux.Type("i");
  tmux.Answer("WK-0001");
  tmux.Type("g");
  tmux.Type("w");
  tmux.Answer("150");
  tmux.Type("b");
  ASSERT_TRUE(tmux.WaitFor("Any key to change, S to select.")) << tmux.Screen();
  tmux.Keys("Space Down Enter");  // Tuesday, Wednesday, Thursday
  tmux.Type("s");
  ASSERT_TRUE(tmux.WaitFor("Thursday")) << tmux.Screen();

  // The drink screen opens on the beginning day; each day's drinks in the
  // order of the fixture's week.
  tmux.Type("d");
  ASSERT_TRUE(tmux.WaitFor("A - Add drink for Thursday")) << tmux.Screen();
  const auto add = [&](const std::string& time, const std::string& sdus) {
    tmux.Type("a");
    tmux.Answer(time);
    tmux.Answer(sdus);
  };
  add("8:30p", "1");
  add("08:00P", "1");
  tmux.Type("f");
  for (auto [time, sdus] : {std::pair{"10:45p", ".5"},
                            {"7:00p", "1.5"},
                            {"7:30p", "1"},
                            {"8:15p", "2"},
                            {"9:00p", "1"},
                            {"11:00p", "1"}}) {
    add(time, sdus);
  }
  tmux.Type("f");
  add("12:00a", "1");
  add("11:45p", "3");
  tmux.Type("fff");  // Sunday, Monday, Tuesday
  add("8:01p", "1");
  tmux.Type("f");
  add("11:50p", "6");
  ASSERT_TRUE(tmux.WaitFor(" 1. 11:50P    6.00")) << tmux.Screen();
  tmux.Type("q");
  ASSERT_TRUE(tmux.WaitFor("Weekly Summary")) << tmux.Screen();

  tmux.Type("s");
  ASSERT_TRUE(tmux.WaitFor("Destination")) << tmux.Screen();
  tmux.Type("i");
  tmux.Type("d");
  ASSERT_TRUE(tmux.WaitFor("Filename:")) << tmux.Screen();
  tmux.Answer("week.txt");
  tmux.Type("s");
  ASSERT_TRUE(tmux.WaitFor("11:50 pm   6.00")) << tmux.Screen();
  tmux.Type("e");
  ASSERT_TRUE(tmux.WaitFor("Weekly Summary")) << tmux.Screen();

  const std::string written = ReadFile(system.path() / "week.txt");
  const std::string golden = testing::Golden("thursday_with_drinks.txt");
  EXPECT_EQ(written, golden) << FirstDifference(written, golden);
}

}  // namespace
}  // namespace gavrol
