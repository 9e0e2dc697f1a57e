#include "console/console.h"

#include <utility>

#include "console/line_editor.h"
#include "runtime/errors.h"
#include "runtime/format_real.h"
#include "runtime/messages.h"
#include "runtime/parse_real.h"

namespace classno {

namespace {

std::unique_ptr<OutputSink> SinkFor(const ConsoleDevices& devices) {
  if (devices.output_redirected || devices.screen == nullptr) {
    return std::make_unique<StreamSink>(*devices.output, devices.screen, devices.input_echoed);
  }
  return std::make_unique<ScreenSink>(*devices.screen, !devices.input_redirected);
}

}  // namespace

Console::Console(ConsoleDevices devices)
    : devices_(std::move(devices)), sink_(SinkFor(devices_)) {}

// --- The print operations ------------------------------------------------------

void Console::PrintText(Text text) { PrintItem(text, false); }
void Console::PrintTextLine(Text text) { PrintItem(text, true); }

void Console::PrintReal(Real value) {
  PrintItem(FormatReal(value) + ' ', false);
}

void Console::PrintRealLine(Real value) {
  PrintItem(FormatReal(value) + ' ', true);
}

void Console::PrintItem(Text item, bool line_end) {
  // The fit rule asks for one free column only: an item is never moved to
  // the next row because the rest of the row is too short for it.
  if (sink_->Column() - 1 >= sink_->Width()) EndLine();
  WriteText(item);
  if (line_end) EndLine();
}

// --- Console primitives ----------------------------------------------------------

void Console::WriteText(Text text) { sink_->WriteText(text); }

void Console::EndLine() { sink_->EndLine(); }
void Console::Bell() { sink_->Bell(); }

void Console::Flush() {
  devices_.output->Flush();
  if (devices_.refresh) devices_.refresh();
}

// --- The numeric input -----------------------------------------------------------

Real Console::PromptReal(Text prompt) {
  for (;;) {
    WriteText(prompt);
    WriteText(kPromptTail);

    // The line is echoed on the screen whenever there is one; with both
    // streams redirected nothing is shown while it is read.
    LineEditor editor(*devices_.keys, devices_.screen, [this] { Bell(); },
                      devices_.refresh);
    const std::string line = editor.EditLine();
    sink_->FinishTypedLine(line);

    std::uint16_t rejection = 0;
    try {
      // Errors of the conversion are caught here and answered by asking
      // again; they never end the program.
      if (const auto value = ParseReal(line)) return *value;
    } catch (const RunTimeError& error) {
      rejection = error.code;
    }
    ShowRejection(rejection);
  }
}

void Console::ShowRejection(std::uint16_t error_code) {
  if (error_code != 0) {
    EndLine();
    WriteText(ReportMessage(error_code));
  }
  EndLine();
  WriteText(kRetypeRequest);
  EndLine();
}

}  // namespace classno
