// What each signal from outside does to the program, decided in one place.
//
//   an ending (every signal whose default action ends the process, but
//     those of a crash and SIGPIPE): a StopRequest is raised, once; at the
//     top the console is given back and the process ends by the same signal,
//     so the caller sees the status it expects;
//   a stop (SIGTSTP), with a terminal session: the terminal is given back,
//     the program stops; continued, the terminal is taken over again and the
//     screen drawn again;
//   a continuation after a stop the program did not see (SIGSTOP): the
//     terminal is taken over again in the same way;
//   the window's size: the session follows it at its next refresh.
// The signals arrive as values (OutsideSignal) at the points that act on
// them (see signals.h); which signals are watched at all is the start-up's.
#ifndef CLASSNO_TERMINAL_SESSION_SIGNALS_H_
#define CLASSNO_TERMINAL_SESSION_SIGNALS_H_

#include "terminal/terminal.h"

namespace classno {

class TerminalConsole;

class SessionSignals {
 public:
  // `console`: the terminal session, or null (redirected streams, a dumb
  // terminal: only the endings act). It must outlive this.
  explicit SessionSignals(TerminalConsole* console) : console_(console) {}

  // Acts on `signal`; an ending throws its StopRequest.
  void Act(const OutsideSignal& signal);

 private:
  void StopForJobControl();
  void Continued();

  TerminalConsole* console_;
  bool stopping_ = false;
  bool resumed_ = false;  // the stop was ours and the terminal is taken over again
};

}  // namespace classno

#endif  // CLASSNO_TERMINAL_SESSION_SIGNALS_H_
