// Drives the real program in a real terminal: tmux runs it in an 80 x 25
// window of a private server, types at it as a person would, and reads the
// screen back.
#pragma once

#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

namespace gavrol::testing {

inline std::string Capture(const std::string& command) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return out;
  std::array<char, 4096> buffer;
  std::size_t n;
  while ((n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0) out.append(buffer.data(), n);
  pclose(pipe);
  return out;
}

inline bool HaveTmux() { return std::system("command -v tmux >/dev/null 2>&1") == 0; }

// Under CI (CI=true) a missing tmux is a fault of the machine's set-up: the
// real-terminal runs must fail there, or a green run would hide that they
// never ran. Elsewhere they are skipped, with the reason.
inline bool InCi() {
  const char* ci = std::getenv("CI");
  return ci != nullptr && std::string(ci) == "true";
}

}  // namespace gavrol::testing

#define GAVROL_SKIP_WITHOUT_TMUX()                                                      \
  do {                                                                                  \
    if (!::gavrol::testing::HaveTmux()) {                                               \
      if (::gavrol::testing::InCi()) FAIL() << "tmux is not installed, and CI=true";    \
      GTEST_SKIP() << "tmux is not installed";                                          \
    }                                                                                   \
  } while (false)

namespace gavrol::testing {

class Tmux {
 public:
  // Runs `command` (through the shell) in `dir`.
  Tmux(const std::string& dir, const std::string& command)
      : socket_("gavrol-test-" + std::to_string(getpid()) + "-" + std::to_string(++count_)) {
    Run("new-session -d -x 80 -y 25 -c '" + dir + "' \"" + command + "\"");
    Run("set-option -g remain-on-exit on");
  }
  ~Tmux() { Run("kill-server"); }
  Tmux(const Tmux&) = delete;
  Tmux& operator=(const Tmux&) = delete;

  std::string Run(const std::string& args) {
    return Capture("tmux -L " + socket_ + " " + args + " 2>&1");
  }
  std::string Screen() { return Run("capture-pane -p"); }
  // tmux key names and words (Enter, Down, F1, 'some text').
  void Keys(const std::string& keys) { Run("send-keys " + keys); }
  // Characters typed as they stand.
  void Type(const std::string& text) { Run("send-keys -l '" + text + "'"); }
  void Answer(const std::string& text) {
    Type(text);
    Keys("Enter");
  }
  // Waits until the screen shows `text` (or, with `present` false, until it
  // no longer does).
  bool WaitFor(const std::string& text, bool present = true) {
    for (int i = 0; i < 200; ++i) {
      bool shown = Screen().find(text) != std::string::npos;
      if (shown == present) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    return false;
  }
  // Past the title and distribution screens to the main menu.
  bool StartToMainMenu() {
    if (!WaitFor("Press any key to continue.")) return false;
    Keys("x");
    if (!WaitFor("Please let us know of any comments")) return false;
    Keys("x");
    return WaitFor("Gavrol Main Menu");
  }
  bool PaneDead() { return Run("display-message -p '#{pane_dead}'").starts_with("1"); }
  int PanePid() { return std::stoi(Run("display-message -p '#{pane_pid}'")); }

 private:
  static inline int count_ = 0;
  std::string socket_;
};

}  // namespace gavrol::testing
