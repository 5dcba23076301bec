#include "batch/interruption.h"

#include <csignal>

namespace gavrol::batch {
namespace {

volatile std::sig_atomic_t pending = 0;

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};
struct sigaction saved[3];

extern "C" void Note(int signal) { pending = signal; }

}  // namespace

InterruptionGuard::InterruptionGuard() {
  pending = 0;
  struct sigaction action {};
  action.sa_handler = Note;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: a read waiting on a pipe returns
  for (int i = 0; i < 3; ++i) sigaction(kSignals[i], &action, &saved[i]);
}

InterruptionGuard::~InterruptionGuard() {
  for (int i = 0; i < 3; ++i) sigaction(kSignals[i], &saved[i], nullptr);
}

int PendingSignal() { return pending; }

void EndByPendingSignal() {
  const int signal = pending;
  if (signal == 0) return;
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

}  // namespace gavrol::batch
