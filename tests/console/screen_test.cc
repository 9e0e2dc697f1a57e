#include "console/screen.h"

#include <functional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "console/screen_text.h"

namespace classno {
namespace {

using testing::LabelRows;
using testing::Shown;
using testing::Write;

constexpr int kWidth = 80;
constexpr int kHeight = 25;

class ScreenTest : public ::testing::Test {
 protected:
  Screen screen_{kWidth, kHeight, 1, 1};

  void ExpectPosition(int row, int column) {
    EXPECT_EQ(screen_.Row(), row);
    EXPECT_EQ(screen_.Column(), column);
  }
};

TEST_F(ScreenTest, ItemAtColumn77SplitsAtTheRowEnd) {
  screen_.SetOutputPosition(5, 77);
  Write(screen_, " 549 ");
  EXPECT_EQ(screen_.RowText(5).substr(76), " 549");
  EXPECT_EQ(screen_.At(6, 1).kind, CellKind::kSingle);
  EXPECT_EQ(screen_.At(6, 1).lead, ' ');
  ExpectPosition(6, 2);
}

TEST_F(ScreenTest, FullRowHoldsColumn81UntilTheNextCharacter) {
  // On the bottom row of the scroll area too: filling column W does not
  // scroll; the next character or the line end does, once.
  struct Case {
    int row;
    int next_row;
    int scrolls;
  };
  const Case cases[] = {{3, 4, 0}, {kHeight - 1, kHeight - 1, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row);
    screen_.SetOutputPosition(c.row, 1);
    Write(screen_, std::string(kWidth, 'x'));
    ExpectPosition(c.row, kWidth + 1);
    EXPECT_EQ(screen_.CursorRow(), c.row);
    EXPECT_EQ(screen_.CursorColumn(), kWidth);
    EXPECT_EQ(screen_.TakeScrolls(), 0);

    // An 80-byte line with its line end takes one row.
    screen_.EndLine();
    ExpectPosition(c.next_row, 1);
    EXPECT_EQ(screen_.TakeScrolls(), c.scrolls);
  }
}

TEST_F(ScreenTest, CharacterAfterAFullRowBeginsTheNextRow) {
  screen_.SetOutputPosition(3, 1);
  Write(screen_, std::string(kWidth, 'x'));
  Write(screen_, "y");
  EXPECT_EQ(Shown(screen_, 4), "y");
  ExpectPosition(4, 2);
}

TEST_F(ScreenTest, DoubleByteCharacterWithOnlyTheLastColumnLeftMovesOn) {
  screen_.SetOutputPosition(2, kWidth);
  Write(screen_, "Z");
  screen_.SetOutputPosition(2, kWidth);
  Write(screen_, "\x82\xA0");  // あ
  // Column 80 keeps what it showed; the character fills columns 1 and 2.
  EXPECT_EQ(screen_.At(2, kWidth).lead, 'Z');
  EXPECT_EQ(screen_.At(3, 1).kind, CellKind::kLeadHalf);
  EXPECT_EQ(screen_.At(3, 2).kind, CellKind::kTrailHalf);
  EXPECT_EQ(Shown(screen_, 3), "\x82\xA0");
  ExpectPosition(3, 3);
}

TEST_F(ScreenTest, DoubleByteCharacterFillingTheRowHoldsColumn81) {
  screen_.SetOutputPosition(2, kWidth - 1);
  Write(screen_, "\x82\xA0");
  ExpectPosition(2, kWidth + 1);
  EXPECT_EQ(screen_.At(2, kWidth).kind, CellKind::kTrailHalf);
}

TEST_F(ScreenTest, LineEndScrollsOnlyTheScrollArea) {
  struct Case {
    int from_row;
  };
  // From the bottom row of the area, and from row H below it.
  for (const Case c : {Case{kHeight - 1}, Case{kHeight}}) {
    SCOPED_TRACE(c.from_row);
    LabelRows(screen_);
    screen_.SetOutputPosition(c.from_row, 7);
    screen_.EndLine();
    ExpectPosition(kHeight - 1, 1);
    EXPECT_EQ(screen_.TakeScrolls(), 1);
    EXPECT_EQ(Shown(screen_, 1), "row2");
    EXPECT_EQ(Shown(screen_, kHeight - 2), "row" + std::to_string(kHeight - 1));
    EXPECT_EQ(screen_.At(kHeight - 1, 1).kind, CellKind::kSingle);
    EXPECT_EQ(Shown(screen_, kHeight - 1), "");
    EXPECT_EQ(Shown(screen_, kHeight), "row" + std::to_string(kHeight));
  }
}

TEST_F(ScreenTest, LineEndClearsNothing) {
  screen_.SetOutputPosition(4, 1);
  Write(screen_, "long old line");
  screen_.SetOutputPosition(3, 1);
  screen_.EndLine();
  Write(screen_, "new");
  EXPECT_EQ(Shown(screen_, 4), "newg old line");
}

TEST_F(ScreenTest, LeadByteAtTheEndOfATextStandsAlone) {
  screen_.SetOutputPosition(1, 1);
  Write(screen_, "A\x82");
  Write(screen_, "\xA0" "B");
  EXPECT_EQ(screen_.At(1, 2).kind, CellKind::kSingle);
  EXPECT_EQ(screen_.At(1, 2).lead, 0x82);
  EXPECT_EQ(screen_.At(1, 3).kind, CellKind::kSingle);
  EXPECT_EQ(screen_.At(1, 3).lead, 0xA0);
  ExpectPosition(1, 5);
}

TEST_F(ScreenTest, LeadByteIsHeldWithoutMovingThePosition) {
  screen_.SetOutputPosition(1, 10);
  screen_.WriteByte(0x82);
  ExpectPosition(1, 10);
  EXPECT_EQ(screen_.At(1, 10).kind, CellKind::kUnknown);
  screen_.WriteByte(0xA0);
  ExpectPosition(1, 12);
}

TEST_F(ScreenTest, WritingOverHalfADoubleByteCharacterBlanksTheOtherHalf) {
  struct Case {
    const char* name;
    int column;              // where the single-byte character goes
    int blanked;             // the half that becomes a blank
  };
  const Case cases[] = {{"over the left half", 5, 6}, {"over the right half", 6, 5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    screen_.PutDouble(1, 5, 0x82, 0xA0);
    screen_.PutSingle(1, c.column, 'x');
    EXPECT_EQ(screen_.At(1, c.column).lead, 'x');
    EXPECT_EQ(screen_.At(1, c.blanked).kind, CellKind::kSingle);
    EXPECT_EQ(screen_.At(1, c.blanked).lead, ' ');
  }
  // A double-byte character over the right half of one and the left half of
  // the next blanks both outer halves.
  screen_.PutDouble(2, 1, 0x82, 0xA0);
  screen_.PutDouble(2, 3, 0x82, 0xA2);
  screen_.PutDouble(2, 2, 0x88, 0x9F);
  EXPECT_EQ(screen_.RowText(2).substr(0, 4), " \x88\x9F ");
}

TEST_F(ScreenTest, DirtyMarksFollowChangesAndScrolls) {
  screen_.SetOutputPosition(3, 1);
  Write(screen_, "abc");
  EXPECT_TRUE(screen_.AnyDirty());
  EXPECT_TRUE(screen_.At(3, 2).dirty);
  screen_.ClearDirty();
  EXPECT_FALSE(screen_.AnyDirty());

  // The same content again changes nothing.
  screen_.PutSingle(3, 2, 'b');
  EXPECT_FALSE(screen_.AnyDirty());
  screen_.PutSingle(3, 2, 'B');
  EXPECT_TRUE(screen_.At(3, 2).dirty);
  EXPECT_FALSE(screen_.At(3, 1).dirty);

  // The mark moves up with its cell; the fresh row is dirty.
  screen_.ScrollArea();
  EXPECT_TRUE(screen_.At(2, 2).dirty);
  EXPECT_FALSE(screen_.At(2, 1).dirty);
  EXPECT_TRUE(screen_.At(kHeight - 1, 1).dirty);
  EXPECT_FALSE(screen_.At(kHeight, 1).dirty);
}

TEST_F(ScreenTest, BackEndTakesScrollsAndBells) {
  screen_.Bell();
  screen_.Bell();
  screen_.ScrollArea();
  EXPECT_EQ(screen_.TakeBells(), 2);
  EXPECT_EQ(screen_.TakeBells(), 0);
  EXPECT_EQ(screen_.TakeScrolls(), 1);
  EXPECT_EQ(screen_.TakeScrolls(), 0);
}

// The rows the scroll area loses are kept for the back end when they hold
// cells it has not drawn: the rows on a grid of 10 x 5 (scroll area 1..4),
// drawn once (ClearDirty) with rows 1..4 "a".."d", then changed as each
// case says and scrolled.
TEST(ScreenLostRowsTest, RowsLostBeforeTheyWereDrawnAreKept) {
  struct Case {
    const char* name;
    std::function<void(Screen&)> change;  // after the draw, before the scrolls
    int scrolls;
    // For each lost row kept: its scroll, fresh or not, and the row as kept.
    std::vector<std::tuple<int, bool, std::string>> kept;
  };
  const auto write_at = [](int row, std::string_view text) {
    return [row, text](Screen& screen) {
      screen.SetOutputPosition(row, 1);
      Write(screen, text);
    };
  };
  const Case cases[] = {
      {"rows drawn and unchanged", [](Screen&) {}, 3, {}},
      {"a row changed in one cell", write_at(2, "B"), 3, {{2, false, "B"}}},
      {"rows written over", write_at(1, "AA"), 1, {{1, false, "AA"}}},
      // The blank rows that the scrolls bring in are blank on the terminal
      // too: only those written since are kept.
      {"fresh rows, blank and written",
       [](Screen& screen) {
         screen.SetOutputPosition(4, 1);
         screen.EndLine();  // the first fresh row, left blank
         screen.EndLine();
         Write(screen, "x");  // on the second
       },
       6, {{6, true, "x"}}},
      // A double-byte character: both halves kept.
      {"double-byte", write_at(3, "\x82\xA0"), 3, {{3, false, "\x82\xA0"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Screen screen(10, 5, 1, 1);
    for (int row = 1; row <= 4; ++row) {
      write_at(row, std::string(1, static_cast<char>('a' + row - 1)))(screen);
    }
    screen.TakeScrolls();
    screen.ClearDirty();
    c.change(screen);
    while (screen.PendingScrolls() < c.scrolls) screen.ScrollArea();
    ASSERT_EQ(screen.LostRowCount(), static_cast<int>(c.kept.size()));
    for (int i = 0; i < screen.LostRowCount(); ++i) {
      const Screen::LostRow lost = screen.LostRowAt(i);
      const auto& [scroll, fresh, text] = c.kept[static_cast<std::size_t>(i)];
      EXPECT_EQ(lost.scroll, scroll) << i;
      EXPECT_EQ(lost.fresh, fresh) << i;
      Screen shown(10, 1, 1, 1);
      for (int column = 1; column <= 10; ++column) {
        const Cell& cell = lost.cells[column - 1];
        if (cell.kind == CellKind::kSingle) shown.PutSingle(1, column, cell.lead);
        if (cell.kind == CellKind::kLeadHalf) shown.PutDouble(1, column, cell.lead, cell.trail);
      }
      EXPECT_EQ(Shown(shown, 1), text) << i;
    }
    // Taken with their scrolls.
    screen.TakeScrolls();
    EXPECT_EQ(screen.LostRowCount(), 0);
  }
}

TEST(ScreenLostRowsTest, AFullRoomAsksForADrawFirst) {
  // Every row written and scrolled out at once: when the room is full, the
  // draw asked for takes them; without one, the rows beyond the room are
  // not kept.
  for (const bool drawing : {true, false}) {
    SCOPED_TRACE(drawing ? "with a draw" : "without");
    Screen screen(10, 5, 4, 1);
    int draws = 0;
    int taken = 0;
    if (drawing) {
      screen.SetDrawRequest([&] {
        ++draws;
        EXPECT_EQ(screen.LostRowCount(), screen.LostRowRoom());
        taken += screen.LostRowCount();
        screen.TakeScrolls();
        screen.ClearDirty();
      });
    }
    const int lines = 3 * screen.LostRowRoom();
    for (int line = 0; line < lines; ++line) {
      Write(screen, "line");
      screen.EndLine();
    }
    // Each line leaves after the three rows below it came.
    const int lost = lines - 3;
    if (drawing) {
      // A draw also draws the four rows of the area, which then leave clean.
      EXPECT_GE(draws, 2);
      EXPECT_EQ(taken + 4 * draws + screen.LostRowCount(), lost);
    } else {
      EXPECT_EQ(screen.LostRowCount(), screen.LostRowRoom());
      EXPECT_EQ(screen.PendingScrolls(), lines);
    }
  }
}

TEST(ScreenLostRowsTest, ARelocationOrAResizeDropsThem) {
  for (const bool relocate : {true, false}) {
    Screen screen(10, 5, 4, 1);
    for (int line = 0; line < 6; ++line) {
      Write(screen, "line");
      screen.EndLine();
    }
    ASSERT_GT(screen.LostRowCount(), 0);
    if (relocate) {
      screen.Relocate(4, 2);
      EXPECT_EQ(screen.PendingScrolls(), 0);
    } else {
      screen.Resize(20, 8);
    }
    EXPECT_EQ(screen.LostRowCount(), 0);
  }
}

TEST_F(ScreenTest, ResizeKeepsCellsAndPositionsInsideTheGrid) {
  screen_.SetOutputPosition(20, 1);
  Write(screen_, std::string(38, 'a') + "\x82\xA0" + "bb");
  screen_.SetOutputPosition(24, kWidth + 1);
  screen_.PlaceCursor(24, kWidth);
  screen_.ClearDirty();

  // The output's row 24 must stay inside the new scroll area (rows 1..21):
  // every row moves up three.
  EXPECT_EQ(screen_.Resize(39, 22), 3);
  EXPECT_EQ(screen_.Width(), 39);
  EXPECT_EQ(screen_.Height(), 22);
  // The double-byte character cut by the new edge keeps no half.
  EXPECT_EQ(screen_.RowText(17), std::string(38, 'a') + " ");
  ExpectPosition(21, 40);
  EXPECT_EQ(screen_.CursorRow(), 21);
  EXPECT_EQ(screen_.CursorColumn(), 39);
  EXPECT_TRUE(screen_.At(1, 1).dirty);

  EXPECT_EQ(screen_.Resize(90, 30), 0);
  EXPECT_EQ(screen_.RowText(17).substr(0, 39), std::string(38, 'a') + " ");
  EXPECT_EQ(screen_.At(17, 40).kind, CellKind::kUnknown);
}

// The line being written, kept from its line end on, is written again at
// the width of a resized grid: wrapped, joined again, a double-byte
// character that the last column cannot take moved on whole; one that began
// in the middle of a row, or outgrew the room, is left as the resize left it.
TEST(ScreenLineTest, TheLineBeingWrittenIsWrittenAgainAtTheNewWidth) {
  // 何かキーを押してください: twelve double-byte characters, 24 columns.
  const std::string pause =
      "\x89\xbd\x82\xa9\x83\x4c\x81\x5b\x82\xf0\x89\x9f\x82\xb5\x82\xc4\x82\xad\x82\xbe\x82\xb3"
      "\x82\xa2";
  struct Case {
    const char* name;
    int start_column;  // where the line begins (1: after a line end)
    std::string text;
    std::vector<int> widths;  // resized to each in turn
    std::vector<std::string> rows;  // from the line's first row
    int row;                        // the output position after it
    int column;
  };
  const Case cases[] = {
      {"narrower: wrapped", 1, pause, {20}, {pause.substr(0, 20), pause.substr(20)}, 6, 5},
      {"narrower and back: joined", 1, pause, {20, 80}, {pause, ""}, 5, 25},
      {"an odd width: a character moved on whole", 1, pause, {21},
       {pause.substr(0, 20), pause.substr(20)}, 6, 5},
      {"begun in the middle of a row: left cut", 5, pause, {20},
       {"    " + pause.substr(0, 16), ""}, 5, 21},
      {"longer than the room: left cut", 1, std::string(300, '7'), {20},
       {std::string(20, '7'), std::string(20, '7')}, 8, 21},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Screen screen(80, 25, 4, 1);
    screen.EndLine();
    screen.SetOutputPosition(5, c.start_column);
    Write(screen, c.text);
    for (const int width : c.widths) {
      screen.Resize(width, 25);
      screen.WriteLineAgain();
    }
    EXPECT_EQ(screen.LineStart(), 5);
    for (std::size_t i = 0; i < c.rows.size(); ++i) {
      EXPECT_EQ(Shown(screen, 5 + static_cast<int>(i)), c.rows[i]) << i;
    }
    EXPECT_EQ(screen.Row(), c.row);
    EXPECT_EQ(screen.Column(), c.column);
  }
}

TEST_F(ScreenTest, OutsideTheGridNothingIsWritten) {
  screen_.PutSingle(0, 1, 'x');
  screen_.PutSingle(1, kWidth + 1, 'x');
  screen_.PutDouble(1, kWidth, 0x82, 0xA0);
  EXPECT_FALSE(screen_.AnyDirty());
  EXPECT_EQ(screen_.At(kHeight + 1, 1).kind, CellKind::kUnknown);
}

TEST(ScreenSizeTest, SmallestGridStillWrapsAndScrolls) {
  Screen screen(1, 1, 1, 1);
  EXPECT_EQ(screen.Width(), Screen::kMinWidth);
  EXPECT_EQ(screen.Height(), Screen::kMinHeight);
  Write(screen, "abc\x82\xA0");
  // Row 1 is the whole scroll area: "ab", then "c", then the double-byte
  // character, each scrolling the one before away.
  EXPECT_EQ(screen.RowText(1), "\x82\xA0");
  EXPECT_EQ(screen.Row(), 1);
  EXPECT_EQ(screen.Column(), 3);
  EXPECT_EQ(screen.TakeScrolls(), 2);
}

}  // namespace
}  // namespace classno
