/*
 * Keeps a grid of character cells as the picture of a text screen and records what a terminal must
 * be sent to match it. Text bytes are paired into characters, wrapped, and stored through one
 * routine that marks a cell dirty only when its content changes. Line ends and wraps share one
 * step that may scroll the area, which counts the scroll and saves a row 1 not drawn yet. A back
 * end reads the lost rows, takes the scrolls, draws the dirty cells and clears the marks, in that
 * order, because taking the scrolls discards the lost rows.
 */
#include "console/screen.h"

#include <algorithm>
#include <climits>
#include <utility>

#include "runtime/text.h"

namespace classno {

namespace {

constexpr Cell kBlank{' ', 0, CellKind::kSingle, false};
const Cell kOutside{};

// The room for lost rows, in screens of the scroll area.
constexpr int kLostRowScreens = 4;

// An unknown cell is not blank here, although its default lead byte is a space: the terminal may
// show something else there.
bool IsBlank(const Cell& cell) { return cell.kind == CellKind::kSingle && cell.lead == ' '; }

// Leaves out the dirty mark, so a cell still waiting to be drawn compares equal to the same
// character written again.
bool SameContent(const Cell& a, const Cell& b) {
  return a.kind == b.kind && a.lead == b.lead && a.trail == b.trail;
}

void CountUp(int& counter) {
  if (counter < INT_MAX) ++counter;
}

}  // namespace

// The grid size is set first, since both calls in the body compute from width_ and height_.
Screen::Screen(int width, int height, int row, int column)
    : width_(std::max(width, kMinWidth)),
      height_(std::max(height, kMinHeight)),
      row_(1),
      column_(1),
      cells_(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_)),
      cursor_row_(1),
      cursor_column_(1) {
  ResetLostRows();
  SetOutputPosition(row, column);
}

// --- The output position and the console output of text ----------------------

void Screen::SetOutputPosition(int row, int column) {
  row_ = std::clamp(row, 1, height_);
  column_ = std::clamp(column, 1, width_ + 1);
  BeginLine();
  FollowCursor();
}

// Only a line that starts in column 1 can be kept, as a rewrite begins there. A wrap does not come
// through here, so a wrapped line keeps its first row.
void Screen::BeginLine() {
  line_start_ = row_;
  line_kept_ = column_ == 1;
  line_.Clear();
}

void Screen::WriteByte(std::uint8_t byte) {
  // The 257th byte of a line ends the keeping, and line_kept_ then stays false until the next
  // BeginLine; a line cut short is never written again.
  if (line_kept_ && line_.Size() < kLineRoom) {
    const char kept = static_cast<char>(byte);
    line_.Append(std::string_view(&kept, 1));
  } else {
    line_kept_ = false;
  }
  // This test comes before IsLeadByte, so the byte after a lead byte is taken as its second half
  // even if it could itself be a lead byte.
  if (held_lead_ != 0) {
    const std::uint8_t lead = held_lead_;
    held_lead_ = 0;
    ShowDouble(lead, byte);
  } else if (IsLeadByte(byte)) {
    held_lead_ = byte;  // nothing is shown until the second byte arrives
    return;
  } else {
    ShowSingle(byte);
  }
  FollowCursor();
}

void Screen::EndText() {
  if (held_lead_ == 0) return;
  const std::uint8_t lead = held_lead_;
  held_lead_ = 0;
  ShowSingle(lead);
  FollowCursor();
}

void Screen::EndLine() {
  Newline();
  BeginLine();
  FollowCursor();
}

void Screen::WriteLineAgain() {
  if (!LineKept()) return;
  const int start = std::max(line_start_, 1);
  for (int row = start; row <= std::min(row_, height_); ++row) {
    // On the last row only the cells before the output position belong to the line: at column 11,
    // columns 1 to 10 are blanked.
    const int last = row == row_ ? std::min(column_ - 1, width_) : width_;
    for (int column = 1; column <= last; ++column) PutSingle(row, column, ' ');
  }
  // Written again, it is the same line once more.
  const FixedBytes<kLineRoom> bytes = line_;
  // The bytes were copied first because BeginLine empties line_ and each WriteByte fills it again.
  row_ = start;
  column_ = 1;
  held_lead_ = 0;
  BeginLine();
  for (const char byte : bytes.View()) WriteByte(static_cast<std::uint8_t>(byte));
  EndText();
  FollowCursor();
}

void Screen::ShowSingle(std::uint8_t byte) {
  // The wrap waits for the next character. With W = 80, a text of 80 bytes leaves the column at
  // 81, and a line end then moves down one row, not two.
  if (column_ == width_ + 1) Newline();
  PutSingle(row_, column_, byte);
  ++column_;
}

void Screen::ShowDouble(std::uint8_t lead, std::uint8_t trail) {
  // Fewer than two columns left: the character begins the next row, and the
  // column it skips keeps what it showed.
  if (column_ + 1 > width_) Newline();
  PutDouble(row_, column_, lead, trail);
  column_ += 2;
}

// Serves both the wrap and the line end. Moving to column 1 does not touch the cells, so old
// contents of the new row stay until overwritten.
void Screen::Newline() {
  column_ = 1;
  if (row_ == height_) {
    // Below the scroll area: back onto its bottom row, which scrolls.
    row_ = height_ - 1;
    ScrollArea();
  } else if (row_ == height_ - 1) {
    ScrollArea();
  } else {
    ++row_;
  }
}

void Screen::FollowCursor() { PlaceCursor(row_, std::min(column_, width_)); }

// --- Cell primitives ------------------------------------------------------------

bool Screen::Inside(int row, int column) const {
  return row >= 1 && row <= height_ && column >= 1 && column <= width_;
}

Cell& Screen::CellAt(int row, int column) {
  return cells_[static_cast<std::size_t>(row - 1) * static_cast<std::size_t>(width_) +
                static_cast<std::size_t>(column - 1)];
}

const Cell& Screen::At(int row, int column) const {
  if (!Inside(row, column)) return kOutside;
  return cells_[static_cast<std::size_t>(row - 1) * static_cast<std::size_t>(width_) +
                static_cast<std::size_t>(column - 1)];
}

const Cell* Screen::RowCells(int row) const {
  return cells_.data() + static_cast<std::size_t>(row - 1) * static_cast<std::size_t>(width_);
}

// Writing the same content again costs the back end nothing. A blank over an unknown cell does
// count as a change, because the kinds differ.
void Screen::Store(int row, int column, const Cell& cell) {
  Cell& target = CellAt(row, column);
  if (SameContent(target, cell)) return;
  target.lead = cell.lead;
  target.trail = cell.trail;
  target.kind = cell.kind;
  target.dirty = true;
  any_dirty_ = true;
}

void Screen::BreakPair(int row, int column) {
  const CellKind kind = CellAt(row, column).kind;
  if (kind == CellKind::kLeadHalf && column < width_) {
    Store(row, column + 1, kBlank);
  } else if (kind == CellKind::kTrailHalf && column > 1) {
    Store(row, column - 1, kBlank);
  }
}

void Screen::PutSingle(int row, int column, std::uint8_t byte) {
  if (!Inside(row, column)) return;
  BreakPair(row, column);
  Store(row, column, Cell{byte, 0, CellKind::kSingle, false});
}

void Screen::PutDouble(int row, int column, std::uint8_t lead, std::uint8_t trail) {
  if (!Inside(row, column) || column >= width_) return;
  // Both cells may cut a neighbour. With pairs on columns 5-6 and 7-8, a new pair at 6 blanks
  // column 5 through the first call and column 8 through the second.
  BreakPair(row, column);
  BreakPair(row, column + 1);
  Store(row, column, Cell{lead, trail, CellKind::kLeadHalf, false});
  Store(row, column + 1, Cell{lead, trail, CellKind::kTrailHalf, false});
}

void Screen::ScrollArea() {
  if (FirstRowUndrawn()) {
    // Row 1 goes now: kept until the back end draws it, or drawn first when
    // there is no more room to keep it.
    if (LostRowCount() == lost_room_ && draw_request_) draw_request_();
    // Asked again because a draw made just now clears the marks, and then there is nothing to
    // keep. This must come before the cells move.
    if (FirstRowUndrawn()) KeepFirstRow();
  }
  const auto width = static_cast<std::size_t>(width_);
  const auto area_rows = static_cast<std::size_t>(height_ - 1);
  // Rows 2..H-1 move up one row, their dirty marks with them.
  std::copy(cells_.begin() + static_cast<std::ptrdiff_t>(width),
            cells_.begin() + static_cast<std::ptrdiff_t>(area_rows * width), cells_.begin());
  // The blanks are marked dirty even though a replayed scroll may already show them;
  // FirstRowUndrawn makes allowance for that.
  Cell fresh = kBlank;
  fresh.dirty = true;
  std::fill(cells_.begin() + static_cast<std::ptrdiff_t>((area_rows - 1) * width),
            cells_.begin() + static_cast<std::ptrdiff_t>(area_rows * width), fresh);
  any_dirty_ = true;
  // Counted after KeepFirstRow, which numbers the coming scroll as scrolls_ + 1.
  CountUp(scrolls_);
  if (line_start_ > INT_MIN) --line_start_;
}

bool Screen::FirstRowUndrawn() const {
  // Once the pending scrolls have brought in a whole area, the terminal
  // shows row 1 blank after replaying them: only what was written since
  // must be drawn.
  const bool fresh = scrolls_ >= height_ - 1;
  const Cell* cells = RowCells(1);
  return std::any_of(cells, cells + width_,
                     [fresh](const Cell& cell) { return cell.dirty && !(fresh && IsBlank(cell)); });
}

const Cell* Screen::LostCells(int index) const {
  return lost_cells_.data() + static_cast<std::size_t>(index) * static_cast<std::size_t>(width_);
}

void Screen::KeepFirstRow() {
  // At INT_MAX the number of the coming scroll would overflow, so the row is not kept.
  if (LostRowCount() >= lost_room_ || scrolls_ == INT_MAX) return;
  const Cell* cells = RowCells(1);
  // The room was taken with the grid: keeping a row needs no memory.
  std::copy(cells, cells + width_,
            lost_cells_.begin() + static_cast<std::ptrdiff_t>(lost_.size()) * width_);
  lost_.push_back(LostEntry{scrolls_ + 1, scrolls_ >= height_ - 1});
}

void Screen::ResetLostRows() {
  lost_.clear();
  // A grid of 25 rows by 80 columns gets room for 4 * 24 = 96 rows, or 7680 cells.
  lost_room_ = kLostRowScreens * (height_ - 1);
  lost_.reserve(static_cast<std::size_t>(lost_room_));
  lost_cells_.assign(static_cast<std::size_t>(lost_room_) * static_cast<std::size_t>(width_),
                     Cell{});
}

// The cells pointer leads into lost_cells_, whose slots are filled again from index 0 once the
// lost rows are dropped, so it must be used before then.
Screen::LostRow Screen::LostRowAt(int index) const {
  const LostEntry& entry = lost_[static_cast<std::size_t>(index)];
  return LostRow{entry.scroll, entry.fresh, LostCells(index)};
}

int Screen::UsedColumns(int row) const {
  for (int column = width_; column >= 1; --column) {
    const Cell& cell = At(row, column);
    // Unknown cells count as unused, like blanks; a double-byte character at the end counts up to
    // its right half.
    if (cell.kind != CellKind::kUnknown && !(cell.kind == CellKind::kSingle && cell.lead == ' ')) {
      return column;
    }
  }
  return 0;
}

std::string Screen::RowText(int row) const {
  std::string text;
  if (row < 1 || row > height_) return text;
  for (int column = 1; column <= width_; ++column) {
    const Cell& cell = At(row, column);
    switch (cell.kind) {
      case CellKind::kUnknown:
        text += ' ';
        break;
      case CellKind::kSingle:
        text += static_cast<char>(cell.lead);
        break;
      case CellKind::kLeadHalf:
        text += static_cast<char>(cell.lead);
        text += static_cast<char>(cell.trail);
        break;
      case CellKind::kTrailHalf:
        break;  // its bytes came with the left half
    }
  }
  return text;
}

// --- The cursor, the bell and the label row ------------------------------------

void Screen::PlaceCursor(int row, int column) {
  cursor_row_ = std::clamp(row, 1, height_);
  cursor_column_ = std::clamp(column, 1, width_);
}

void Screen::Bell() { CountUp(bells_); }

// --- Resizing ---------------------------------------------------------------------

int Screen::Resize(int width, int height) {
  width = std::max(width, kMinWidth);
  height = std::max(height, kMinHeight);
  // The rows move up as far as the row the output hangs on needs to stay
  // inside the new scroll area.
  const int shift = std::max(0, AnchorRow() - (height - 1));
  std::vector<Cell> cells(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  for (int row = 1; row <= std::min(height, height_ - shift); ++row) {
    for (int column = 1; column <= std::min(width, width_); ++column) {
      cells[static_cast<std::size_t>(row - 1) * static_cast<std::size_t>(width) +
            static_cast<std::size_t>(column - 1)] = At(row + shift, column);
    }
    // A double-byte character cut by the new right edge keeps no half.
    Cell& last = cells[static_cast<std::size_t>(row) * static_cast<std::size_t>(width) - 1];
    if (last.kind == CellKind::kLeadHalf) last = kBlank;
  }
  for (Cell& cell : cells) cell.dirty = true;
  // The members change only now because At, used in the copy above, still needs the old grid with
  // its old width.
  cells_ = std::move(cells);
  width_ = width;
  height_ = height;
  ResetLostRows();
  any_dirty_ = true;
  edit_start_ -= shift;
  // May drop below 1 when the first row of the line moved off the top; WriteLineAgain then starts
  // at row 1.
  line_start_ -= shift;
  row_ = std::clamp(row_ - shift, 1, height_);
  column_ = std::clamp(column_, 1, width_ + 1);
  PlaceCursor(cursor_row_ - shift, cursor_column_);
  return shift;
}

// --- What a back end takes ----------------------------------------------------------

void Screen::Relocate(int from, int to) {
  from = std::clamp(from, 1, height_);
  to = std::clamp(to, 1, height_);
  // At least row `from` itself is kept, even when the anchor lies above it.
  const int last = std::max(from, std::min(AnchorRow(), height_));
  const int delta = to - from;
  const auto width = static_cast<std::size_t>(width_);
  std::vector<Cell> cells(cells_.size());  // unknown
  const auto row_begin = [&](std::vector<Cell>& grid, int row) {
    return grid.begin() + static_cast<std::ptrdiff_t>(static_cast<std::size_t>(row - 1) * width);
  };
  // With H = 25, from 10, to 5 and the anchor on row 12, delta is -5: rows 10 to 12 land on 5 to
  // 7, rows 1 to 4 become unknown and rows 8 to 25 blank.
  const int kept_last = std::min(last + delta, height_);
  for (int row = to; row <= kept_last; ++row) {
    std::copy(row_begin(cells_, row - delta), row_begin(cells_, row - delta + 1),
              row_begin(cells, row));
    for (auto cell = row_begin(cells, row); cell != row_begin(cells, row + 1); ++cell) {
      cell->dirty = true;
    }
  }
  Cell blank = kBlank;
  blank.dirty = true;
  for (int row = kept_last + 1; row <= height_; ++row) {
    std::fill(row_begin(cells, row), row_begin(cells, row + 1), blank);
  }
  cells_ = std::move(cells);
  any_dirty_ = true;
  scrolls_ = 0;
  lost_.clear();
  row_ = std::clamp(row_ + delta, 1, height_);
  if (editing_) edit_start_ = std::min(edit_start_ + delta, height_);
  // Held at or above the output row, so the line never begins below the place where it is being
  // written.
  line_start_ = std::min(line_start_ + delta, row_);
  cursor_row_ = std::clamp(cursor_row_ + delta, 1, height_);
  CountUp(relocations_);
}

int Screen::TakeScrolls() {
  lost_.clear();
  return std::exchange(scrolls_, 0);
}

int Screen::TakeBells() { return std::exchange(bells_, 0); }

bool Screen::AnyDirty() const { return any_dirty_; }

void Screen::ClearDirty() {
  // Each place that marks a grid cell dirty also sets any_dirty_, so a false flag means there is
  // no mark to clear; new code that marks cells must do the same.
  if (!any_dirty_) return;
  for (Cell& cell : cells_) cell.dirty = false;
  any_dirty_ = false;
}

}  // namespace classno
