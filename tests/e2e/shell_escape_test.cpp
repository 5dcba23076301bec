// Shell to DOS on a real terminal and without one.
#include <chrono>
#include <string>
#include <thread>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/run_program.h"
#include "support/tmux.h"

namespace gavrol {
namespace {

using testing::HaveTmux;
using testing::RunProgram;
using testing::SystemCopy;
using testing::Tmux;
using ::testing::HasSubstr;
using ::testing::Not;

// The terminal's earlier text is gone before the shell's first line, and
// the menu comes back when the shell ends.
TEST(ShellEscapeTest, TheShellStartsOnAClearedScreen) {
  GAVROL_SKIP_WITHOUT_TMUX();
  SystemCopy system;
  Tmux tmux(system.path().string(), "printf 'EARLIER-TERMINAL-TEXT\\n'; env SHELL=/bin/sh PS1='$ ' " +
                                        std::string(GAVROL_BINARY));
  ASSERT_TRUE(tmux.StartToMainMenu()) << tmux.Screen();
  tmux.Keys("S");
  ASSERT_TRUE(tmux.WaitFor("Type EXIT to return to Gavrol.")) << tmux.Screen();
  ASSERT_TRUE(tmux.WaitFor("\n$")) << tmux.Screen();  // the prompt
  const std::string screen = tmux.Screen();
  EXPECT_THAT(screen, Not(HasSubstr("EARLIER-TERMINAL-TEXT"))) << screen;
  EXPECT_THAT(screen, ::testing::StartsWith("Type EXIT to return to Gavrol.\n")) << screen;
  tmux.Keys("exit Enter");
  ASSERT_TRUE(tmux.WaitFor("Gavrol Main Menu")) << tmux.Screen();
  tmux.Keys("E");
}

TEST(ShellEscapeTest, AShellThatCannotStartIsNamed) {
  SystemCopy system;
  auto run = RunProgram({"--script", system.Script("tdS")}, system.path(),
                        {"SHELL=/nonexistent/shell"});
  const auto screen = testing::DumpLines(run.out);
  EXPECT_EQ(screen[0], "Type EXIT to return to Gavrol.");
  EXPECT_EQ(screen[2], "The shell could not be started:");
  EXPECT_EQ(screen[3], "/nonexistent/shell: No such file or directory");
  EXPECT_EQ(screen[5], "Press any key to return to the main menu.");
  auto back = RunProgram({"--script", system.Script("tdS ")}, system.path(),
                         {"SHELL=/nonexistent/shell"});
  EXPECT_THAT(back.out, HasSubstr("Gavrol Main Menu"));
}

}  // namespace
}  // namespace gavrol
