// A run ended by a signal (Ctrl-C, kill, a terminal closed) ends as a failed
// run does: its new copies removed, a records file cut back, a message
// saying so; then the program ends by that signal, as its caller expects.
#pragma once

namespace gavrol::batch {

// Thrown where a run notices the signal.
struct Interrupted {
  int signal;
};

// While it lives, SIGINT, SIGTERM and SIGHUP are noted rather than ending
// the program, and interrupt a blocking read or open.
class InterruptionGuard {
 public:
  InterruptionGuard();
  ~InterruptionGuard();
  InterruptionGuard(const InterruptionGuard&) = delete;
  InterruptionGuard& operator=(const InterruptionGuard&) = delete;
};

// The signal noted, 0 when none.
int PendingSignal();

// A descriptor that becomes readable when a signal is noted (-1 outside a
// guard), for a wait on a pipe to end however late the signal comes.
int InterruptionFd();

inline void ThrowIfInterrupted() {
  if (const int signal = PendingSignal(); signal != 0) throw Interrupted{signal};
}

// Ends the program by the signal noted, if one was.
void EndByPendingSignal();

}  // namespace gavrol::batch
