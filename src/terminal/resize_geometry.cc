#include "terminal/resize_geometry.h"

#include <algorithm>

namespace classno {
namespace {

// A row's first `cells` cells, double-width characters beginning at the
// columns `wide`, wrapped anew at `columns`: the rows before the one where
// they end, and the column after them there (a full row ends at column 1 of
// the next).
struct Wrapped {
  int rows_before = 0;
  int column = 1;
};
Wrapped Wrap(int cells, const std::vector<int>& wide, int columns) {
  Wrapped wrapped;
  for (int cell = 1; cell <= cells; ++cell) {
    const int width = std::find(wide.begin(), wide.end(), cell) != wide.end() ? 2 : 1;
    if (wrapped.column + width - 1 > columns) {
      ++wrapped.rows_before;
      wrapped.column = 1;
    }
    wrapped.column += width;
    cell += width - 1;
  }
  if (wrapped.column > columns) {
    ++wrapped.rows_before;
    wrapped.column = 1;
  }
  return wrapped;
}

// Rows that a row of `used` columns takes on a terminal `columns` wide that
// wraps it (a blank row still takes one).
int WrappedRows(int used, const std::vector<int>& wide, int columns) {
  const Wrapped wrapped = Wrap(used, wide, columns);
  return wrapped.rows_before + (wrapped.column > 1 || wrapped.rows_before == 0 ? 1 : 0);
}

}  // namespace

Relocation RelocateAfterResize(const DrawnRows& drawn, int row, int column, int columns,
                               Reflow known) {
  const int rows_above = static_cast<int>(drawn.used.size());
  const int kept_first = row - rows_above;
  const int kept_column = std::min(drawn.cursor_column, columns);

  int wrapped_first = kept_first;
  int wrapped_column = drawn.cursor_column;
  if (columns > 0 && drawn.columns > 0 && columns < drawn.columns) {
    const auto wide = [&drawn](std::size_t index) -> const std::vector<int>& {
      static const std::vector<int> kNone;
      return index < drawn.wide.size() ? drawn.wide[index] : kNone;
    };
    int above = 0;
    for (std::size_t i = 0; i < drawn.used.size(); ++i) {
      above += WrappedRows(drawn.used[i], wide(i), columns);
    }
    // The cursor's own row wraps before the cursor's cell as well.
    const Wrapped cursor = Wrap(drawn.cursor_column - 1, wide(drawn.used.size()), columns);
    above += cursor.rows_before;
    wrapped_first = row - above;
    wrapped_column = cursor.column;
    // The cells before the cursor fill their last row: the terminal may
    // leave the cursor at that row's end, waiting to wrap (as tmux does
    // when nothing of the line follows it), rather than at the next row's
    // start; its column tells which, and at the row's end one row fewer
    // stands above it.
    const bool at_row_end = cursor.column == 1 && cursor.rows_before > 0 && drawn.cursor_column > 1;
    if (at_row_end && column == columns && columns > 1) {
      ++wrapped_first;
      wrapped_column = columns;
    }
  }

  if (kept_first == wrapped_first) return {kept_first, Reflow::kUnknown};
  const bool kept_fits = column == kept_column;
  const bool wrapped_fits = column == wrapped_column;
  if (kept_fits && !wrapped_fits) return {kept_first, Reflow::kKeepsRows};
  if (wrapped_fits && !kept_fits) return {wrapped_first, Reflow::kWrapsRows};
  if (known == Reflow::kWrapsRows) return {wrapped_first, Reflow::kUnknown};
  // Wrapping only ever adds rows above the cursor: the kept place is the
  // lower one.
  return {kept_first, Reflow::kUnknown, known == Reflow::kUnknown};
}

Reflow ReflowOfTerminalKind(int kind) {
  switch (kind) {
    case 83:  // GNU screen
    case 84:  // tmux
      return Reflow::kWrapsRows;
    case 41:  // xterm
      return Reflow::kKeepsRows;
    default:
      return Reflow::kUnknown;
  }
}

}  // namespace classno
