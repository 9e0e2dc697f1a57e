#include "terminal/resize_geometry.h"

#include <algorithm>

namespace classno {
namespace {

// Rows that `used` columns take on a terminal `columns` wide that wraps
// them (a blank row still takes one).
int WrappedRows(int used, int columns) { return std::max(1, (used + columns - 1) / columns); }

}  // namespace

Relocation RelocateAfterResize(const DrawnRows& drawn, int row, int column, int columns,
                               Reflow known) {
  const int rows_above = static_cast<int>(drawn.used.size());
  const int kept_first = row - rows_above;
  const int kept_column = std::min(drawn.cursor_column, columns);

  int wrapped_first = kept_first;
  int wrapped_column = drawn.cursor_column;
  if (columns > 0 && drawn.columns > 0 && columns < drawn.columns) {
    int above = 0;
    for (const int used : drawn.used) above += WrappedRows(used, columns);
    // The cursor's own row wraps before the cursor's cell as well.
    above += (drawn.cursor_column - 1) / columns;
    wrapped_first = row - above;
    wrapped_column = (drawn.cursor_column - 1) % columns + 1;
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
