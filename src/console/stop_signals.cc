/*
 * Turns four termination signals into an exception on the main flow. The handler and CheckStop
 * share file-wide state: the handler records a signal and wakes whoever waits on the pipe, and
 * CheckStop throws for it later. EndBySignal needs none of that state, so it also works after
 * RemoveStopSignals.
 */
#include "console/stop_signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>

#include "console/errors.h"

namespace classno {
namespace {

constexpr std::array<int, 4> kStopSignals = {SIGTERM, SIGHUP, SIGINT, SIGQUIT};

volatile sig_atomic_t recorded_signal = 0;
bool stop_taken = false;
int wake_pipe[2] = {-1, -1};
bool installed = false;
std::array<struct sigaction, kStopSignals.size()> previous{};

void RecordStop(int signal_number) {
  const int saved_errno = errno;
  // The first signal wins: SIGHUP followed by SIGTERM leaves SIGHUP.
  if (recorded_signal == 0) recorded_signal = signal_number;
  // The pipe is non-blocking, so a full one fails here instead of hanging the handler; the bytes
  // already in it wake the reader just as well.
  [[maybe_unused]] const ssize_t ignored = ::write(wake_pipe[1], "", 1);
  errno = saved_errno;
}

}  // namespace

void InstallStopSignals() {
  if (installed) return;
  if (::pipe2(wake_pipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
  installed = true;
  recorded_signal = 0;
  stop_taken = false;
  struct sigaction action {};
  action.sa_handler = RecordStop;
  sigemptyset(&action.sa_mask);
  // The four block one another while the handler runs, so none splits the test of recorded_signal
  // from its store.
  for (int signal_number : kStopSignals) sigaddset(&action.sa_mask, signal_number);
  action.sa_flags = 0;
  for (std::size_t i = 0; i < kStopSignals.size(); ++i) {
    ::sigaction(kStopSignals[i], &action, &previous[i]);
  }
}

void RemoveStopSignals() {
  if (!installed) return;
  // The old dispositions return before the pipe closes, so the handler does not write to a closed
  // descriptor.
  for (std::size_t i = 0; i < kStopSignals.size(); ++i) {
    ::sigaction(kStopSignals[i], &previous[i], nullptr);
  }
  ::close(wake_pipe[0]);
  ::close(wake_pipe[1]);
  wake_pipe[0] = wake_pipe[1] = -1;
  installed = false;
}

int StopWakeFd() { return wake_pipe[0]; }

void CheckStop() {
  if (!installed || stop_taken) return;
  char drained[64];
  while (::read(wake_pipe[0], drained, sizeof drained) > 0) {
  }
  if (recorded_signal == 0) return;
  // Set before the throw, so that a check made during the clean-up returns at once.
  stop_taken = true;
  RaiseStop(recorded_signal);
}

void EndBySignal(int signal_number) {
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  ::sigaction(signal_number, &action, nullptr);
  sigset_t unblock;
  sigemptyset(&unblock);
  // A blocked signal would stay pending after raise, and the process would not die of it.
  sigaddset(&unblock, signal_number);
  ::sigprocmask(SIG_UNBLOCK, &unblock, nullptr);
  ::raise(signal_number);
  // A signal whose default action does not end the process (none of the
  // termination signals): end with the status a shell would show.
  std::_Exit(128 + signal_number);
}

}  // namespace classno
