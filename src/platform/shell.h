// The operating system's interactive command interpreter.
#pragma once

#include <string>

#include "platform/console.h"

namespace gavrol {

class Shell {
 public:
  virtual ~Shell() = default;
  // Runs the interpreter with no command and waits for it to end.
  virtual void RunInteractive(Console& console) = 0;
  // Why the last RunInteractive could not start the interpreter (its name
  // and the system's reason); empty when it ran.
  virtual std::string failure() const { return {}; }
};

// Runs $SHELL (else /bin/sh) on the terminal: the console is suspended while
// it runs and fully redrawn afterwards. With `detached`, the interpreter gets
// no terminal (standard input from /dev/null, output discarded), as in the
// keystroke script mode.
class SystemShell : public Shell {
 public:
  explicit SystemShell(bool detached) : detached_(detached) {}
  void RunInteractive(Console& console) override;
  std::string failure() const override { return failure_; }

 private:
  bool detached_;
  std::string failure_;
};

}  // namespace gavrol
