#include "terminal/resize_geometry.h"

#include <gtest/gtest.h>

namespace classno {
namespace {

// The line "D=? " and typed digits, drawn on a terminal 80 columns wide with
// the cursor after it; the reported place after a resize tells which way the
// terminal took.
TEST(ResizeGeometryTest, TheCursorsColumnTellsKeptRowsFromWrappedOnes) {
  struct Case {
    const char* name;
    DrawnRows drawn;
    int row;  // reported
    int column;
    int columns;  // the new width
    Reflow known;
    int first_row;
    Reflow seen;
  };
  const Case cases[] = {
      {"wider: nothing wraps", {10, 80, 10, 9, {}, {}}, 12, 9, 100, Reflow::kUnknown, 12,
       Reflow::kUnknown},
      {"narrower, the row still fits", {10, 80, 10, 9, {}, {}}, 7, 9, 40, Reflow::kUnknown, 7,
       Reflow::kUnknown},
      // "D=? " and 20 digits: the cursor on column 25.
      {"wrapped: the cursor moved on with its cell", {10, 80, 10, 25, {}, {}}, 8, 5, 20,
       Reflow::kUnknown, 7, Reflow::kWrapsRows},
      {"kept: the cursor stays at the right edge", {10, 80, 10, 25, {}, {}}, 8, 20, 20,
       Reflow::kUnknown, 8, Reflow::kKeepsRows},
      // Two rows: a full one above the cursor's, the cursor on column 5.
      {"rows above wrapped, the column fits both: the lower place", {10, 80, 11, 5, {80}, {}}, 9,
       5, 40, Reflow::kUnknown, 8, Reflow::kUnknown},
      {"...unless this terminal was seen to wrap", {10, 80, 11, 5, {80}, {}}, 9, 5, 40,
       Reflow::kWrapsRows, 7, Reflow::kUnknown},
      {"a first row pushed off the top", {1, 80, 2, 5, {80}, {}}, 1, 5, 80, Reflow::kUnknown, 0,
       Reflow::kUnknown},
      // "D=? " and 36 digits fill two rows of 20: the cursor at the start of
      // a third, or at the second's end waiting to wrap (as tmux leaves it
      // when nothing of the line follows), where the kept row's cursor
      // stands too.
      {"wrapped, the cursor on the next row", {10, 80, 10, 41, {}, {}}, 10, 1, 20,
       Reflow::kUnknown, 8, Reflow::kWrapsRows},
      {"wrapped, the cursor at the full row's end: the column fits both",
       {10, 80, 10, 41, {}, {}}, 9, 20, 20, Reflow::kUnknown, 9, Reflow::kUnknown},
      {"...and this terminal was seen to wrap", {10, 80, 10, 41, {}, {}}, 9, 20, 20,
       Reflow::kWrapsRows, 8, Reflow::kUnknown},
      // Twelve double-width characters, 13 columns: six on a row, the
      // seventh moved on whole, the cursor after the last on column 13.
      {"double-width characters moved on whole",
       {10, 80, 10, 25, {}, {{1, 3, 5, 7, 9, 11, 13, 15, 17, 19, 21, 23}}}, 8, 13, 13,
       Reflow::kWrapsRows, 7, Reflow::kUnknown},
      // Thirteen on the row above the cursor's: three rows of 13 columns.
      {"...and on a row above the cursor's",
       {10, 80, 11, 1, {26}, {{1, 3, 5, 7, 9, 11, 13, 15, 17, 19, 21, 23, 25}, {}}}, 9, 1, 13,
       Reflow::kWrapsRows, 6, Reflow::kUnknown},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Relocation moved = RelocateAfterResize(c.drawn, c.row, c.column, c.columns, c.known);
    EXPECT_EQ(moved.first_row, c.first_row);
    EXPECT_EQ(moved.seen, c.seen);
  }
}

TEST(ResizeGeometryTest, WhatATerminalSaysItIsDecidesOnlyWhereTheCursorCannot) {
  const DrawnRows drawn{10, 80, 11, 5, {80}, {}};
  EXPECT_TRUE(RelocateAfterResize(drawn, 9, 5, 40, Reflow::kUnknown).undecided);
  EXPECT_FALSE(RelocateAfterResize(drawn, 9, 5, 40, Reflow::kKeepsRows).undecided);
  struct Case {
    int kind;
    Reflow reflow;
  };
  const Case cases[] = {{84, Reflow::kWrapsRows},
                        {83, Reflow::kWrapsRows},
                        {41, Reflow::kKeepsRows},
                        {1, Reflow::kUnknown},
                        {-1, Reflow::kUnknown}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    EXPECT_EQ(ReflowOfTerminalKind(c.kind), c.reflow);
  }
}

}  // namespace
}  // namespace classno
