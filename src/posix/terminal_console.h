// The program's screen and keyboard on the terminal it runs on.
//
// TerminalConsole::Open is the one entry point: it finds the terminal on
// standard input or, failing that, standard output, takes it over
// (ConsoleSetUp) and owns everything that works on it: the terminal device,
// the screen model, the back end that mirrors the model, the keys typed in
// the terminal and the window-size watch. When neither stream is a terminal
// there is no TerminalConsole and the terminal is never touched.
//
// Contract for the start-up:
//   - GetScreen() is the Screen of ConsoleDevices; Keys() is its KeySource
//     when standard input is this terminal (InputIsTerminal()), else null;
//     OutputIsTerminal() tells whether standard output is this terminal.
//   - Refresh() brings the model to the terminal; it is the refresh of
//     ConsoleDevices and must run before every wait for a key (the line
//     editor calls it) and before any long computation.
//   - Draw() only draws the model, handling no signal and no resize; the
//     screen asks for it when the rows it keeps for the terminal fill up.
//   - Restore() gives the terminal back (ConsoleRestore) after drawing what
//     the model still holds, with the cursor hidden until the restoration
//     shows it; it runs once (later calls and the destructor do nothing
//     more), and after it Refresh does nothing.
//   - Signals() is the SignalMonitor whose pipe the key wait polls; more
//     signals can be watched there. The window-size signal is watched: the
//     grid, the scroll area and the output position follow a resize at the
//     next Refresh or key wait, and the screen is drawn again.
//   - Suspend() / Resume() give the terminal back for a while (a job-control
//     stop) and take it over again. The screen is then unknown: the output
//     goes on from a fresh row where the terminal's cursor now stands, the
//     row being written (the prompt and the line being typed) drawn again
//     there.
//   - After a resize the terminal is asked where its cursor went, and the
//     row being written (or the line being typed) is drawn again where the
//     terminal moved it.
#ifndef CLASSNO_POSIX_TERMINAL_CONSOLE_H_
#define CLASSNO_POSIX_TERMINAL_CONSOLE_H_

#include <memory>
#include <string>
#include <vector>

#include "console/keys.h"
#include "console/screen.h"
#include "posix/charset.h"
#include "posix/console_setup.h"
#include "posix/renderer.h"
#include "posix/restore_stack.h"
#include "posix/signals.h"
#include "posix/terminal.h"
#include "posix/terminal_keys.h"

namespace classno {

class TerminalConsole {
 public:
  struct Options {
    bool input_is_terminal = true;   // the keys come from this terminal
    bool output_is_terminal = true;  // standard output is this terminal
    std::string codeset = "UTF-8";  // the terminal's character set (iconv name)
    ConsoleSetUpOptions set_up;     // its kind among them
  };

  // The terminal on standard input, else on standard output, set up. Null
  // when neither is a terminal, or when its modes cannot be set (then it is
  // left as it was).
  static std::unique_ptr<TerminalConsole> Open();

  // Sets up `terminal` (any Terminal: tests give a scripted one). Null when
  // ConsoleSetUp fails. `monitor` may be null (no signals are watched).
  static std::unique_ptr<TerminalConsole> SetUp(std::unique_ptr<Terminal> terminal,
                                                std::unique_ptr<SignalMonitor> monitor,
                                                const Options& options);

  ~TerminalConsole();
  TerminalConsole(const TerminalConsole&) = delete;
  TerminalConsole& operator=(const TerminalConsole&) = delete;

  Screen* GetScreen() { return &screen_; }
  KeySource* Keys() { return keys_.get(); }
  bool InputIsTerminal() const { return options_.input_is_terminal; }
  bool OutputIsTerminal() const { return options_.output_is_terminal; }
  const ConsoleStart& Start() const { return start_; }
  Terminal& GetTerminal() { return *terminal_; }
  // Null when no signals are watched.
  SignalMonitor* Signals() { return monitor_.get(); }

  void Refresh();
  void Draw();
  void Restore();
  void Suspend();
  void Resume();

  // The window size may have changed (the window-size signal's action);
  // handled at the next Refresh or key wait.
  void WindowResized() { resize_pending_ = true; }

 private:
  TerminalConsole(std::unique_ptr<Terminal> terminal, std::unique_ptr<RestoreStack> changes,
                  std::unique_ptr<SignalMonitor> monitor, const Options& options,
                  ConsoleStart start);
  // The grid follows the terminal's size `size` (0: unknown, kept); the
  // terminal's contents are unknown and everything is drawn again.
  void SetGrid(WindowSize size);
  // Asks the terminal where its cursor stands; the keys typed meanwhile are
  // kept for the key source.
  CursorReport QueryCursor(bool typed_before_raw_mode);
  // After the terminal took the program back from a stop: the output goes
  // on at the start of a row of its own at the cursor, inside the scroll
  // area.
  void TakeFreshRow();
  // `row` of the terminal, or the row of the scroll area where what stood
  // there is moved (the screen scrolled up to bring it there).
  int IntoScrollArea(int row);
  // The terminal's rows from the one the output hangs on down to its
  // cursor's, as last drawn.
  struct ShownRows {
    int columns = 0;     // the terminal's width then
    int cursor_row = 0;  // 0: not known
    int cursor_column = 0;
    std::vector<int> used;  // the columns used on each row above the cursor's
    // How many rows they take on a terminal `new_columns` wide.
    int RowsTo(int new_columns) const;
  };
  ShownRows Shown() const;
  // Runs the actions of the signals that arrived, then follows a resize.
  void HandleEvents();
  void FollowResize();
  void GiveBack(bool for_a_stop);

  std::unique_ptr<Terminal> terminal_;
  std::unique_ptr<RestoreStack> changes_;
  std::unique_ptr<SignalMonitor> monitor_;
  Options options_;
  ConsoleStart start_;
  Charset charset_;
  Screen screen_;
  Renderer renderer_;
  WindowSize window_;  // the terminal's size the grid follows
  std::unique_ptr<TerminalKeySource> keys_;
  bool resize_pending_ = false;
  bool following_resize_ = false;
  bool suspended_ = false;
  bool restored_ = false;
};

}  // namespace classno

#endif  // CLASSNO_POSIX_TERMINAL_CONSOLE_H_
