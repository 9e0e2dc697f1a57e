// The endings of the program: the normal end, the break, a fatal run-time
// error and a stop asked for from outside (a signal).
//
// Every ending runs the same EndSequence: the pause (only after an error or
// a break, and only when neither standard stream is redirected), then the
// console is given back. The endings write only through the console's
// output sink, which decides how they look: their texts on the screen when
// standard output is the terminal, as bytes to standard output when it is
// redirected; whether the pause can be made; the screen's last row.
//
// Memory may have run out when an ending begins. The report, the pause and
// the console's restoration need none; only a screen that must be drawn
// anew (after a resize, say) may, and the restoration then has a way that
// needs none. A step that runs out of memory all the same is left off; the
// steps after it still run.
#ifndef CLASSNO_CONSOLE_END_SEQUENCE_H_
#define CLASSNO_CONSOLE_END_SEQUENCE_H_

#include <cstdint>
#include <functional>
#include <string>

#include "console/console.h"
#include "runtime/errors.h"
#include "runtime/fixed_bytes.h"
#include "runtime/text.h"

namespace classno {

// The bytes of a report: making and writing one needs no memory (the
// report of memory that ran out included).
using ReportBytes = FixedBytes<128>;

// The bytes of the report of a fatal run-time error: CR LF, the message
// (for a numbered error without a text of its own, 未定義のエラーが発生しま
// した(ERR=??)), and below the start-up failures (class 0x98) the location
// line "module=VELMORAX at address SSSS:OOOO"; then CR LF.
ReportBytes FatalReport(const RunTimeError& error);

struct EndingDevices {
  Console* console = nullptr;
  // Writes bytes to standard error: the report's way out when standard
  // output itself is what failed.
  std::function<void(Text)> write_error_stream;
  // Drops whatever is still queued for standard output.
  std::function<void()> discard_output;
  // The short wait of the pause, before its key is read.
  std::function<void()> pause_wait;
  // Gives the console back; empty when nothing was taken over. Gives it
  // back without memory when there is none to be had.
  std::function<void()> console_restore;
};

class Ending {
 public:
  explicit Ending(EndingDevices devices) : devices_(std::move(devices)) {}

  // Each of these runs EndSequence and returns the exit status of the
  // process.
  //
  // No text; everything queued for standard output is written (a failure
  // there is a fatal error like any other). Status 0.
  int NormalEnd();
  // "*Break*" directly after the typed text (the line editor has put the
  // output position at the end of the line), then the pause. Status 0.
  int BreakStop();
  // The report of `error`, then the pause. Status 1.
  int FatalError(const RunTimeError& error);
  // Asked from outside: nothing more is written and there is no pause; the
  // console is given back. The caller then ends the process by the signal.
  void Stop();

  // Whether the terminal's input is known to have ended (the pause then
  // does not wait for a key that cannot come).
  void SetInputEnded() { input_ended_ = true; }

  // After an ending: the code of the error or break that ended the
  // program (kBreakCode for a break), 0 for the normal end.
  std::uint16_t ErrorCode() const { return error_code_; }

 private:
  int EndSequence(int exit_code);
  void ErrorPause();
  // Bytes of an ending text; a CR LF in them is the console's line end.
  void WriteDirect(Text bytes);
  void ReportOnErrorStream(const RunTimeError& error, const RunTimeError& failure);
  void RestoreConsole();

  EndingDevices devices_;
  // 0 until an error or a break ends the program; then its code.
  std::uint16_t error_code_ = 0;
  bool input_ended_ = false;
  bool restored_ = false;
};

// Runs `main_loop` on `console` to its ending and returns the exit status:
// the normal end, the break or a fatal error (memory that ran out
// included), each through `ending`. `act_on_signals` acts on the signals
// that arrived before an error is taken for the ending (a hang-up often
// comes with the end of the terminal's input, and wins); a signal from
// outside leaves as its StopRequest. `input_redirected`: the keys do not
// come from a terminal (at the end of a terminal's input the pause cannot
// wait for a key).
int RunToEnding(const std::function<void(Console&)>& main_loop, Console& console,
                Ending& ending, const std::function<void()>& act_on_signals,
                bool input_redirected);

}  // namespace classno

#endif  // CLASSNO_CONSOLE_END_SEQUENCE_H_
