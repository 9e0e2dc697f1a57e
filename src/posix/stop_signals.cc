#include "posix/stop_signals.h"

#include <cstdlib>
#include <vector>

#include "runtime/errors.h"

namespace classno {
namespace {

// A signal ignored when the program started (nohup, a shell's background
// job) stays ignored.
bool IgnoredAtStart(int signal_number) {
  struct sigaction found {};
  return ::sigaction(signal_number, nullptr, &found) == 0 && found.sa_handler == SIG_IGN;
}

}  // namespace

std::vector<int> EndingSignals() {
  std::vector<int> signals = {SIGHUP,  SIGINT,  SIGQUIT,   SIGTERM, SIGUSR1,
                              SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU,
                              SIGXFSZ};
#ifdef SIGSTKFLT
  signals.push_back(SIGSTKFLT);
#endif
#ifdef SIGIO
  signals.push_back(SIGIO);
#endif
#ifdef SIGPWR
  signals.push_back(SIGPWR);
#endif
  for (int signal_number = SIGRTMIN; signal_number <= SIGRTMAX; ++signal_number) {
    signals.push_back(signal_number);
  }
  return signals;
}

StopSignals::StopSignals(SignalMonitor& monitor, TerminalConsole* terminal)
    : terminal_(terminal) {
  for (const int signal_number : EndingSignals()) {
    if (IgnoredAtStart(signal_number)) continue;
    monitor.Watch(signal_number, [this, signal_number] { Stop(signal_number); });
  }
  if (terminal_ != nullptr && !IgnoredAtStart(SIGTSTP)) {
    monitor.Watch(SIGTSTP, [this] { StopForJobControl(); });
    monitor.Watch(SIGCONT, [this] { Continued(); });
  }
}

void StopSignals::Stop(int signal_number) {
  // The ending that follows must not be broken off by a second signal.
  if (stopping_) return;
  stopping_ = true;
  RaiseStop(signal_number);
}

void StopSignals::StopForJobControl() {
  if (stopping_) return;
  // The shell may have taken the terminal back already (the whole job was
  // stopped): the terminal is given back all the same, without a stop for
  // touching it from the background (see TerminalConsole), so that the
  // program stops once.
  terminal_->Suspend();
  // Stop as SIGTSTP itself would: with its default action, for this once.
  struct sigaction stop {};
  struct sigaction watched {};
  stop.sa_handler = SIG_DFL;
  sigemptyset(&stop.sa_mask);
  ::sigaction(SIGTSTP, &stop, &watched);
  ::raise(SIGTSTP);
  // Continued (or the stop was discarded: an orphaned process group).
  ::sigaction(SIGTSTP, &watched, nullptr);
  // The SIGCONT of this stop is dispatched after this action: it is this
  // continuation.
  resumed_ = true;
  terminal_->Resume();
}

void StopSignals::Continued() {
  if (resumed_) {
    // The continuation of our own stop: already taken over again.
    resumed_ = false;
    return;
  }
  if (stopping_) return;
  // Stopped without notice: whoever had the terminal meanwhile may have
  // changed its modes and contents.
  terminal_->Suspend();
  terminal_->Resume();
}

HoldStopSignals::HoldStopSignals() {
  sigset_t held;
  sigemptyset(&held);
  for (const int signal_number : EndingSignals()) sigaddset(&held, signal_number);
  sigaddset(&held, SIGTSTP);
  ::sigprocmask(SIG_BLOCK, &held, &previous_);
}

HoldStopSignals::~HoldStopSignals() { ::sigprocmask(SIG_SETMASK, &previous_, nullptr); }

void EndBySignal(int signal_number) {
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  ::sigaction(signal_number, &action, nullptr);
  sigset_t unblock;
  sigemptyset(&unblock);
  sigaddset(&unblock, signal_number);
  ::sigprocmask(SIG_UNBLOCK, &unblock, nullptr);
  ::raise(signal_number);
  // Not ended (the signal's default action is not to end): the status a
  // shell would show for it.
  std::_Exit(128 + signal_number);
}

}  // namespace classno
