#include "terminal/session_signals.h"

#include "terminal/terminal_console.h"
#include "runtime/errors.h"

namespace classno {

void SessionSignals::Act(const OutsideSignal& signal) {
  switch (signal.kind) {
    case OutsideSignal::Kind::kEnding:
      // The ending that follows must not be broken off by a second signal.
      if (stopping_) return;
      stopping_ = true;
      RaiseStop(signal.number);
    case OutsideSignal::Kind::kStop:
      StopForJobControl();
      return;
    case OutsideSignal::Kind::kContinue:
      Continued();
      return;
    case OutsideSignal::Kind::kWindowSize:
      if (console_ != nullptr) console_->WindowResized();
      return;
  }
}

void SessionSignals::StopForJobControl() {
  if (console_ == nullptr || stopping_) return;
  // The shell may have taken the terminal back already (the whole job was
  // stopped): the terminal is given back all the same, without a stop for
  // touching it from the background (see TerminalConsole), so that the
  // program stops once.
  console_->Suspend();
  // Its continuation arrives as a signal of its own, next: it is this one.
  // A stop that was discarded has none, and a later continuation is one
  // the program did not see coming.
  resumed_ = console_->GetTerminal().StopProgram();
  console_->Resume();
}

void SessionSignals::Continued() {
  if (resumed_) {
    // The continuation of our own stop: already taken over again.
    resumed_ = false;
    return;
  }
  if (console_ == nullptr || stopping_) return;
  // Stopped without notice: whoever had the terminal meanwhile may have
  // changed its modes and contents.
  console_->WrittenByOthers();
  console_->Suspend();
  console_->Resume();
}

}  // namespace classno
