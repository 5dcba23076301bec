// The real program on a real terminal under stress: tmux runs it, signals end
// it at every kind of screen, the window shrinks to tiny sizes and grows back
// in the middle of a screen, and it runs under the terminal types and locales
// people have. Each time the terminal is left sane (canonical input, echo,
// signals), the files are closed (nothing half-written is left) and nothing
// on disk changes that the user did not save.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <thread>

#include "support/run_program.h"
#include "support/tmux.h"

namespace gavrol {
namespace {

using ::testing::ContainsRegex;
using ::testing::HasSubstr;
using testing::ReadFile;
using testing::SystemCopy;

std::string Capture(const std::string& command) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return out;
  std::array<char, 4096> buffer;
  std::size_t n;
  while ((n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0) out.append(buffer.data(), n);
  pclose(pipe);
  return out;
}

// The program in a tmux window of its own, started by a shell that records
// its exit status and the terminal's modes afterwards.
class Terminal {
 public:
  Terminal(const SystemCopy& system, const std::string& env)
      : system_(system),
        socket_("gavrol-stress-" + std::to_string(getpid()) + "-" + std::to_string(++count_)) {
    const std::string command = "sh -c '" + env + " " + GAVROL_BINARY +
                                "; echo status=\\$? > status.txt; stty -a > stty.txt'";
    Run("new-session -d -x 80 -y 25 -c '" + system.path().string() + "' \"" + command + "\"");
    Run("set-option -g remain-on-exit on");
  }
  ~Terminal() { Run("kill-server"); }

  std::string Run(const std::string& args) {
    return Capture("tmux -L " + socket_ + " " + args + " 2>&1");
  }
  std::string Screen() { return Run("capture-pane -p"); }
  void Keys(const std::string& keys) { Run("send-keys " + keys); }
  bool WaitFor(const std::string& text, bool present = true) {
    for (int i = 0; i < 300; ++i) {
      if ((Screen().find(text) != std::string::npos) == present) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }
  // The program: the child of the pane's shell.
  int ProgramPid() {
    const int pane = std::stoi(Run("display-message -p '#{pane_pid}'"));
    const std::string pid = Capture("pgrep -P " + std::to_string(pane));
    return pid.empty() ? -1 : std::stoi(pid);
  }
  // Waits until the program has ended; its exit status and terminal modes.
  std::string Status() {
    for (int i = 0; i < 300 && ReadFile(system_.path() / "stty.txt").empty(); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return ReadFile(system_.path() / "status.txt");
  }
  std::string Modes() { return ReadFile(system_.path() / "stty.txt"); }

 private:
  static inline int count_ = 0;
  const SystemCopy& system_;
  std::string socket_;
};

void ExpectSaneModes(const std::string& modes) {
  EXPECT_THAT(modes, ContainsRegex("(^|\\s)icanon\\s"));
  EXPECT_THAT(modes, ContainsRegex("(^|\\s)echo\\s"));
  EXPECT_THAT(modes, ContainsRegex("(^|\\s)isig\\s"));
  EXPECT_THAT(modes, ContainsRegex("(^|\\s)icrnl\\s"));
}

// Files other than those a run may leave: the replaced files' new copies
// must be gone once the program has unwound.
void ExpectNoCopiesLeft(const SystemCopy& system) {
  for (const auto& entry : std::filesystem::directory_iterator(system.path())) {
    EXPECT_NE(entry.path().extension(), ".new") << entry.path();
  }
}

// A screen to be interrupted: the keys that reach it from the main menu and
// a text it shows.
struct Place {
  const char* what;
  const char* keys;  // tmux send-keys arguments
  const char* shows;
};

const Place kPlaces[] = {
    {"main menu", "", "Gavrol Main Menu"},
    {"a field being typed", "C N Bob", "Bob"},
    {"the library display", "A D", "Press ENTER to exit."},
    {"an unsaved information table edit", "I E 1 Enter 'Not saved' Enter", "Edit which entry"},
    {"the weekly drink data", "W D", "Add drink"},
    {"the configuration screen", "G C", "Configure Gavrol System"},
    {"a bad-data message", "F I", "Insufficient or incorrect data"},
};

TEST(TerminalStress, EndSignalsAtEveryScreenRestoreTheTerminalAndCloseTheFiles) {
  GAVROL_SKIP_WITHOUT_TMUX();
  int tried = 0;
  for (const int signal : {SIGTERM, SIGHUP, SIGINT}) {
    for (const Place& place : kPlaces) {
      SCOPED_TRACE(std::string(strsignal(signal)) + " at " + place.what);
      SystemCopy system;
      const std::string info = ReadFile(system.path() / "info.bac");
      const std::string library = ReadFile(system.path() / "ALCONT.DAT");
      Terminal terminal(system, "env TERM=xterm-256color");
      ASSERT_TRUE(terminal.WaitFor("Press any key to continue.")) << terminal.Screen();
      terminal.Keys("x");
      // Keys typed before the distribution screen is up are discarded by it.
      terminal.WaitFor("Please let us know of any comments");
      terminal.Keys("x");
      ASSERT_TRUE(terminal.WaitFor("Gavrol Main Menu")) << terminal.Screen();
      if (*place.keys != '\0') terminal.Keys(place.keys);
      ASSERT_TRUE(terminal.WaitFor(place.shows)) << terminal.Screen();
      const int pid = terminal.ProgramPid();
      ASSERT_GT(pid, 0);
      ASSERT_EQ(::kill(pid, signal), 0);
      EXPECT_EQ(terminal.Status(), "status=" + std::to_string(128 + signal) + "\n");
      ExpectSaneModes(terminal.Modes());
      EXPECT_EQ(ReadFile(system.path() / "info.bac"), info);
      EXPECT_EQ(ReadFile(system.path() / "ALCONT.DAT"), library);
      ExpectNoCopiesLeft(system);
      ++tried;
    }
  }
  std::printf("signals: SIGTERM, SIGHUP and SIGINT at %zu screens, %d runs\n", std::size(kPlaces),
              tried);
}

TEST(TerminalStress, TinyWindowsMidScreenAndBackLoseNothing) {
  GAVROL_SKIP_WITHOUT_TMUX();
  SystemCopy system;
  Terminal terminal(system, "env TERM=xterm-256color");
  ASSERT_TRUE(terminal.WaitFor("Press any key to continue."));
  terminal.Keys("x");
  // Keys typed before the distribution screen is up are discarded by it.
  terminal.WaitFor("Please let us know of any comments");
  terminal.Keys("x");
  ASSERT_TRUE(terminal.WaitFor("Gavrol Main Menu"));
  // Half-way through typing a name on the BAC table screen.
  terminal.Keys("C N Al");
  ASSERT_TRUE(terminal.WaitFor("Al"));
  for (const char* size : {"-x 1 -y 1", "-x 10 -y 3", "-x 79 -y 25", "-x 80 -y 24", "-x 2 -y 50",
                           "-x 200 -y 60", "-x 40 -y 12"}) {
    terminal.Run(std::string("resize-window ") + size);
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    terminal.Keys("i");  // typed while the window is too small
  }
  terminal.Run("resize-window -x 80 -y 25");
  terminal.Keys("ce Enter");
  // Every key typed on the way reached the field; the screen is whole again.
  ASSERT_TRUE(terminal.WaitFor("Aliiiiiiice")) << terminal.Screen();
  EXPECT_THAT(terminal.Screen(), HasSubstr("BAC Table"));
  terminal.Keys("E");
  ASSERT_TRUE(terminal.WaitFor("Gavrol Main Menu"));
  terminal.Keys("E");
  EXPECT_EQ(terminal.Status(), "status=0\n");
  ExpectSaneModes(terminal.Modes());
}

TEST(TerminalStress, TerminalTypesAndLocales) {
  GAVROL_SKIP_WITHOUT_TMUX();
  int tried = 0;
  for (const char* term : {"xterm-256color", "screen", "tmux-256color", "linux", "vt100", "dumb"}) {
    for (const char* lang : {"C", "C.UTF-8"}) {
      SCOPED_TRACE(std::string(term) + " " + lang);
      SystemCopy system;
      const std::string setup = ReadFile(system.path() / "SETUP.DAT");
      Terminal terminal(system, std::string("env TERM=") + term + " LANG=" + lang + " LC_ALL=" + lang);
      ++tried;
      if (std::string(term) == "dumb") {
        // No cursor addressing: a clear refusal, and the terminal as it was.
        const std::string status = terminal.Status();
        EXPECT_EQ(status, "status=70\n");
        ExpectSaneModes(terminal.Modes());
        EXPECT_EQ(ReadFile(system.path() / "SETUP.DAT"), setup);
        continue;
      }
      ASSERT_TRUE(terminal.WaitFor("Press any key to continue.")) << terminal.Screen();
      terminal.Keys("x");
      // Keys typed before the distribution screen is up are discarded by it.
      terminal.WaitFor("Please let us know of any comments");
      terminal.Keys("x");
      ASSERT_TRUE(terminal.WaitFor("Gavrol Main Menu")) << terminal.Screen();
      terminal.Keys("Down Down Up Enter");
      ASSERT_TRUE(terminal.WaitFor("Calculate Standard Drinks")) << terminal.Screen();
      terminal.Keys("F1");
      ASSERT_TRUE(terminal.WaitFor("Gavrol Main Menu")) << terminal.Screen();
      terminal.Keys("E");
      EXPECT_EQ(terminal.Status(), "status=0\n");
      ExpectSaneModes(terminal.Modes());
    }
  }
  std::printf("terminals: %d runs over 6 terminal types and 2 locales\n", tried);
}

}  // namespace
}  // namespace gavrol
