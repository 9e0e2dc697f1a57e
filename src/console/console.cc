#include "console/console.h"

#include <utility>

#include "console/line_editor.h"
#include "runtime/errors.h"
#include "runtime/format_real.h"
#include "runtime/messages.h"
#include "runtime/parse_real.h"

namespace classno {

Console::Console(ConsoleDevices devices) : devices_(std::move(devices)) {}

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
  const int column = OutputRedirected() ? redirected_column_ : devices_.screen->Column();
  const int width = OutputRedirected() ? kLineWidth : devices_.screen->Width();
  if (column - 1 >= width) EndLine();
  WriteText(item);
  if (line_end) EndLine();
}

// --- Console primitives ----------------------------------------------------------

void Console::WriteText(Text text) {
  for (char byte : text) WriteByte(static_cast<std::uint8_t>(byte));
  // A double-byte character never spans two texts.
  if (OutputRedirected()) {
    if (held_lead_ != 0) {
      const char single = static_cast<char>(held_lead_);
      held_lead_ = 0;
      devices_.output->Write(std::string_view(&single, 1));
      ++redirected_column_;
    }
  } else {
    devices_.screen->EndText();
  }
}

void Console::WriteByte(std::uint8_t byte) {
  if (!OutputRedirected()) {
    devices_.screen->WriteByte(byte);
    return;
  }
  if (held_lead_ != 0) {
    const char pair[2] = {static_cast<char>(held_lead_), static_cast<char>(byte)};
    held_lead_ = 0;
    devices_.output->Write(std::string_view(pair, 2));
    redirected_column_ += 2;
  } else if (IsLeadByte(byte)) {
    held_lead_ = byte;
  } else {
    const char single = static_cast<char>(byte);
    devices_.output->Write(std::string_view(&single, 1));
    ++redirected_column_;
  }
  // The redirected column only has to tell whether the line holds W bytes
  // or more; keep it from wrapping on very long lines.
  if (redirected_column_ > kLineWidth + 1) redirected_column_ = kLineWidth + 1;
}

void Console::EndLine() {
  if (OutputRedirected()) {
    devices_.output->Write(kLineEndBytes);
    redirected_column_ = 1;
  } else {
    devices_.screen->EndLine();
  }
}

void Console::Bell() {
  // The bell is a byte of the console output: it follows a redirection of
  // standard output, and a terminal, if there is one, rings as well.
  if (OutputRedirected()) devices_.output->Write("\x07");
  if (devices_.screen != nullptr) devices_.screen->Bell();
}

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

    if (OutputRedirected()) {
      // The finished line reaches standard output once, whole, wherever the
      // cursor stood in it.
      WriteText(line);
      EndLine();
      // The screen showed the typed line; it gets its own line end.
      if (!InputRedirected() && devices_.screen != nullptr) devices_.screen->EndLine();
    } else {
      EndLine();
    }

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
