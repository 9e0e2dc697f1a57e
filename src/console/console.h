// The console: everything the calculator shows and reads.
//
// The print operations place texts and numbers on the screen model or, when
// standard output is redirected, write their bytes to it (through one
// OutputSink); PromptReal reads one number through the line editor. All of
// the console's state lives in one Console object.
#ifndef CLASSNO_CONSOLE_CONSOLE_H_
#define CLASSNO_CONSOLE_CONSOLE_H_

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "console/keys.h"
#include "console/output_sink.h"
#include "console/screen.h"
#include "console/streams.h"
#include "runtime/real_arith.h"
#include "runtime/text.h"

namespace classno {

// What the console works on. `screen` is the model of the terminal's screen,
// null when there is no terminal; `keys` gives the typed keys (from the
// terminal, or translated from redirected standard input).
struct ConsoleDevices {
  ByteOutput* output = nullptr;   // standard output
  KeySource* keys = nullptr;
  Screen* screen = nullptr;
  // Whether each stream is other than the terminal (both are without one).
  bool input_redirected = true;
  bool output_redirected = true;
  // Called when the screen model should be brought to the terminal now:
  // before the line editor waits for a key, and by Flush.
  std::function<void()> refresh;
  // The keys come from a terminal that echoes each line itself as it is
  // typed (in its own line editing): a finished line is not written again.
  bool input_echoed = false;
};

class Console {
 public:
  explicit Console(ConsoleDevices devices);

  // --- The print operations ---------------------------------------------------
  // Each is one item: before it, when the line already holds W columns or
  // more, the line ends (the fit rule); nothing is written between items.
  void PrintText(Text text);
  void PrintTextLine(Text text);
  // FormatReal(value) and one blank.
  void PrintReal(Real value);
  void PrintRealLine(Real value);

  // --- The numeric input --------------------------------------------------------
  // Shows `prompt`, "?" and a blank, reads one line and converts it; asks
  // again after a line that is not exactly one number. Returns only an
  // accepted value; a break or the end of redirected input is raised as a
  // RunTimeError (kBreakCode, kInputPastEnd).
  Real PromptReal(Text prompt);

  // --- Console primitives ---------------------------------------------------------
  void WriteText(Text text);
  void EndLine();
  void Bell();
  // Writes everything queued for standard output and brings the screen
  // model to the terminal.
  void Flush();

  // Where the output goes: the screen when standard output is the
  // terminal, standard output when it is redirected (or there is no
  // screen). The endings write through it.
  OutputSink& Sink() const { return *sink_; }
  KeySource& Keys() const { return *devices_.keys; }

 private:
  void PrintItem(Text item, bool line_end);
  void ShowRejection(std::uint16_t error_code);

  ConsoleDevices devices_;
  std::unique_ptr<OutputSink> sink_;
};

}  // namespace classno

#endif  // CLASSNO_CONSOLE_CONSOLE_H_
