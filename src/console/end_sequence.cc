#include "console/end_sequence.h"

#include <algorithm>
#include <optional>

#include "runtime/messages.h"

namespace classno {
namespace {

void AppendHex4(std::string& out, std::uint16_t value) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  for (int shift = 12; shift >= 0; shift -= 4) out += kDigits[(value >> shift) & 0xF];
}

// Start-up failures are reported without the location line.
constexpr std::uint16_t kStartUpFailureClass = 0x9800;

}  // namespace

std::string FatalReport(const RunTimeError& error) {
  std::string report(kLineEndBytes);
  report += ReportMessage(error.code);
  if (error.code < kStartUpFailureClass) {
    report += kLineEndBytes;
    report += kModuleLabel;
    report += kModuleName;
    report += kAtAddress;
    AppendHex4(report, error.address.segment);
    report += ':';
    AppendHex4(report, error.address.offset);
  }
  report += kLineEndBytes;
  return report;
}

int Ending::NormalEnd() {
  error_code_ = 0;
  try {
    devices_.console->Flush();
  } catch (const RunTimeError& failure) {
    return FatalError(failure);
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
  }
  return EndSequence(1);
}

void Ending::Stop() { RestoreConsole(); }

int Ending::EndSequence(int exit_code) {
  const Console& console = *devices_.console;
  if (error_code_ != 0 && !console.InputRedirected() && !console.OutputRedirected() &&
      !input_ended_) {
    try {
      ErrorPause();
    } catch (const RunTimeError&) {
      // The terminal failed while the pause was shown: there is nobody left
      // to press a key.
    }
  }
  RestoreConsole();
  return exit_code;
}

void Ending::ErrorPause() {
  Console& console = *devices_.console;
  WriteDirect(kLineEndBytes);
  WriteDirect(kPressAnyKey);
  Screen* screen = console.GetScreen();
  if (screen != nullptr) {
    screen->PlaceCursor(screen->Row(), std::min(screen->Column(), screen->Width()));
    screen->SetCursorVisible(true);
  }
  console.Flush();
  if (devices_.pause_wait) devices_.pause_wait();
  // Only a key pressed after the prompt counts.
  console.Keys().DiscardTypeAhead();
  for (;;) {
    // A wake-up without a key (the window was resized) waits on.
    if (const std::optional<Key> key = console.Keys().NextKey(true)) break;
  }
  if (screen != nullptr) screen->SetCursorVisible(false);
  WriteDirect(kLineEndBytes);
  console.Flush();
}

void Ending::WriteDirect(Text bytes) { devices_.console->WriteDirect(bytes); }

void Ending::ReportOnErrorStream(const RunTimeError& error, const RunTimeError& failure) {
  if (!devices_.write_error_stream) return;
  devices_.write_error_stream(FatalReport(error));
  // The report could not be written where it belonged: say why.
  if (failure.code != error.code) devices_.write_error_stream(FatalReport(failure));
}

void Ending::RestoreConsole() {
  if (restored_) return;
  restored_ = true;
  // Whatever comes after the program (the shell's prompt) begins on a row
  // of its own, not behind the typed text or "*Break*" that the screen
  // still shows.
  if (Screen* screen = devices_.console->GetScreen(); screen != nullptr && screen->Column() > 1) {
    screen->EndLine();
  }
  if (!devices_.console_restore) return;
  try {
    devices_.console_restore();
  } catch (const RunTimeError&) {
    // A terminal that can no longer be written cannot be given anything
    // back.
  }
}

}  // namespace classno
