// The signals that end or stop the program from outside, acted on by the
// main flow through the SignalMonitor (its handler only records them):
//   every signal whose default action ends the process, but those of a
//     crash and SIGPIPE (both fault_handlers.h, which end the process): a
//     StopRequest is raised (once); at the top the console is given back and
//     the process ends by the same signal (EndBySignal), so the caller sees
//     the status it expects;
//   SIGTSTP, with a terminal: the terminal is given back, the process stops;
//     on continuing the terminal is taken over again and the screen drawn
//     again;
//   SIGCONT after a stop the program did not see (SIGSTOP): the terminal is
//     taken over again in the same way.
// A signal that was ignored when the program started (nohup) stays ignored.
#ifndef CLASSNO_POSIX_STOP_SIGNALS_H_
#define CLASSNO_POSIX_STOP_SIGNALS_H_

#include <signal.h>

#include <vector>

#include "posix/signals.h"
#include "posix/terminal_console.h"

namespace classno {

class StopSignals {
 public:
  // Watches the signals on `monitor`, which must outlive this. `terminal`
  // may be null: there is no terminal to give back, and SIGTSTP keeps its
  // default action.
  StopSignals(SignalMonitor& monitor, TerminalConsole* terminal);

 private:
  void Stop(int signal_number);
  void StopForJobControl();
  void Continued();

  TerminalConsole* terminal_;
  bool stopping_ = false;
  bool resumed_ = false;  // the stop was ours and the terminal is taken over again
};

// The signals that end the program from outside: SIGHUP, SIGINT, SIGQUIT,
// SIGTERM, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU, SIGXFSZ,
// SIGSTKFLT, SIGIO, SIGPWR and the real-time signals.
std::vector<int> EndingSignals();

// Holds the signals back while it lives (the console's set-up runs under
// it, so a signal cannot end the program half-way); they arrive when it
// ends.
class HoldStopSignals {
 public:
  HoldStopSignals();
  ~HoldStopSignals();
  HoldStopSignals(const HoldStopSignals&) = delete;
  HoldStopSignals& operator=(const HoldStopSignals&) = delete;

 private:
  sigset_t previous_;
};

// Ends the process by `signal_number` with its default action.
[[noreturn]] void EndBySignal(int signal_number);

}  // namespace classno

#endif  // CLASSNO_POSIX_STOP_SIGNALS_H_
