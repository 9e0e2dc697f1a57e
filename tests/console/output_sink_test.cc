// The two ways out of the console: the bytes of a redirected standard
// output, and what an ending does on each (its pause, its last row).
#include "console/output_sink.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "console/screen.h"
#include "console/screen_text.h"
#include "console/string_streams.h"

namespace classno {
namespace {

using testing::Shown;

// One call on a sink; a text goes byte by byte and then ends, as the
// console writes it.
struct Call {
  enum Kind { kText, kLineEnd, kBell, kTypedLine } kind;
  std::string text;
};

void CallAll(OutputSink& sink, const std::vector<Call>& calls) {
  for (const Call& call : calls) {
    switch (call.kind) {
      case Call::kText:
        for (const char byte : call.text) sink.WriteByte(static_cast<std::uint8_t>(byte));
        sink.EndText();
        break;
      case Call::kLineEnd: sink.EndLine(); break;
      case Call::kBell: sink.Bell(); break;
      case Call::kTypedLine: sink.FinishTypedLine(call.text); break;
    }
  }
}

TEST(StreamSink, BytesAndColumn) {
  struct Case {
    const char* name;
    std::vector<Call> calls;
    std::string bytes;
    int column;
  };
  const Case cases[] = {
      {"a lead byte at the end of a text is written alone",
       {{Call::kText, "a\x82"}, {Call::kText, "\xa0"}}, "a\x82\xa0", 4},
      {"a double-byte character goes out whole", {{Call::kText, "\x82\xa0"}}, "\x82\xa0", 3},
      {"the bell is a byte of the output", {{Call::kText, "a"}, {Call::kBell, ""}}, "a\x07", 2},
      {"a line end is CR LF and column 1", {{Call::kText, "ab"}, {Call::kLineEnd, ""}},
       "ab\r\n", 1},
      // Only whether the line holds W bytes matters to the fit rule.
      {"the column stops just past the width", {{Call::kText, std::string(200, 'a')}},
       std::string(200, 'a'), Screen::kLineWidth + 1},
      {"a typed line goes out whole with its line end",
       {{Call::kText, "D=? "}, {Call::kTypedLine, "12\x82\xa0"}}, "D=? 12\x82\xa0\r\n", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StringOutput output;
    StreamSink sink(output, nullptr);
    CallAll(sink, c.calls);
    EXPECT_EQ(output.Data(), c.bytes);
    EXPECT_EQ(sink.Column(), c.column);
  }
}

// What an ending asks of the sink: a pause only on the screen with its
// keys typed there; a screen left at the start of a row, the stream's line
// as it was.
TEST(OutputSink, TheEndingOnEachSink) {
  struct Case {
    const char* name;
    bool on_screen;   // the output on the screen (otherwise the stream, the screen its echo)
    bool keys_typed;  // the keys typed on the screen's terminal
    std::string text;
    bool can_pause;
    int row_after;  // the screen's output row after LeaveOnFreshRow
    std::string bytes;
  };
  const Case cases[] = {
      {"screen, keys typed", true, true, "D=? 12", true, 2, ""},
      {"screen, keys from a file", true, false, "D=? 12", false, 2, ""},
      {"screen at the start of a row", true, true, "", true, 1, ""},
      {"stream, its echo left on a fresh row", false, true, "D=? 12", false, 2, "D=? 12"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StringOutput output;
    Screen screen(80, 10, 1, 1);
    std::optional<ScreenSink> screen_sink;
    std::optional<StreamSink> stream_sink;
    OutputSink* sink = nullptr;
    if (c.on_screen) {
      sink = &screen_sink.emplace(screen, c.keys_typed);
    } else {
      sink = &stream_sink.emplace(output, &screen);
      testing::Write(screen, c.text);  // the line editor's echo
    }
    CallAll(*sink, {{Call::kText, c.text}});
    EXPECT_EQ(sink->CanPause(), c.can_pause);
    sink->LeaveOnFreshRow();
    EXPECT_EQ(screen.Row(), c.row_after);
    EXPECT_EQ(screen.Column(), 1);
    EXPECT_EQ(Shown(screen, 1), c.text);
    EXPECT_EQ(output.Data(), c.bytes);
  }
  StringOutput output;
  EXPECT_FALSE(StreamSink(output, nullptr).CanPause());
}

// The pause's cursor stands at the output position, on column W when the
// row is full, and is hidden again once the key has come.
TEST(ScreenSink, PauseCursor) {
  struct Case {
    std::string text;
    int column;
  };
  const Case cases[] = {{"ab", 3}, {std::string(40, 'a'), 40}};
  for (const Case& c : cases) {
    Screen screen(40, 10, 2, 1);
    ScreenSink sink(screen, true);
    CallAll(sink, {{Call::kText, c.text}});
    sink.ShowPauseCursor(true);
    EXPECT_TRUE(screen.CursorVisible()) << c.text;
    EXPECT_EQ(screen.CursorRow(), 2) << c.text;
    EXPECT_EQ(screen.CursorColumn(), c.column) << c.text;
    sink.ShowPauseCursor(false);
    EXPECT_FALSE(screen.CursorVisible()) << c.text;
  }
}

}  // namespace
}  // namespace classno
