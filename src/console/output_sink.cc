#include "console/output_sink.h"

#include <algorithm>

#include "runtime/messages.h"

namespace classno {

// --- ScreenSink --------------------------------------------------------------------

void ScreenSink::FinishTypedLine(Text) { screen_.EndLine(); }

void ScreenSink::WriteDirect(Text bytes) { WriteReportOnScreen(screen_, bytes); }

void ScreenSink::ShowPauseCursor(bool shown) {
  // After a text that filled its row the output position is past the last
  // column; the cursor stands on that column.
  if (shown) screen_.PlaceCursor(screen_.Row(), std::min(screen_.Column(), screen_.Width()));
  screen_.SetCursorVisible(shown);
}

void ScreenSink::LeaveOnFreshRow() {
  if (screen_.Column() > 1) screen_.EndLine();
}

void WriteReportOnScreen(Screen& screen, Text bytes) {
  while (!bytes.empty()) {
    const std::size_t end = bytes.find(kLineEndBytes);
    for (const char byte : bytes.substr(0, end)) screen.WriteByte(static_cast<std::uint8_t>(byte));
    screen.EndText();
    if (end == Text::npos) break;
    screen.EndLine();
    bytes.remove_prefix(end + kLineEndBytes.size());
  }
}

// --- StreamSink --------------------------------------------------------------------

void StreamSink::Put(const char* bytes, int count) {
  output_.Write(std::string_view(bytes, static_cast<std::size_t>(count)));
  // The column only has to tell whether the line holds W bytes or more;
  // it is kept from growing without end on very long lines.
  column_ += count;
  if (column_ > Screen::kLineWidth + 1) column_ = Screen::kLineWidth + 1;
}

void StreamSink::WriteByte(std::uint8_t byte) {
  if (held_lead_ != 0) {
    const char pair[2] = {static_cast<char>(held_lead_), static_cast<char>(byte)};
    held_lead_ = 0;
    Put(pair, 2);
  } else if (IsLeadByte(byte)) {
    held_lead_ = byte;
  } else {
    const char single = static_cast<char>(byte);
    Put(&single, 1);
  }
}

void StreamSink::EndText() {
  if (held_lead_ == 0) return;
  const char single = static_cast<char>(held_lead_);
  held_lead_ = 0;
  Put(&single, 1);
}

void StreamSink::WriteText(Text text) {
  EndText();
  // Bytes written one by one would go out the same: a lead byte with the
  // byte after it, and one that ends the text alone.
  if (!text.empty()) Put(text.data(), static_cast<int>(text.size()));
}

void StreamSink::EndLine() {
  output_.Write(kLineEndBytes);
  column_ = 1;
}

void StreamSink::Bell() {
  // The bell is a byte of the console output; the terminal, if the keys
  // come from one, rings as well.
  output_.Write("\x07");
  if (echo_ != nullptr) echo_->Bell();
}

void StreamSink::LeaveOnFreshRow() {
  if (echo_ != nullptr && echo_->Column() > 1) echo_->EndLine();
}

void StreamSink::FinishTypedLine(Text line) {
  if (input_echoed_) {
    // The line and its end stand on the terminal already.
    held_lead_ = 0;
    column_ = 1;
    return;
  }
  for (const char byte : line) WriteByte(static_cast<std::uint8_t>(byte));
  EndText();
  EndLine();
  if (echo_ != nullptr) echo_->EndLine();
}

}  // namespace classno
