#include "posix/terminal_console.h"

#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <utility>

namespace classno {

std::unique_ptr<TerminalConsole> TerminalConsole::Open() {
  const bool input_tty = ::isatty(STDIN_FILENO) == 1;
  const bool output_tty = ::isatty(STDOUT_FILENO) == 1;
  if (!input_tty && !output_tty) return nullptr;
  auto terminal = std::make_unique<PosixTerminal>(input_tty ? STDIN_FILENO : STDOUT_FILENO);
  if (!terminal->Ok()) return nullptr;
  PosixTerminal* device = terminal.get();

  Options options;
  options.input_is_terminal = input_tty;
  options.output_is_terminal = output_tty && SameTerminal(STDOUT_FILENO, device->Fd());
  options.set_up.kind = TerminalKindFor(std::getenv("TERM"));
  options.codeset = Charset::LocaleCodeset();
  options.set_up.keys_from_terminal = input_tty;
  std::unique_ptr<TerminalConsole> console =
      SetUp(std::move(terminal), std::make_unique<SignalMonitor>(), options);
  if (console && console->monitor_->Ok()) device->SetWakeFd(console->monitor_->Fd());
  return console;
}

std::unique_ptr<TerminalConsole> TerminalConsole::SetUp(std::unique_ptr<Terminal> terminal,
                                                        std::unique_ptr<SignalMonitor> monitor,
                                                        const Options& options) {
  auto changes = std::make_unique<RestoreStack>(*terminal);
  std::optional<ConsoleStart> start = ConsoleSetUp(*terminal, *changes, options.set_up);
  if (!start) return nullptr;
  return std::unique_ptr<TerminalConsole>(new TerminalConsole(
      std::move(terminal), std::move(changes), std::move(monitor), options, std::move(*start)));
}

TerminalConsole::TerminalConsole(std::unique_ptr<Terminal> terminal,
                                 std::unique_ptr<RestoreStack> changes,
                                 std::unique_ptr<SignalMonitor> monitor, const Options& options,
                                 ConsoleStart start)
    : terminal_(std::move(terminal)),
      changes_(std::move(changes)),
      monitor_(std::move(monitor)),
      options_(options),
      start_(std::move(start)),
      charset_(options.codeset),
      screen_(start_.width, start_.height, start_.row, start_.column),
      renderer_(*terminal_, charset_, options.set_up.kind, start_.height),
      window_(terminal_->Size()) {
  if (options_.input_is_terminal) {
    keys_ = std::make_unique<TerminalKeySource>(*terminal_, charset_, start_.type_ahead,
                                                [this] { HandleEvents(); });
  }
  start_.type_ahead.clear();
  screen_.SetDrawRequest([this] { Draw(); });
  if (monitor_) monitor_->Watch(SIGWINCH, [this] { WindowResized(); });
}

TerminalConsole::~TerminalConsole() { Restore(); }

void TerminalConsole::HandleEvents() {
  if (monitor_) monitor_->Dispatch();
  if (resize_pending_) FollowResize();
}

void TerminalConsole::FollowResize() {
  // A signal dispatched while the terminal is asked may be another resize:
  // it is followed by the next round.
  if (following_resize_) return;
  following_resize_ = true;
  struct Done {
    bool& flag;
    ~Done() { flag = false; }
  } done{following_resize_};
  bool relocated = false;
  while (resize_pending_) {
    resize_pending_ = false;
    if (restored_ || suspended_) return;
    const WindowSize size = terminal_->Size();
    if (size == window_ || size.rows <= 0 || size.columns <= 0) continue;
    if (relocated) renderer_.Refresh(screen_);  // the terminal shows the model again
    const ShownRows shown = Shown();
    const int anchor = screen_.AnchorRow();
    SetGrid(size);
    const CursorReport report = QueryCursor(false);
    if (terminal_->Size() != size) {
      // Changed again while it answered: the answer may be of either size.
      resize_pending_ = true;
      continue;
    }
    if (report.reported && shown.cursor_row > 0) {
      const int to = report.row - shown.RowsTo(size.columns);
      screen_.Relocate(anchor, IntoScrollArea(std::max(to, 1)));
    } else {
      // Nothing is known of where the terminal put it: it stays.
      screen_.Relocate(anchor, std::min(anchor, screen_.Height() - 1));
    }
    relocated = true;
  }
  renderer_.Refresh(screen_);
}

TerminalConsole::ShownRows TerminalConsole::Shown() const {
  ShownRows shown;
  shown.columns = window_.columns;
  shown.cursor_row = renderer_.CursorRow();
  shown.cursor_column = renderer_.CursorColumn();
  // The scrolls not yet drawn have not moved the terminal's rows.
  const int pending = screen_.PendingScrolls();
  const int anchor = screen_.AnchorRow() + pending;
  if (shown.cursor_row < anchor) {
    shown.cursor_row = 0;
    return shown;
  }
  for (int row = anchor; row < shown.cursor_row; ++row) {
    shown.used.push_back(screen_.UsedColumns(row - pending));
  }
  return shown;
}

int TerminalConsole::ShownRows::RowsTo(int new_columns) const {
  const int rows = static_cast<int>(used.size());
  if (columns <= 0 || new_columns >= columns) return rows;
  // A narrower terminal may have wrapped each longer row anew (most do; the
  // rows keep their places from the cursor's row down).
  int wrapped = 0;
  for (const int columns_used : used) {
    wrapped += std::max(1, (columns_used + new_columns - 1) / new_columns);
  }
  return wrapped + (cursor_column - 1) / new_columns;
}

void TerminalConsole::SetGrid(WindowSize size) {
  if (size.rows > 0 && size.columns > 0) window_ = size;
  screen_.Resize(window_.columns > 0 ? Screen::WidthFor(window_.columns) : screen_.Width(),
                 window_.rows > 0 ? window_.rows : screen_.Height());
  // The renderer sets the new scroll region at its next refresh.
  changes_->Push(RestoreStack::Change::kScrollRegion, ScrollRegionBytes(screen_.Height()),
                 ScrollRegionUndo());
  renderer_.Invalidate(screen_.Height());
}

CursorReport TerminalConsole::QueryCursor(bool typed_before_raw_mode) {
  CursorReport report = classno::QueryCursor(*terminal_, options_.set_up.reply_time_out_ms,
                                             [this] { if (monitor_) monitor_->Dispatch(); });
  if (typed_before_raw_mode) TypedBeforeRawMode(*terminal_, report.type_ahead);
  if (keys_) keys_->AddTypeAhead(report.type_ahead);
  return report;
}

void TerminalConsole::TakeFreshRow() {
  const int anchor = screen_.AnchorRow();
  const CursorReport report = QueryCursor(true);
  if (!report.reported) {
    // Nothing is known of the terminal: the output goes on where it was.
    screen_.Relocate(anchor, std::min(anchor, screen_.Height() - 1));
    return;
  }
  const int row = report.column > 1 ? report.row + 1 : report.row;
  screen_.Relocate(anchor, IntoScrollArea(std::max(row, 1)));
}

int TerminalConsole::IntoScrollArea(int row) {
  const int height = screen_.Height();
  if (row <= height - 1) return row;
  // Below the scroll area: the whole screen moves up to make the room,
  // losing nothing.
  terminal_->Write(ScrollRegionUndo() + ScrollScreenUp(height, 1, row - (height - 1)) +
                   ScrollRegionBytes(height));
  return height - 1;
}

void TerminalConsole::Refresh() {
  if (restored_ || suspended_) return;
  HandleEvents();
  renderer_.Refresh(screen_);
}

void TerminalConsole::Draw() {
  if (!restored_ && !suspended_) renderer_.Refresh(screen_);
}

void TerminalConsole::GiveBack(bool for_a_stop) {
  screen_.SetCursorVisible(false);
  renderer_.Refresh(screen_);
  // Stopped while a line is typed: whatever the shell writes meanwhile
  // follows the cursor in the line.
  ConsoleRestore(*terminal_, *changes_, screen_, renderer_,
                 for_a_stop && screen_.EditStart() > 0);
}

void TerminalConsole::Restore() {
  if (restored_) return;
  // Once, even when giving back fails half-way (out of memory).
  restored_ = true;
  if (!suspended_) GiveBack(false);
}

void TerminalConsole::Suspend() {
  if (restored_ || suspended_) return;
  GiveBack(true);
  suspended_ = true;
}

void TerminalConsole::Resume() {
  if (restored_ || !suspended_) return;
  suspended_ = false;
  // The window may have changed meanwhile; the scroll region is set for the
  // size it has now.
  SetGrid(terminal_->Size());
  changes_->Replay();
  TakeFreshRow();
  renderer_.Refresh(screen_);
}

}  // namespace classno
