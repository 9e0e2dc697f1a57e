#include "terminal/renderer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "console/key_sessions.h"
#include "console/keys.h"
#include "console/line_editor.h"
#include "console/screen_text.h"
#include "terminal/fake_terminal.h"
#include "terminal/vt_screen.h"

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
    EXPECT_EQ(renderer_.Refresh(screen_), 0);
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

TEST_F(RendererTest, EveryScrollIsReplayed) {
  // Blank lines are lines of the dialogue too: each scroll reaches the
  // terminal, two bytes each.
  screen_.SetOutputPosition(24, 1);
  for (int line = 0; line < 1000; ++line) screen_.EndLine();
  Write("end");
  const std::string sent = Refresh();
  EXPECT_LT(sent.size(), 2 * 1000 + 400u);
  EXPECT_EQ(vt_.History().size(), 1000u);
  EXPECT_EQ(vt_.Row(24), "end");
}

// The model, its back end and a terminal emulator with its history, made
// anew for each case of a table; the screen's requests for a draw are
// answered.
struct DrawnScreen {
  DrawnScreen(int width, int height)
      : screen(width, height, 1, 1),
        renderer(terminal, charset, TerminalKind::kAnsi, height),
        vt(height, width) {
    vt.Feed(ansi::ScrollRegion(1, height - 1));
    screen.SetDrawRequest([this] { Refresh(); });
  }
  void Refresh() {
    EXPECT_EQ(renderer.Refresh(screen), 0);
    vt.Feed(terminal.TakeOutput());
  }
  // The history and the rows of the emulator, up to the last that is not
  // empty.
  std::vector<std::string> Shown() const {
    std::vector<std::string> rows = vt.HistoryAndRows();
    while (!rows.empty() && rows.back().empty()) rows.pop_back();
    return rows;
  }

  FakeTerminal terminal;
  Charset charset{"UTF-8"};
  Screen screen;
  Renderer renderer;
  VtScreen vt;
};

TEST(RendererScrollbackTest, EveryLineReachesTheHistoryInOrder) {
  // Lines written below a row of the shell's, with a Refresh after every
  // `chunk` of them: the terminal's history and screen hold the shell's row
  // and every line in order, however seldom it is drawn, and the bytes
  // stay proportional to the lines.
  struct Case {
    const char* name;
    int lines;
    int chunk;
  };
  const Case cases[] = {
      {"a Refresh after each line", 60, 1},
      {"after every 7 lines", 60, 7},
      {"after 30 lines, more than the area holds", 30, 30},
      {"100 lines at once", 100, 100},
      {"500 lines at once: the kept rows fill their room", 500, 500},
  };
  // Some lines blank, some with double-byte characters ("類数 = ").
  const auto text_of = [](int line) -> std::string {
    if (line % 5 == 4) return "";
    if (line % 5 == 2) return "       \x97\xDE\x90\x94 =  " + std::to_string(line);
    return "line " + std::to_string(line);
  };
  const auto shown_of = [&](int line) -> std::string {
    std::string text = text_of(line);
    const std::size_t pair = text.find("\x97\xDE\x90\x94");
    if (pair != std::string::npos) text.replace(pair, 4, "\xE9\xA1\x9E\xE6\x95\xB0");
    return text;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DrawnScreen drawn(80, 25);
    drawn.vt.Preset(1, "$ classno");
    drawn.screen.SetOutputPosition(2, 1);
    std::vector<std::string> expected = {"$ classno"};
    std::size_t text_bytes = 0;
    for (int line = 0; line < c.lines; ++line) {
      testing::Write(drawn.screen, text_of(line));
      drawn.screen.EndLine();
      expected.push_back(shown_of(line));
      text_bytes += expected.back().size();
      if ((line + 1) % c.chunk == 0) drawn.Refresh();
    }
    drawn.Refresh();
    while (!expected.empty() && expected.back().empty()) expected.pop_back();
    EXPECT_EQ(drawn.Shown(), expected);
    EXPECT_LE(drawn.terminal.Output().size(), text_bytes + 24u * static_cast<std::size_t>(c.lines));
    EXPECT_EQ(drawn.vt.UnknownSequences(), 0);
  }
}

TEST(RendererScrollbackTest, ARowChangedAfterItWasDrawnLeavesAsChanged) {
  // Drawn, then changed in a few cells, then scrolled out with the rows
  // below it before the next Refresh: the history shows it changed, with
  // only the changed cells drawn again.
  DrawnScreen drawn(20, 5);
  for (const char* line : {"first", "second", "third"}) {
    testing::Write(drawn.screen, line);
    drawn.screen.EndLine();
  }
  drawn.Refresh();
  drawn.screen.PutSingle(2, 1, 'S');
  drawn.screen.PutDouble(2, 8, 0x82, 0xA0);  // あ
  drawn.screen.SetOutputPosition(4, 1);
  for (const char* line : {"fourth", "fifth", "sixth"}) {
    testing::Write(drawn.screen, line);
    drawn.screen.EndLine();
  }
  const std::string sent = drawn.terminal.Output();
  drawn.Refresh();
  const std::string again = drawn.terminal.Output().substr(sent.size());
  EXPECT_EQ(drawn.Shown(), (std::vector<std::string>{"first", "Second \xE3\x81\x82", "third",
                                                     "fourth", "fifth", "sixth"}));
  EXPECT_EQ(again.find("econd"), std::string::npos);
}

// The keys of a session (tests/console/key_sessions.h): each only at a wait
// of the editor, as a slow typist gives them, or all there at once.
class SessionKeys : public KeySource {
 public:
  SessionKeys(std::string letters, bool key_by_key)
      : letters_(std::move(letters)), key_by_key_(key_by_key) {}
  std::optional<Key> NextKey(bool wait) override {
    if (!wait && key_by_key_) return std::nullopt;
    if (next_ == letters_.size()) return Key::EndOfInput();
    return testing::SessionKey(letters_[next_++]);
  }

 private:
  std::string letters_;
  bool key_by_key_;
  std::size_t next_ = 0;
};

// The terminal's history and screen, and where its cursor stands, after a
// dialogue of `session` typed at a prompt on the bottom row of the scroll
// area of a full screen: each line answered by a few lines, the editor's
// waits drawing the model. Every answer is numbered.
std::vector<std::string> DialogueShown(const std::string& session, int width, int height,
                                       bool key_by_key) {
  DrawnScreen drawn(width, height);
  for (int row = 1; row <= height; ++row) drawn.vt.Preset(row, "shell " + std::to_string(row));
  drawn.screen.SetOutputPosition(height - 1, 1);
  testing::Write(drawn.screen, "D=? ");
  SessionKeys keys(session, key_by_key);
  LineEditor editor(keys, &drawn.screen, [] {}, [&drawn] { drawn.Refresh(); });
  const auto returns = std::count(session.begin(), session.end(), 'n');
  for (long line = 0; line <= returns; ++line) {
    editor.EditLine();
    if (line == returns) break;
    drawn.screen.EndLine();
    const std::string answers[] = {"", "answer " + std::to_string(line), "", "banner"};
    for (const std::string& answer : answers) {
      testing::Write(drawn.screen, answer);
      drawn.screen.EndLine();
    }
    testing::Write(drawn.screen, "D=? ");
  }
  drawn.Refresh();
  std::vector<std::string> shown = drawn.vt.HistoryAndRows();
  shown.push_back("cursor " + std::to_string(drawn.vt.CursorRow()) + "," +
                  std::to_string(drawn.vt.CursorColumn()));
  return shown;
}

TEST(RendererScrollbackTest, TheHistoryDoesNotDependOnTypingSpeed) {
  struct Case {
    int width;
    int height;
    std::string session;
  };
  std::vector<Case> cases = {
      // A line taller than the scroll area, typed without edits: its first
      // rows leave before the line is finished. (Rows of such a line that
      // leave while it is still edited show what they held then, which
      // depends on when the keys came.)
      {13, 8, std::string(120, '1') + "n" + std::string(30, '2') + "hn7l"},
      // A long line erased, then a short one.
      {40, 12, std::string(200, '3') + "ukkn7l"},
  };
  const std::pair<int, int> sizes[] = {{13, 8}, {40, 12}, {80, 25}};
  for (std::uint32_t seed = 1; seed <= 20; ++seed) {
    for (const auto& [width, height] : sizes) {
      cases.push_back({width, height, testing::RandomSession(seed, 150)});
    }
  }
  for (const auto& [width, height, session] : cases) {
    SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height) + ": " + session);
    const std::vector<std::string> slow = DialogueShown(session, width, height, true);
    const std::vector<std::string> burst = DialogueShown(session, width, height, false);
    EXPECT_EQ(burst, slow);
    // Every answer, in order, after the shell's rows.
    EXPECT_EQ(slow.front(), "shell 1");
    const auto returns = std::count(session.begin(), session.end(), 'n');
    long answers = 0;
    for (const std::string& row : slow) {
      if (row.rfind("answer ", 0) == 0) {
        EXPECT_EQ(row, "answer " + std::to_string(answers));
        ++answers;
      }
    }
    EXPECT_EQ(answers, returns);
  }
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

// Rows the renderer cleared get no blanks (a terminal that wraps its rows
// anew would keep them as text), with or without scrolls before the
// refresh; the rows above are drawn as ever.
TEST_F(RendererTest, ErasedRowsGetNoBlanks) {
  struct Case {
    const char* name;
    int scrolls;  // line ends after the erase, on the bottom row of the area
  };
  const Case cases[] = {{"no scroll", 0}, {"two scrolls", 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Screen screen(80, 25, 1, 1);
    Renderer renderer(terminal_, charset_, TerminalKind::kAnsi, 25);
    for (int row = 1; row <= 20; ++row) {
      testing::Write(screen, "row " + std::to_string(row));
      screen.EndLine();
    }
    EXPECT_EQ(renderer.Refresh(screen), 0);
    terminal_.TakeOutput();
    // Everything marked again (a relocation), the terminal cleared from
    // row 12 down.
    screen.Relocate(1, 1);
    EXPECT_EQ(renderer.ClearFrom(12, 0, 25), 0);
    terminal_.TakeOutput();
    screen.SetOutputPosition(24, 1);
    for (int i = 0; i < c.scrolls; ++i) screen.EndLine();
    EXPECT_EQ(renderer.Refresh(screen), 0);
    const std::string sent = terminal_.TakeOutput();
    EXPECT_EQ(sent.find("        "), std::string::npos) << sent;
    EXPECT_NE(sent.find("row 1"), std::string::npos) << sent;
  }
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
