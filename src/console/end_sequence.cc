#include "console/end_sequence.h"

#include <new>
#include <optional>

#include "runtime/messages.h"

namespace classno {
namespace {

void AppendHex4(ReportBytes& out, std::uint16_t value) {
  static constexpr Text kDigits = "0123456789ABCDEF";
  for (int shift = 12; shift >= 0; shift -= 4) {
    out.Append(kDigits.substr((value >> shift) & 0xF, 1));
  }
}

// Start-up failures are reported without the location line.
constexpr std::uint16_t kStartUpFailureClass = 0x9800;

}  // namespace

// The longest report: both line ends of the message's line, the longest
// message, the location line and the last line end.
static_assert(3 * kLineEndBytes.size() + kMaxMessageBytes + kModuleLabel.size() +
                  kModuleName.size() + kAtAddress.size() + 9 <=
              ReportBytes::kCapacity);

ReportBytes FatalReport(const RunTimeError& error) {
  ReportBytes report;
  report.Append(kLineEndBytes);
  report.Append(ReportMessage(error.code));
  if (error.code < kStartUpFailureClass) {
    report.Append(kLineEndBytes);
    report.Append(kModuleLabel);
    report.Append(kModuleName);
    report.Append(kAtAddress);
    AppendHex4(report, error.address.segment);
    report.Append(":");
    AppendHex4(report, error.address.offset);
  }
  report.Append(kLineEndBytes);
  return report;
}

int Ending::NormalEnd() {
  error_code_ = 0;
  try {
    devices_.console->Flush();
  } catch (const RunTimeError& failure) {
    return FatalError(failure);
  } catch (const std::bad_alloc&) {
    return FatalError(OutOfMemoryError());
  }
  return EndSequence(0);
}

int Ending::BreakStop() {
  devices_.console->Keys().DiscardTypeAhead();
  error_code_ = kBreakCode;
  try {
    WriteDirect(kBreakText);
    devices_.console->Flush();
  } catch (const RunTimeError& failure) {
    return FatalError(failure);
  } catch (const std::bad_alloc&) {
    return FatalError(OutOfMemoryError());
  }
  return EndSequence(0);
}

int Ending::FatalError(const RunTimeError& error) {
  error_code_ = error.code;
  try {
    WriteDirect(FatalReport(error));
    devices_.console->Flush();
  } catch (const RunTimeError& failure) {
    // The console's own output failed: nothing more goes there, and the
    // report is not lost but written to standard error.
    if (devices_.discard_output) devices_.discard_output();
    ReportOnErrorStream(error, failure);
  } catch (const std::bad_alloc&) {
    // Drawing it on the screen needed memory that is not there (nothing on
    // the way of a report allocates but a screen that must be drawn anew):
    // the ending goes on without it.
  }
  return EndSequence(1);
}

void Ending::Stop() { RestoreConsole(); }

int Ending::EndSequence(int exit_code) {
  if (error_code_ != 0 && devices_.console->Sink().CanPause() && !input_ended_) {
    try {
      ErrorPause();
    } catch (const RunTimeError&) {
      // The terminal failed while the pause was shown: there is nobody left
      // to press a key.
    } catch (const std::bad_alloc&) {
      // Reading the key ran out of memory: the pause ends here.
    }
  }
  RestoreConsole();
  return exit_code;
}

void Ending::ErrorPause() {
  Console& console = *devices_.console;
  WriteDirect(kLineEndBytes);
  WriteDirect(kPressAnyKey);
  console.Sink().ShowPauseCursor(true);
  console.Flush();
  if (devices_.pause_wait) devices_.pause_wait();
  // Only a key pressed after the prompt counts.
  console.Keys().DiscardTypeAhead();
  for (;;) {
    // A wake-up without a key (the window was resized) is acted on by the
    // refresh, and the wait goes on.
    if (const std::optional<Key> key = console.Keys().NextKey(true)) break;
    console.Flush();
  }
  console.Sink().ShowPauseCursor(false);
  WriteDirect(kLineEndBytes);
  console.Flush();
}

void Ending::WriteDirect(Text bytes) { devices_.console->Sink().WriteDirect(bytes); }

void Ending::ReportOnErrorStream(const RunTimeError& error, const RunTimeError& failure) {
  if (!devices_.write_error_stream) return;
  try {
    devices_.write_error_stream(FatalReport(error));
    // The report could not be written where it belonged: say why.
    if (failure.code != error.code) devices_.write_error_stream(FatalReport(failure));
  } catch (const std::bad_alloc&) {
    // Standard error is the terminal's screen, and drawing it ran out of
    // memory.
  }
}

void Ending::RestoreConsole() {
  if (restored_) return;
  restored_ = true;
  // Whatever comes after the program (the shell's prompt) begins on a row
  // of its own, not behind the typed text or "*Break*" that the screen
  // still shows.
  devices_.console->Sink().LeaveOnFreshRow();
  if (!devices_.console_restore) return;
  try {
    devices_.console_restore();
  } catch (const RunTimeError&) {
    // A terminal that can no longer be written cannot be given anything
    // back.
  } catch (const std::bad_alloc&) {
    // The restoration has its own way without memory (console_restore);
    // nothing more can be done here.
  }
}

int RunToEnding(const std::function<void(Console&)>& main_loop, Console& console,
                Ending& ending, const std::function<void()>& act_on_signals,
                bool input_redirected) {
  try {
    main_loop(console);
  } catch (const RunTimeError& error) {
    // A hang-up often arrives as the end of the terminal's input as well:
    // the signal wins (its StopRequest leaves from here).
    if (act_on_signals) act_on_signals();
    if (error.code == kBreakCode) return ending.BreakStop();
    if (error.code == kInputPastEnd && !input_redirected) ending.SetInputEnded();
    return ending.FatalError(error);
  } catch (const std::bad_alloc&) {
    return ending.FatalError(OutOfMemoryError());
  }
  return ending.NormalEnd();
}

}  // namespace classno
