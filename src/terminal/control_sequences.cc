/*
 * Builds escape sequences as strings and sends nothing itself; callers write the bytes out. The
 * TerminalKind chosen from TERM changes only the cursor-shape bytes here.
 */
#include "terminal/control_sequences.h"

#include <cstring>

namespace classno {

TerminalKind TerminalKindFor(const char* term) {
  // Compares five characters only, so "linux-16color" counts as the Linux console too.
  if (term != nullptr && std::strncmp(term, "linux", 5) == 0) return TerminalKind::kLinuxConsole;
  return TerminalKind::kAnsi;
}

namespace ansi {

std::string MoveTo(int row, int column) {
  return "\x1b[" + std::to_string(row) + ';' + std::to_string(column) + 'H';
}

std::string ScrollRegion(int top, int bottom) {
  return "\x1b[" + std::to_string(top) + ';' + std::to_string(bottom) + 'r';
}

std::string CursorShapeSequence(TerminalKind kind, CursorShape shape) {
  if (kind == TerminalKind::kLinuxConsole) {
    // The console's cursor sizes: 6 the full block, 4 the lower half.
    return shape == CursorShape::kBlock ? "\x1b[?6c" : "\x1b[?4c";
  }
  // DECSCUSR: 1 a blinking block, 3 a blinking underline.
  return shape == CursorShape::kBlock ? "\x1b[1 q" : "\x1b[3 q";
}

std::string DefaultCursorShape(TerminalKind kind) {
  return kind == TerminalKind::kLinuxConsole ? "\x1b[?0c" : "\x1b[0 q";
}

}  // namespace ansi

std::string ScrollRegionBytes(int height) {
  // Setting the region homes the cursor, hence the save and restore around it; height 24 gives
  // rows 1 to 23.
  return ansi::kSaveCursor + ansi::ScrollRegion(1, height - 1) + ansi::kRestoreCursor;
}

std::string ScrollRegionUndo() {
  return std::string(ansi::kSaveCursor) + ansi::kResetScrollRegion + ansi::kRestoreCursor;
}

std::string ScrollScreenUp(int height, int column, int count) {
  // Each index scrolls only from the bottom margin; were the region still ending at height - 1,
  // nothing would move. A count of 0 just places the cursor.
  std::string bytes = ansi::MoveTo(height, column);
  for (int i = 0; i < count; ++i) bytes += ansi::kIndex;  // at the bottom margin
  return bytes;
}

}  // namespace classno
