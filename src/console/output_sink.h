// Where the console's output goes: the screen model, or the bytes of a
// redirected standard output.
//
// The console writes every text, line end and bell through one sink, so its
// print operations read the same for both; each sink keeps the output
// column that the fit rule asks for. The endings write through the sink as
// well, and it alone decides how an ending looks: whether there is a pause,
// where its cursor stands, and the row the program leaves the screen on.
#ifndef CLASSNO_CONSOLE_OUTPUT_SINK_H_
#define CLASSNO_CONSOLE_OUTPUT_SINK_H_

#include <cstdint>

#include "console/screen.h"
#include "console/streams.h"
#include "runtime/text.h"

namespace classno {

class OutputSink {
 public:
  virtual ~OutputSink() = default;

  // One byte of a text; a lead byte joins the byte after it into one
  // double-byte character.
  virtual void WriteByte(std::uint8_t byte) = 0;
  // The text is complete: a double-byte character never spans two texts, so
  // a lead byte still waiting is written alone.
  virtual void EndText() = 0;
  // A whole text: its bytes one by one, then EndText.
  virtual void WriteText(Text text) {
    for (const char byte : text) WriteByte(static_cast<std::uint8_t>(byte));
    EndText();
  }
  virtual void EndLine() = 0;
  virtual void Bell() = 0;
  // The output column (1 for an empty line; past the width for a full one)
  // and the line width W the fit rule compares it with.
  virtual int Column() const = 0;
  virtual int Width() const = 0;
  // A typed line is finished: the line editor has shown it on the screen,
  // if there is one; the sink ends it there and writes what it must.
  virtual void FinishTypedLine(Text line) = 0;
  // The bytes of an ending text or report, as they stand; a CR LF in them
  // is the line end.
  virtual void WriteDirect(Text bytes) = 0;

  // --- The ending ---------------------------------------------------------------
  // Whether an ending's pause can be seen and answered: the output is on
  // the screen, and the keys are typed on its terminal.
  virtual bool CanPause() const = 0;
  // The cursor of the pause: shown at the output position while its key is
  // awaited (true), hidden once it has come (false). Requires CanPause.
  virtual void ShowPauseCursor(bool shown) = 0;
  // The program ends: a screen that shows its output or the typed lines is
  // left at the start of a row, so that whatever follows the program (the
  // shell's prompt) begins on a row of its own.
  virtual void LeaveOnFreshRow() = 0;
};

// The output on the screen model. `keys_typed` tells that the keys are
// typed on the terminal of that screen (standard input is not redirected).
class ScreenSink : public OutputSink {
 public:
  ScreenSink(Screen& screen, bool keys_typed) : screen_(screen), keys_typed_(keys_typed) {}

  void WriteByte(std::uint8_t byte) override { screen_.WriteByte(byte); }
  void EndText() override { screen_.EndText(); }
  void EndLine() override { screen_.EndLine(); }
  void Bell() override { screen_.Bell(); }
  int Column() const override { return screen_.Column(); }
  int Width() const override { return screen_.Width(); }
  void FinishTypedLine(Text line) override;
  void WriteDirect(Text bytes) override;
  bool CanPause() const override { return keys_typed_; }
  void ShowPauseCursor(bool shown) override;
  void LeaveOnFreshRow() override;

 private:
  Screen& screen_;
  bool keys_typed_;
};

// The output as the bytes of a redirected standard output: each text as it
// is stored, CR LF at each line end, never wrapped; the bell is the byte
// 0x07. `echo` is the screen on which the line editor shows a typed line
// (the keys come from the terminal), or null. An ending has no pause here.
class StreamSink : public OutputSink {
 public:
  // `input_echoed`: the terminal the keys are typed on showed each line and
  // its end itself.
  StreamSink(ByteOutput& output, Screen* echo, bool input_echoed = false)
      : output_(output), echo_(echo), input_echoed_(input_echoed) {}

  void WriteByte(std::uint8_t byte) override;
  void EndText() override;
  // The text's bytes go to the stream as they stand, in one write.
  void WriteText(Text text) override;
  void EndLine() override;
  void Bell() override;
  int Column() const override { return column_; }
  int Width() const override { return Screen::kLineWidth; }
  // The finished line reaches the stream once, whole, wherever the cursor
  // stood in it (unless the terminal echoed it there already); the screen
  // that showed it gets its own line end.
  void FinishTypedLine(Text line) override;
  void WriteDirect(Text bytes) override { output_.Write(bytes); }
  bool CanPause() const override { return false; }
  void ShowPauseCursor(bool) override {}
  // Only the echo's row: the stream's line is left as the program wrote it.
  void LeaveOnFreshRow() override;

 private:
  void Put(const char* bytes, int count);

  ByteOutput& output_;
  Screen* echo_;
  bool input_echoed_;
  int column_ = 1;
  std::uint8_t held_lead_ = 0;  // a lead byte waiting for its second byte
};

// Writes the bytes of a report or an ending text on `screen` from its
// output position; a CR LF in them is the screen's line end.
void WriteReportOnScreen(Screen& screen, Text bytes);

}  // namespace classno

#endif  // CLASSNO_CONSOLE_OUTPUT_SINK_H_
