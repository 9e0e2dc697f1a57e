// Termination signals from outside (SIGTERM, SIGHUP, SIGINT, SIGQUIT): the
// handler only records the signal and writes one byte into a self-pipe that
// wakes any wait; the main flow acts on it (CheckStop), gives the console
// back and then ends the process by the same signal (EndBySignal), so the
// caller sees the status it expects.
#ifndef CLASSNO_CONSOLE_STOP_SIGNALS_H_
#define CLASSNO_CONSOLE_STOP_SIGNALS_H_

namespace classno {

// Installs the handlers (without SA_RESTART, so a blocking call returns with
// EINTR) and the self-pipe; again while installed: nothing.
void InstallStopSignals();
// The dispositions found come back; a signal recorded and not yet acted on
// is forgotten.
void RemoveStopSignals();

// Readable once a signal was recorded; -1 before InstallStopSignals.
int StopWakeFd();
// Throws StopRequest for a recorded termination signal; only once: the stop
// that follows must not be interrupted by itself.
void CheckStop();

// Ends the process by `signal_number` with its default action.
[[noreturn]] void EndBySignal(int signal_number);

}  // namespace classno

#endif  // CLASSNO_CONSOLE_STOP_SIGNALS_H_
