// Signals turned into ordinary events of the main loop.
//
// A signal handler may do almost nothing safely, so the handler installed
// here only records the signal and writes one byte to a pipe (the self-pipe).
// The terminal's key wait polls the pipe's read end beside the terminal, so a
// signal wakes a blocked wait at once; the main loop then calls Dispatch,
// which runs the action registered for each signal that arrived, in normal
// context.
#ifndef CLASSNO_POSIX_SIGNALS_H_
#define CLASSNO_POSIX_SIGNALS_H_

#include <signal.h>

#include <array>
#include <functional>

namespace classno {

class SignalMonitor {
 public:
  // Creates the pipe. At most one monitor exists at a time (the handler
  // reaches it through a process-wide slot).
  SignalMonitor();
  // Gives every watched signal its previous disposition back and closes the
  // pipe.
  ~SignalMonitor();
  SignalMonitor(const SignalMonitor&) = delete;
  SignalMonitor& operator=(const SignalMonitor&) = delete;

  // False when the pipe could not be made; nothing is then watched.
  bool Ok() const { return read_fd_ >= 0; }

  // Installs the recording handler for `signal` (SA_RESTART, so other system
  // calls go on) and registers `action`, run by Dispatch after the signal
  // arrived; watching a signal again replaces its action. False for a signal
  // that cannot be caught or a monitor that is not Ok.
  bool Watch(int signal, std::function<void()> action);

  // The read end of the pipe: readable while a signal waits for Dispatch.
  // -1 when the monitor is not Ok.
  int Fd() const { return read_fd_; }

  // Empties the pipe, then runs the action of every signal recorded since the
  // last call, in increasing signal number, each at most once however often
  // its signal arrived. An action may throw; the signals not yet dispatched
  // stay recorded for the next call.
  void Dispatch();

  // True when `signal` arrived and has not been dispatched yet.
  static bool Pending(int signal);

 private:
  static void Handler(int signal);

  int read_fd_ = -1;
  int write_fd_ = -1;
  std::array<std::function<void()>, NSIG> actions_{};
  std::array<bool, NSIG> watched_{};
  std::array<struct sigaction, NSIG> previous_{};
};

}  // namespace classno

#endif  // CLASSNO_POSIX_SIGNALS_H_
