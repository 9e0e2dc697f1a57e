#include "posix/startup.h"

#include <fcntl.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <new>
#include <string_view>

#include "console/output_sink.h"
#include "console/redirected_keys.h"
#include "posix/charset.h"
#include "posix/codeset_streams.h"
#include "posix/command_line.h"
#include "posix/fault_handlers.h"
#include "posix/fd_streams.h"
#include "posix/signals.h"
#include "posix/stop_signals.h"
#include "posix/terminal.h"
#include "posix/terminal_console.h"
#include "runtime/fixed_bytes.h"
#include "runtime/messages.h"

extern char** environ;

namespace classno {
namespace {

// Writes every byte to `fd`, ignoring failures: the last way out for a
// report.
void WriteAllIgnoringFailure(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t count = ::write(fd, bytes.data(), bytes.size());
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) return;
    bytes.remove_prefix(static_cast<std::size_t>(count));
  }
}

// A standard descriptor that is not open would be handed out again by the
// next open(2) (the terminal's, say), and the program's output would land
// there. Each one missing is held by /dev/null opened for reading only: no
// input arrives from it, and a write fails and is reported, as the write to
// a closed descriptor would.
void HoldMissingStandardDescriptors() {
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    const int held = ::open("/dev/null", O_RDONLY);
    if (held >= 0 && held != fd) {
      ::dup2(held, fd);
      ::close(held);
    }
  }
}

// Writes report bytes to the terminal `fd` in its character set, ignoring
// failures; needs no memory.
void WriteConverted(int fd, const Charset& charset, Text bytes) {
  FixedBytes<1024> shown;
  charset.ForEachGlyph(bytes, true, [&](std::string_view glyph) {
    if (shown.Size() + glyph.size() > shown.kCapacity) {
      WriteAllIgnoringFailure(fd, shown);
      shown.Clear();
    }
    shown.Append(glyph);
  });
  WriteAllIgnoringFailure(fd, shown);
}

// The converter for report bytes written to `fd`: the terminal's character
// set on a terminal, the redirected streams' codeset elsewhere; null for
// the bytes as they are.
const Charset* ReportCharset(int fd, const StreamConverters& converters) {
  return ::isatty(fd) == 1 ? converters.terminal : converters.streams;
}

// Writes report bytes to `fd`, ignoring failures, through the converter
// opened at the start (so that writing needs no memory later).
std::function<void(Text)> ReportStream(int fd, const StreamConverters& converters) {
  const Charset* charset = ReportCharset(fd, converters);
  if (charset == nullptr) return [fd](Text bytes) { WriteAllIgnoringFailure(fd, bytes); };
  return [fd, charset](Text bytes) { WriteConverted(fd, *charset, bytes); };
}

// Standard error, for the report that standard output could not take: on
// the screen when standard error is the program's own terminal, converted
// to the character set of another terminal or to the redirected streams'
// codeset, as bytes anywhere else.
std::function<void(Text)> ErrorStream(TerminalConsole* terminal,
                                      const StreamConverters& converters) {
  if (terminal != nullptr && SameTerminal(STDERR_FILENO, terminal->GetTerminal().Fd())) {
    return [terminal](Text bytes) {
      WriteReportOnScreen(*terminal->GetScreen(), bytes);
      terminal->Refresh();
    };
  }
  return ReportStream(STDERR_FILENO, converters);
}

// The short wait of the pause, so that a key still held down from typing
// does not answer it at once.
void PauseWait() {
  timespec wait{0, 200'000'000};
  ::nanosleep(&wait, nullptr);
}

// The NO87 echo: its bytes and CR LF to standard output; on a terminal, or
// in another codeset than Shift-JIS, through the conversion that all screen
// text takes (a control byte among them shows as a visible glyph, never
// acts).
void EchoNo87(const StreamConverters& converters) {
  const std::optional<std::string> echo = No87Echo(environ);
  if (!echo) return;
  FdOutput output(STDOUT_FILENO);
  if (const Charset* charset = ReportCharset(STDOUT_FILENO, converters)) {
    // The value's own CR and LF bytes are shown, not obeyed.
    charset->ForEachGlyph(*echo, false, [&output](std::string_view glyph) { output.Write(glyph); });
  } else {
    output.Write(*echo);
  }
  output.Write(kLineEndBytes);
  output.Flush();
}

}  // namespace

std::optional<std::string> No87Echo(const char* const* environment) {
  static constexpr std::string_view kName = "NO87=";
  if (environment == nullptr) return std::nullopt;
  for (; *environment != nullptr; ++environment) {
    std::string_view entry = *environment;
    if (!entry.starts_with(kName)) continue;
    entry.remove_prefix(kName.size());
    const std::size_t value = entry.find_first_not_of(' ');
    if (value == std::string_view::npos) return std::nullopt;
    return std::string(entry.substr(value));
  }
  return std::nullopt;
}

namespace {

// The console taken over and the signals from outside watched.
struct ConsoleParts {
  std::unique_ptr<TerminalConsole> terminal;  // null without a terminal
  std::unique_ptr<SignalMonitor> own_monitor;  // when there is no terminal's
  SignalMonitor* monitor = nullptr;
  std::optional<StopSignals> stop_signals;
  bool input_redirected = true;   // standard input is not the terminal
  bool output_redirected = true;  // standard output is not the terminal
  // A standard stream is a terminal that is not taken over (a dumb one).
  bool dumb_terminal = false;
};

// The terminal on standard input or output taken over, and the signals
// from outside watched; a signal during the set-up waits until both are
// done.
void OpenConsole(ConsoleParts& parts) {
  const HoldStopSignals hold;
  parts.terminal = TerminalConsole::Open();
  if (parts.terminal != nullptr && parts.terminal->Signals() != nullptr) {
    parts.monitor = parts.terminal->Signals();
  } else {
    parts.own_monitor = std::make_unique<SignalMonitor>();
    parts.monitor = parts.own_monitor.get();
  }
  parts.stop_signals.emplace(*parts.monitor, parts.terminal.get());
  parts.input_redirected = parts.terminal == nullptr || !parts.terminal->InputIsTerminal();
  parts.output_redirected = parts.terminal == nullptr || !parts.terminal->OutputIsTerminal();
  parts.dumb_terminal = parts.terminal == nullptr &&
                        (::isatty(STDIN_FILENO) == 1 || ::isatty(STDOUT_FILENO) == 1);
}

// Whether the terminal on `fd` echoes what is typed on it (its own line
// editing shows the line and its end).
bool TerminalEchoes(int fd) {
  termios modes{};
  return ::isatty(fd) == 1 && ::tcgetattr(fd, &modes) == 0 && (modes.c_lflag & ECHO) != 0;
}

// The codeset the redirected streams carry: --encoding's (null: Shift-JIS
// as it is); on a dumb terminal that is standard output, the terminal's
// own, as the screen would show the texts, unless --encoding names one.
const Charset* StreamCharset(const ConsoleParts& parts, const StreamConverters& converters) {
  if (parts.dumb_terminal && converters.streams == nullptr) {
    return ReportCharset(STDOUT_FILENO, converters);
  }
  return converters.streams;
}

// Gives the terminal back; without memory when drawing the screen a last
// time runs out of it (a resize was being followed, say).
void RestoreTerminal(TerminalConsole& terminal) {
  // The shell may have taken the terminal back (it ends or stops the whole
  // job): giving it back must not stop the program on the way out.
  const BlockSignal no_background_stop(SIGTTOU);
  try {
    terminal.Restore();
  } catch (const std::bad_alloc&) {
    ApplyCrashRestore();
  }
  ClearCrashRestore();
}

// Runs `main_loop` to its ending and returns the exit status; a signal from
// outside is passed on as the StopRequest it raised.
int RunToEnding(const std::function<void(Console&)>& main_loop, Console& console,
                Ending& ending, SignalMonitor& monitor, bool input_redirected) {
  try {
    main_loop(console);
  } catch (const RunTimeError& error) {
    // A hang-up often arrives as the end of the terminal's input as well:
    // the signal wins (its StopRequest leaves from here).
    monitor.Dispatch();
    if (error.code == kBreakCode) return ending.BreakStop();
    if (error.code == kInputPastEnd && !input_redirected) ending.SetInputEnded();
    return ending.FatalError(error);
  } catch (const std::bad_alloc&) {
    return ending.FatalError(OutOfMemoryError());
  }
  return ending.NormalEnd();
}

// What the console works on: the terminal's screen and keys, or the
// redirected streams (`output`, `redirected_keys`).
ConsoleDevices Devices(const ConsoleParts& parts, ByteOutput& output,
                       RedirectedKeySource& redirected_keys) {
  TerminalConsole* const terminal = parts.terminal.get();
  ConsoleDevices devices{&output, parts.input_redirected ? &redirected_keys : terminal->Keys(),
                         terminal != nullptr ? terminal->GetScreen() : nullptr,
                         parts.input_redirected, parts.output_redirected, {},
                         parts.dumb_terminal && TerminalEchoes(STDIN_FILENO)};
  if (terminal != nullptr) {
    // Before every wait for a key: what is queued for standard output goes
    // out (a prompt there must be seen before its answer is awaited) and the
    // terminal session acts on what arrived and is drawn.
    devices.refresh = [terminal, &output] {
      output.Flush();
      terminal->Refresh();
    };
  }
  return devices;
}

// StartUp but for memory that runs out before the ending is ready.
int RunConsole(const std::function<void(Console&)>& main_loop,
               const StreamConverters& converters) {
  // Every variable of the program starts at 0: the console's are members
  // of the objects built here, the calculator's of the one main_loop builds.
  HoldMissingStandardDescriptors();

  // The arithmetic's set-up: the NO87 echo is the program's first output,
  // before anything of the console is touched.
  try {
    EchoNo87(converters);
  } catch (const RunTimeError& error) {
    ErrorStream(nullptr, converters)(FatalReport(error));
    return 1;
  }

  InstallFaultHandlers();
  ConsoleParts parts;
  OpenConsole(parts);
  TerminalConsole* const terminal = parts.terminal.get();

  // The redirected streams wait on the signals' pipe as well: their loop
  // acts on a signal that arrives while they block.
  SignalMonitor& monitor = *parts.monitor;
  const Interruption interruption{monitor.Ok() ? monitor.Fd() : -1,
                                  [&monitor] { monitor.Dispatch(); }};
  RedirectedStreams streams(StreamCharset(parts, converters), interruption);
  ByteOutput& output = streams.Output();
  RedirectedKeySource redirected_keys(streams.Input());

  Console console(Devices(parts, output, redirected_keys));
  std::function<void()> restore;
  if (terminal != nullptr) restore = [terminal] { RestoreTerminal(*terminal); };
  Ending ending(EndingDevices{&console, ErrorStream(terminal, converters),
                              [&streams] { streams.Discard(); }, PauseWait, restore});

  int status = 0;
  try {
    status = RunToEnding(main_loop, console, ending, monitor, parts.input_redirected);
  } catch (const StopRequest& stop) {
    // Ended from outside: what is still queued goes the way of a process
    // that a signal ends; the console is given back.
    streams.Discard();
    ending.Stop();
    RemoveFaultHandlers();
    EndBySignal(stop.signal_number);
  }
  RemoveFaultHandlers();
  return status;
}

// Memory ran out before an ending could take the report (while the
// console was being set up, or before the program could begin): a
// terminal taken over was given back as it was destroyed, and the report
// goes to standard output by itself, through the converter opened at the
// start (tried once more if memory ran out before it opened); as bytes
// without one, when standard output takes Shift-JIS (`shift_jis`). Needs
// no memory. Status 1.
int ReportOutOfMemory(StreamConverters& converters, bool shift_jis) {
  ClearCrashRestore();
  RemoveFaultHandlers();
  converters.OpenAgain();
  const ReportBytes report = FatalReport(OutOfMemoryError());
  if (const Charset* charset = ReportCharset(STDOUT_FILENO, converters)) {
    WriteConverted(STDOUT_FILENO, *charset, report);
  } else if (::isatty(STDOUT_FILENO) == 1 || !shift_jis) {
    // Memory ran out before the converter was opened: as a screen shows
    // texts without converters, ASCII as it is and "?" in each cell of
    // every other character (none of their bytes reaches a terminal, where
    // it might act).
    ReportBytes shown;
    for (std::size_t i = 0; i < report.Size(); ++i) {
      const auto byte = static_cast<std::uint8_t>(report.View()[i]);
      if (byte == '\r' || byte == '\n' || (byte >= 0x20 && byte < 0x7F)) {
        shown.Append(report.View().substr(i, 1));
      } else if (IsLeadByte(byte) && i + 1 < report.Size()) {
        shown.Append("??");
        ++i;
      } else {
        shown.Append("?");
      }
    }
    WriteAllIgnoringFailure(STDOUT_FILENO, shown);
  } else {
    WriteAllIgnoringFailure(STDOUT_FILENO, report);
  }
  return 1;
}

}  // namespace

int StartUp(const std::function<void(Console&)>& main_loop, std::string_view encoding) {
  // Memory held back for the moment it runs out, before anything else
  // allocates.
  const bool shift_jis = KeepsShiftJis(encoding);
  StreamConverters converters;
  if (!InstallOutOfMemoryHandler()) return ReportOutOfMemory(converters, shift_jis);
  int status = 1;
  try {
    // The converters come next: whatever fails after them is reported in
    // the codeset it is read in.
    converters.Open(encoding);
    if (converters.fault != StreamConverters::Fault::kNone) {
      WriteUsageError(EncodingUsageError(encoding, converters.fault));
      status = 2;
    } else {
      status = RunConsole(main_loop, converters);
    }
  } catch (const std::bad_alloc&) {
    status = ReportOutOfMemory(converters, shift_jis);
  }
  RemoveOutOfMemoryHandler();
  return status;
}

}  // namespace classno
