/*
 * Runs the console on a real terminal. Open chooses the descriptor and the options, SetUp prepares
 * the terminal, and the constructor joins keys, screen model and renderer. What is to be shown
 * lives in screen_, and renderer_ brings the terminal in line with it; signals wait in monitor_
 * until HandleEvents runs, before a refresh or from the key source. Suspend and Resume lend the
 * terminal out and take it back, while Restore gives it up for good.
 */
#include "console/terminal_console.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <utility>

namespace classno {
namespace {

// The widest grid a resize gives, in columns: a window of 120 by 40 gets 80 by 40, one of 60 by 40
// gets 60 by 40.
constexpr int kMaxWidth = 80;

// Compares st_rdev, the number of the device itself, which has a meaning only for device files:
// hence the S_ISCHR tests. A failed fstat counts as different.
bool SameDevice(int a, int b) {
  struct stat first {};
  struct stat second {};
  if (::fstat(a, &first) != 0 || ::fstat(b, &second) != 0) return false;
  return S_ISCHR(first.st_mode) && S_ISCHR(second.st_mode) && first.st_rdev == second.st_rdev;
}

}  // namespace

std::unique_ptr<TerminalConsole> TerminalConsole::Open() {
  const bool input_tty = ::isatty(STDIN_FILENO) == 1;
  const bool output_tty = ::isatty(STDOUT_FILENO) == 1;
  if (!input_tty && !output_tty) return nullptr;
  auto terminal = std::make_unique<PosixTerminal>(input_tty ? STDIN_FILENO : STDOUT_FILENO);
  if (!terminal->Ok()) return nullptr;
  // Ownership moves into SetUp below; this pointer stays good only as long as the console that
  // SetUp returns.
  PosixTerminal* device = terminal.get();

  Options options;
  options.input_is_terminal = input_tty;
  // Output on a different terminal from the one opened does not count as terminal output.
  options.output_is_terminal = output_tty && SameDevice(STDOUT_FILENO, device->Fd());
  options.kind = TerminalKindFor(std::getenv("TERM"));
  options.codeset = Charset::LocaleCodeset();
  options.set_up.keys_from_terminal = input_tty;
  std::unique_ptr<TerminalConsole> console =
      SetUp(std::move(terminal), std::make_unique<SignalMonitor>(), options);
  // The null test comes first: when SetUp fails, `device` points to a destroyed object.
  if (console && console->monitor_->Ok()) device->SetWakeFd(console->monitor_->Fd());
  return console;
}

std::unique_ptr<TerminalConsole> TerminalConsole::SetUp(std::unique_ptr<Terminal> terminal,
                                                        std::unique_ptr<SignalMonitor> monitor,
                                                        const Options& options) {
  // Done before the object exists, so a failed set-up leaves no destructor to run Restore.
  std::optional<ConsoleStart> start = ConsoleSetUp(*terminal, options.set_up);
  if (!start) return nullptr;
  return std::unique_ptr<TerminalConsole>(
      new TerminalConsole(std::move(terminal), std::move(monitor), options, std::move(*start)));
}

// screen_, renderer_ and window_ read terminal_, charset_ and start_, so the class must declare
// those three earlier.
TerminalConsole::TerminalConsole(std::unique_ptr<Terminal> terminal,
                                 std::unique_ptr<SignalMonitor> monitor, const Options& options,
                                 ConsoleStart start)
    : terminal_(std::move(terminal)),
      monitor_(std::move(monitor)),
      options_(options),
      start_(std::move(start)),
      charset_(options.codeset),
      screen_(start_.width, start_.height, start_.row, start_.column),
      renderer_(*terminal_, charset_, options.kind, start_.height),
      window_(terminal_->Size()) {
  if (options_.input_is_terminal) {
    keys_ = std::make_unique<TerminalKeySource>(*terminal_, charset_, start_.type_ahead,
                                                [this] { HandleEvents(); });
  }
  start_.type_ahead.clear();
  if (monitor_) monitor_->Watch(SIGWINCH, [this] { WindowResized(); });
}

TerminalConsole::~TerminalConsole() { Restore(); }

void TerminalConsole::HandleEvents() {
  if (monitor_) monitor_->Dispatch();
  if (resize_pending_) FollowResize();
}

void TerminalConsole::FollowResize() {
  // Cleared before the early returns: a resize during a suspension can be dropped, because Resume
  // asks for the size itself.
  resize_pending_ = false;
  if (restored_ || suspended_) return;
  const WindowSize size = terminal_->Size();
  if (size == window_ || size.rows <= 0 || size.columns <= 0) return;
  window_ = size;
  // The terminal may have moved or cut what it showed: everything the
  // program drew is drawn again on the new grid.
  screen_.Resize(std::min(kMaxWidth, size.columns), size.rows);
  renderer_.Invalidate(screen_.Height());
  renderer_.Refresh(screen_);
}

void TerminalConsole::Refresh() {
  if (restored_ || suspended_) return;
  HandleEvents();
  renderer_.Refresh(screen_);
}

void TerminalConsole::GiveBack() {
  screen_.SetCursorVisible(false);
  renderer_.Refresh(screen_);
  ConsoleRestore(*terminal_, screen_, renderer_, options_.kind);
}

void TerminalConsole::Restore() {
  if (restored_) return;
  // Once, even when giving back fails half-way (out of memory).
  restored_ = true;
  if (!suspended_) GiveBack();
}

void TerminalConsole::Suspend() {
  if (restored_ || suspended_) return;
  GiveBack();
  // Set only after GiveBack succeeds; if it throws, Restore still tries to give the terminal back.
  suspended_ = true;
}

void TerminalConsole::Resume() {
  if (restored_ || !suspended_) return;
  suspended_ = false;
  terminal_->EnterRawMode(!options_.input_is_terminal);
  // The terminal's contents are unknown now: the whole model is drawn again.
  const WindowSize size = terminal_->Size();
  // A size that cannot be told leaves the last known one in window_; if that is not positive
  // either, the screen model keeps its own.
  if (size.rows > 0 && size.columns > 0) window_ = size;
  screen_.Resize(std::min(kMaxWidth, window_.columns > 0 ? window_.columns : screen_.Width()),
                 window_.rows > 0 ? window_.rows : screen_.Height());
  terminal_->Write(std::string(ansi::kHideCursor) + ansi::kBracketedPasteOn);
  renderer_.Invalidate(screen_.Height());
  renderer_.Refresh(screen_);
}

}  // namespace classno
