#include "posix/renderer.h"

#include <gtest/gtest.h>

#include <string>

#include "console/screen_text.h"
#include "posix/fake_terminal.h"
#include "posix/vt_screen.h"

namespace classno {
namespace {

using testing::FakeTerminal;
using testing::VtScreen;

// The screen model, the back end, and a terminal emulator that shows what
// the back end sent.
class RendererTest : public ::testing::Test {
 protected:
  explicit RendererTest(int width = 80, int height = 25, bool ambiguous_wide = false,
                        TerminalKind kind = TerminalKind::kAnsi)
      : screen_(width, height, 1, 1),
        renderer_(terminal_, charset_, kind, height),
        vt_(height, width, ambiguous_wide) {
    vt_.Feed(ansi::ScrollRegion(1, height - 1));
  }

  void Write(std::string_view text) { testing::Write(screen_, text); }
  void WriteLine(std::string_view text) {
    Write(text);
    screen_.EndLine();
  }
  // One Refresh; returns what it sent and shows it on the emulator.
  std::string Refresh() {
    renderer_.Refresh(screen_);
    std::string sent = terminal_.TakeOutput();
    vt_.Feed(sent);
    return sent;
  }
  // Every row of the emulator shows the model's row (cells never written
  // show what the emulator held before).
  void ExpectRowsAsModel(int first, int last) {
    for (int row = first; row <= last; ++row) {
      std::string expected;
      for (int column = 1; column <= screen_.Width(); ++column) {
        const Cell& cell = screen_.At(row, column);
        if (cell.kind == CellKind::kLeadHalf) {
          expected += charset_.Double(cell.lead, cell.trail).bytes;
        } else if (cell.kind == CellKind::kSingle) {
          expected += charset_.Single(cell.lead).bytes;
        } else if (cell.kind == CellKind::kUnknown) {
          expected += ' ';
        }
      }
      expected.erase(expected.find_last_not_of(' ') + 1);
      EXPECT_EQ(vt_.Row(row), expected) << "row " << row;
    }
  }

  FakeTerminal terminal_;
  Charset charset_{"UTF-8"};
  Screen screen_;
  Renderer renderer_;
  VtScreen vt_;
};

TEST_F(RendererTest, TextAndCursor) {
  WriteLine(" 549  :  3989 ");
  Write("D=? ");
  screen_.SetCursorVisible(true);
  const std::string sent = Refresh();
  EXPECT_EQ(vt_.Row(1), " 549  :  3989");
  EXPECT_EQ(vt_.Row(2), "D=?");
  EXPECT_EQ(vt_.CursorRow(), 2);
  EXPECT_EQ(vt_.CursorColumn(), 5);
  EXPECT_TRUE(vt_.CursorVisible());
  EXPECT_EQ(vt_.UnexpectedControls(), 0);
  EXPECT_EQ(vt_.UnknownSequences(), 0);
  // Nothing changed: nothing is sent.
  const int writes = terminal_.Writes();
  Refresh();
  EXPECT_EQ(terminal_.Writes(), writes);
}

TEST_F(RendererTest, CellsNeverWrittenKeepWhatTheTerminalShowed) {
  vt_.Preset(1, "$ classno");
  vt_.Preset(3, "old text that stays");
  screen_.SetOutputPosition(2, 1);
  Write("D=? 1");
  Refresh();
  EXPECT_EQ(vt_.Row(1), "$ classno");
  EXPECT_EQ(vt_.Row(2), "D=? 1");
  EXPECT_EQ(vt_.Row(3), "old text that stays");
}

TEST_F(RendererTest, DoubleByteCharacters) {
  // "類数 = " then a character that reaches column 80 and one that does not fit.
  WriteLine("       \x97\xDE\x90\x94 =  3 ");
  screen_.SetOutputPosition(2, 78);
  Write("\x82\xA0\x82\xA2");  // あ in 78-79, い moves to the next row
  Refresh();
  EXPECT_EQ(vt_.Row(1), "       \xE9\xA1\x9E\xE6\x95\xB0 =  3");
  EXPECT_EQ(vt_.Row(2), std::string(77, ' ') + "\xE3\x81\x82");
  EXPECT_EQ(vt_.Row(3), "\xE3\x81\x84");
  // Writing over one half of a double-byte character blanks the other.
  screen_.PutSingle(1, 8, 'x');
  screen_.PutSingle(1, 11, 'y');
  Refresh();
  EXPECT_EQ(vt_.Row(1), "       x  y =  3");
  ExpectRowsAsModel(1, 3);
}

TEST_F(RendererTest, ControlBytesShowAsGlyphs) {
  Write(std::string("1\x01\x1b[2J\x07\r\x7F\x80\xFF", 11));
  Refresh();
  EXPECT_EQ(vt_.Row(1),
            "1\xE2\x90\x81\xE2\x90\x9B[2J\xE2\x90\x87\xE2\x90\x8D\xE2\x90\xA1\xE2\x90\xA6"
            "\xE2\x90\xA6");
  EXPECT_EQ(vt_.Bells(), 0);
  EXPECT_EQ(vt_.UnexpectedControls(), 0);
  EXPECT_EQ(vt_.UnknownSequences(), 0);
}

TEST_F(RendererTest, ScrollsAreReplayedInTheScrollArea) {
  vt_.Preset(25, "bottom row");
  screen_.SetOutputPosition(1, 1);
  for (int line = 1; line <= 30; ++line) WriteLine("line " + std::to_string(line));
  Refresh();
  // 30 lines in a 24-row area: lines 7..30 and the empty row after them.
  EXPECT_EQ(vt_.Row(1), "line 8");
  EXPECT_EQ(vt_.Row(23), "line 30");
  EXPECT_EQ(vt_.Row(24), "");
  EXPECT_EQ(vt_.Row(25), "bottom row");
  ExpectRowsAsModel(1, 24);
  // A few more, drawn between scrolls.
  WriteLine("line 31");
  Refresh();
  WriteLine("line 32");
  WriteLine("line 33");
  Refresh();
  EXPECT_EQ(vt_.Row(1), "line 11");
  EXPECT_EQ(vt_.Row(23), "line 33");
  EXPECT_EQ(vt_.Row(25), "bottom row");
  ExpectRowsAsModel(1, 24);
}

TEST_F(RendererTest, ManyScrollsClearTheAreaOnce) {
  screen_.SetOutputPosition(24, 1);
  for (int line = 0; line < 1000; ++line) screen_.EndLine();
  Write("end");
  const std::string sent = Refresh();
  EXPECT_LT(sent.size(), 400u);
  EXPECT_EQ(vt_.Row(24), "end");
}

TEST_F(RendererTest, CursorShapesAndVisibility) {
  struct Case {
    bool visible;
    CursorShape shape;
    bool shown;
    const char* sequence;  // the shape sequence last sent
  };
  const Case cases[] = {
      {true, CursorShape::kBlock, true, "1 q"},
      {true, CursorShape::kUnderline, true, "3 q"},
      {false, CursorShape::kBlock, false, "3 q"},  // hidden: the shape is not sent
      {true, CursorShape::kBlock, true, "1 q"},
  };
  for (const Case& c : cases) {
    screen_.SetCursorVisible(c.visible);
    screen_.SetCursorShape(c.shape);
    screen_.PutSingle(1, 1, 'a');
    const std::string sent = Refresh();
    EXPECT_EQ(vt_.CursorVisible(), c.shown);
    EXPECT_EQ(vt_.CursorShape(), c.sequence);
  }
  // Drawing with a visible cursor hides it first.
  screen_.PutSingle(1, 1, 'b');
  EXPECT_EQ(Refresh().rfind(ansi::kHideCursor, 0), 0u);
}

TEST_F(RendererTest, BellsRingOncePerRefresh) {
  screen_.Bell();
  screen_.Bell();
  screen_.Bell();
  Refresh();
  EXPECT_EQ(vt_.Bells(), 1);
  Refresh();
  EXPECT_EQ(vt_.Bells(), 1);
}

TEST_F(RendererTest, LabelRowOnTheBottomRow) {
  vt_.Preset(25, "kept");
  screen_.PutSingle(25, 10, 'x');
  screen_.SetLabelRowShown(true);
  Refresh();
  EXPECT_EQ(vt_.Row(25), "");
  EXPECT_EQ(vt_.Reverse(25),
            "#######.#######.#######.#######.#######.#######.#######.#######.#######.#######.");
  // Hidden again: the model's bottom row, cells never written as blanks.
  screen_.SetLabelRowShown(false);
  Refresh();
  EXPECT_EQ(vt_.Row(25), "         x");
  EXPECT_EQ(vt_.Reverse(25), std::string(80, '.'));
}

TEST_F(RendererTest, InvalidateSetsTheScrollRegionAgain) {
  screen_.Resize(60, 20);
  renderer_.Invalidate(20);
  Write("after");
  const std::string sent = Refresh();
  EXPECT_NE(sent.find(ansi::ScrollRegion(1, 19)), std::string::npos);
  EXPECT_EQ(vt_.ScrollBottom(), 19);
}

TEST_F(RendererTest, OutputPositionAfterAFullRow) {
  Write(std::string(80, 'a'));
  Refresh();
  EXPECT_EQ(screen_.Column(), 81);
  EXPECT_EQ(renderer_.OutputPositionSequence(screen_, 80), ansi::MoveTo(1, 80) + "a");
  EXPECT_EQ(renderer_.OutputPositionSequence(screen_, 100), ansi::MoveTo(1, 81));
}

// Characters of ambiguous width: the grid holds whichever width the terminal
// gives them.
class AmbiguousWidthTest : public RendererTest,
                           public ::testing::WithParamInterface<bool> {
 protected:
  AmbiguousWidthTest() : RendererTest(80, 25, GetParam()) {}
};

TEST_P(AmbiguousWidthTest, GridDoesNotDrift) {
  vt_.Preset(1, std::string(80, '.'));
  Write("\x83\xBF\x83\xC0|\x84\x9F|\x81\x9B|");  // αβ|─|○|
  Refresh();
  const std::string row = vt_.Row(1);
  if (GetParam()) {
    EXPECT_EQ(row, "\xCE\xB1\xCE\xB2|\xE2\x94\x80|\xE2\x97\x8B|" + std::string(69, '.'));
  } else {
    EXPECT_EQ(row, "\xCE\xB1 \xCE\xB2 |\xE2\x94\x80 |\xE2\x97\x8B |" + std::string(69, '.'));
  }
}

INSTANTIATE_TEST_SUITE_P(NarrowAndWide, AmbiguousWidthTest, ::testing::Bool());

class LinuxConsoleTest : public RendererTest {
 protected:
  LinuxConsoleTest() : RendererTest(80, 25, false, TerminalKind::kLinuxConsole) {}
};

TEST_F(LinuxConsoleTest, OwnCursorShapesAndNoTrustInWideCharacters) {
  screen_.SetCursorVisible(true);
  screen_.SetCursorShape(CursorShape::kUnderline);
  Write("\x82\xA0|");
  const std::string sent = Refresh();
  EXPECT_EQ(vt_.CursorShape(), "?4c");
  // Both cells blanked, the character, then the position set explicitly.
  EXPECT_NE(sent.find("  " + ansi::MoveTo(1, 1) + "\xE3\x81\x82" + ansi::MoveTo(1, 3) + "|"),
            std::string::npos);
}

}  // namespace
}  // namespace classno
