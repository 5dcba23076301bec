#include "batch/interruption.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

namespace gavrol::batch {
namespace {

volatile std::sig_atomic_t pending = 0;
int wake[2] = {-1, -1};  // the self-pipe: the handler writes a byte

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};
struct sigaction saved[3];

extern "C" void Note(int signal) {
  pending = signal;
  if (wake[1] >= 0) {
    const int saved_errno = errno;
    [[maybe_unused]] const ssize_t n = ::write(wake[1], "!", 1);
    errno = saved_errno;
  }
}

}  // namespace

InterruptionGuard::InterruptionGuard() {
  pending = 0;
  if (::pipe2(wake, O_CLOEXEC | O_NONBLOCK) != 0) wake[0] = wake[1] = -1;
  struct sigaction action {};
  action.sa_handler = Note;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: a read waiting on a pipe returns
  for (int i = 0; i < 3; ++i) sigaction(kSignals[i], &action, &saved[i]);
}

InterruptionGuard::~InterruptionGuard() {
  for (int i = 0; i < 3; ++i) sigaction(kSignals[i], &saved[i], nullptr);
  for (int& fd : wake) {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
}

int PendingSignal() { return pending; }

int InterruptionFd() { return wake[0]; }

void EndByPendingSignal() {
  const int signal = pending;
  if (signal == 0) return;
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

}  // namespace gavrol::batch
