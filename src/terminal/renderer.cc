#include "terminal/renderer.h"

#include <algorithm>

namespace classno {
namespace {
constexpr int kLabelCount = 10;
}  // namespace

Renderer::Renderer(Terminal& terminal, const Glyphs& charset, TerminalKind kind, int height)
    : terminal_(terminal), charset_(charset), kind_(kind), height_(height) {
  out_.reserve(kReservedOutput);
}

void Renderer::Invalidate(int height) {
  height_ = height;
  region_set_ = false;
  shape_known_ = false;
  cursor_shown_ = true;  // not known: hidden again before drawing
  position_known_ = false;
  labels_drawn_ = false;
  erased_from_ = 0;
}

void Renderer::MoveTo(int row, int column) {
  if (position_known_ && row_ == row && column_ == column) return;
  out_ += ansi::MoveTo(row, column);
  position_known_ = true;
  row_ = row;
  column_ = column;
}

void Renderer::DrawSingle(std::uint8_t byte) {
  out_ += charset_.Single(byte).bytes;
  drawn_ = true;
  // Past the last column the terminal's cursor may wait to wrap.
  if (++column_ > width_) position_known_ = false;
}

void Renderer::DrawDouble(std::uint8_t lead, std::uint8_t trail, int row, int column) {
  const Glyph& glyph = charset_.Double(lead, trail);
  drawn_ = true;
  const bool certain =
      glyph.width_certain && (kind_ != TerminalKind::kLinuxConsole || glyph.split);
  if (certain) {
    out_ += glyph.bytes;
    column_ += 2;
    if (column_ > width_) position_known_ = false;
    return;
  }
  // Its width on the terminal is not sure: both cells blank, the character
  // from the first, and the next position set explicitly.
  out_ += "  ";
  out_ += ansi::MoveTo(row, column);
  out_ += glyph.bytes;
  position_known_ = false;
}

void Renderer::DrawRow(const Cell* cells, int width, int row, bool whole, bool blank) {
  const auto at = [cells](int column) -> const Cell& {
    return cells[static_cast<std::size_t>(column - 1)];
  };
  for (int column = 1; column <= width; ++column) {
    const Cell& cell = at(column);
    if (!cell.dirty && !whole) continue;
    // A row the scroll just brought in is blank on the terminal already.
    if (blank && cell.kind == CellKind::kSingle && cell.lead == ' ') continue;
    switch (cell.kind) {
      case CellKind::kUnknown:
        // What the terminal shows stays, unless the label row covered it.
        if (!whole) break;
        MoveTo(row, column);
        DrawSingle(' ');
        break;
      case CellKind::kSingle:
        MoveTo(row, column);
        DrawSingle(cell.lead);
        break;
      case CellKind::kLeadHalf:
        MoveTo(row, column);
        if (column < width && at(column + 1).kind == CellKind::kTrailHalf) {
          DrawDouble(cell.lead, cell.trail, row, column);
          ++column;  // its right half came with it
        } else {
          DrawSingle(' ');
        }
        break;
      case CellKind::kTrailHalf:
        // Only the right half changed: the character is drawn whole.
        if (column > 1 && at(column - 1).kind == CellKind::kLeadHalf) {
          MoveTo(row, column - 1);
          DrawDouble(cell.lead, cell.trail, row, column - 1);
        } else {
          MoveTo(row, column);
          DrawSingle(' ');
        }
        break;
    }
  }
}

void Renderer::DrawLabels(int width, int row) {
  // Ten blank labels, reverse-video boxes with one blank after each.
  MoveTo(row, 1);
  const int slot = width / kLabelCount;
  int used = 0;
  if (slot >= 2) {
    for (int i = 0; i < kLabelCount; ++i) {
      out_ += ansi::kReverse;
      out_.append(static_cast<std::size_t>(slot - 1), ' ');
      out_ += ansi::kPlain;
      out_ += ' ';
    }
    used = slot * kLabelCount;
  }
  out_.append(static_cast<std::size_t>(width - used), ' ');
  position_known_ = false;
  drawn_ = true;
}

void Renderer::WriteWhenFull() {
  if (out_.size() + kRowRoom <= kReservedOutput) return;
  WriteGathered();
}

void Renderer::WriteGathered() {
  if (write_error_ == 0) write_error_ = terminal_.Write(out_);
  out_.clear();
}

void Renderer::ReplayScrolls(const Screen& screen, int scrolls) {
  const int width = screen.Width();
  const int bottom = screen.Height() - 1;
  const int lost_rows = screen.LostRowCount();
  int next = 0;
  for (int scroll = 1; scroll <= scrolls; ++scroll) {
    if (next < lost_rows && screen.LostRowAt(next).scroll == scroll) {
      // Row 1 shows the rest of it already: what the terminal showed there,
      // moved up by the scrolls before, or a blank row one of them brought.
      const Screen::LostRow lost = screen.LostRowAt(next++);
      DrawRow(lost.cells, width, 1, false, lost.fresh);
    }
    MoveTo(bottom, 1);
    out_ += ansi::kIndex;
    WriteWhenFull();
  }
  drawn_ = true;
}

std::uint16_t Renderer::Refresh(Screen& screen) {
  const int width = screen.Width();
  const int height = screen.Height();
  if (width != width_) {
    width_ = width;
    position_known_ = false;
  }
  if (height != height_) {
    height_ = height;
    region_set_ = false;
  }
  const int scrolls = screen.PendingScrolls();
  const int bells = screen.TakeBells();
  const bool labels_wanted = screen.LabelRowShown();
  const bool visible = screen.CursorVisible();
  const int cursor_row = screen.CursorRow();
  const int cursor_column = screen.CursorColumn();
  const bool cursor_unchanged =
      position_known_ && row_ == cursor_row && column_ == cursor_column &&
      cursor_shown_ == visible && (!visible || (shape_known_ && shape_ == screen.Shape()));
  if (scrolls == 0 && bells == 0 && !screen.AnyDirty() && labels_wanted == labels_drawn_ &&
      (labels_wanted || !row_h_labels_) && region_set_ && cursor_unchanged) {
    return 0;
  }

  out_.clear();
  write_error_ = 0;
  if (cursor_shown_) {
    out_ += ansi::kHideCursor;
    cursor_shown_ = false;
  }
  if (!region_set_) {
    out_ += ansi::ScrollRegion(1, height - 1);
    region_set_ = true;
    position_known_ = false;
  }
  // Rows from here to H - 1 are blank on the terminal: those erased, as
  // the scrolls move them up, and those the scrolls bring in.
  const bool erased = erased_from_ > 0;
  int first_blank_row = erased ? std::max(erased_from_ - scrolls, 1) : height;
  erased_from_ = 0;
  if (scrolls > 0) {
    ReplayScrolls(screen, scrolls);
    screen.TakeScrolls();
    // More scrolls than the area has rows leave it as blank as that many.
    first_blank_row = std::min(first_blank_row, height - std::min(scrolls, height - 1));
  }
  for (int row = 1; row < height; ++row) {
    DrawRow(screen.RowCells(row), width, row, false, row >= first_blank_row);
    WriteWhenFull();
  }
  if (labels_wanted) {
    if (!labels_drawn_) DrawLabels(width, height);
    labels_drawn_ = true;
    row_h_labels_ = true;
  } else {
    // After the label row, the bottom row is drawn again whole.
    DrawRow(screen.RowCells(height), width, height, row_h_labels_,
            erased && !row_h_labels_ && first_blank_row <= height);
    labels_drawn_ = false;
    row_h_labels_ = false;
  }
  screen.ClearDirty();

  if (bells > 0) out_ += '\a';
  MoveTo(cursor_row, cursor_column);
  if (visible) {
    if (!shape_known_ || shape_ != screen.Shape()) {
      shape_ = screen.Shape();
      shape_known_ = true;
      out_ += ansi::CursorShapeSequence(kind_, shape_);
    }
    out_ += ansi::kShowCursor;
    cursor_shown_ = true;
  }
  WriteGathered();
  return write_error_;
}

std::uint16_t Renderer::ClearFrom(int row, int scroll_up, int height) {
  std::string bytes;
  if (scroll_up > 0) bytes += ScrollRegionUndo() + ScrollScreenUp(height, 1, scroll_up);
  // The row itself, then the rows below it: an erase to the end of the
  // screen from its very first cell is a clear of the whole screen to some
  // terminals (GNU screen), which keep what it showed in their scrollback
  // and bring it back into view when the window grows taller, the line with
  // it.
  bytes += ansi::MoveTo(row, 1);
  bytes += ansi::kEraseLine;
  if (row < height) {
    bytes += ansi::MoveTo(row + 1, 1);
    bytes += ansi::kEraseBelow;
  }
  const std::uint16_t write_error = terminal_.Write(bytes);
  Invalidate(height);
  erased_from_ = row;
  return write_error;
}

std::string Renderer::OutputPositionSequence(const Screen& screen, int terminal_columns) const {
  const int width = screen.Width();
  const int row = screen.Row();
  const int column = screen.Column();
  if (column <= width || terminal_columns > width) return ansi::MoveTo(row, column);
  // The row is full and so is the terminal's: the last character once more
  // leaves the terminal's cursor waiting to wrap, as after writing it.
  const Cell& last = screen.At(row, width);
  if (last.kind == CellKind::kSingle) {
    return ansi::MoveTo(row, width) + charset_.Single(last.lead).bytes;
  }
  if (last.kind == CellKind::kTrailHalf && width > 1) {
    const Glyph& glyph = charset_.Double(last.lead, last.trail);
    if (glyph.width_certain && (kind_ != TerminalKind::kLinuxConsole || glyph.split)) {
      return ansi::MoveTo(row, width - 1) + glyph.bytes;
    }
  }
  return ansi::MoveTo(row, width);
}

}  // namespace classno
