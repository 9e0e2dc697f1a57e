// The terminal back end of the screen model: brings what changed in a
// Screen to the terminal with ANSI (xterm) control sequences.
//
// One Refresh: the cursor is hidden; the scrolls of the scroll area are
// replayed one by one inside the terminal's scroll region (rows 1..H-1), so
// the terminal's own contents move as the model's did, each row the model
// lost with its cells not drawn yet drawn on row 1 just before the scroll
// that takes it (so the terminal's scrollback gets every row, as it stood);
// the dirty cells are drawn (row H shows the function-key label row instead
// while the model shows it); each bell rings the terminal's bell once
// (several since the last Refresh ring it once); the cursor is put where the
// model has it and shown, in the model's shape, only when the model says it
// is visible. Everything goes out in one write, or in a few when the lost
// rows fill more than the room reserved for the output.
//
// Cells the program never wrote (CellKind::kUnknown) keep whatever the
// terminal shows. A double-byte character goes out as one character; when the
// terminal may draw it at another width than two cells (East Asian ambiguous
// width, a console without wide characters), both cells are blanked first and
// the position after it is set explicitly, so the grid never drifts.
#ifndef CLASSNO_TERMINAL_RENDERER_H_
#define CLASSNO_TERMINAL_RENDERER_H_

#include <cstdint>
#include <string>

#include "console/screen.h"
#include "terminal/glyphs.h"
#include "terminal/control_sequences.h"
#include "terminal/terminal.h"

namespace classno {


class Renderer {
 public:
  // `height`: the H of the screen it will draw; the terminal's scroll region
  // is taken as already set for it, the cursor as hidden. `terminal` and
  // `charset` must outlive the renderer.
  Renderer(Terminal& terminal, const Glyphs& charset, TerminalKind kind, int height);

  // Brings the model to the terminal (see above) and clears its dirty marks.
  // Returns 0, or the run-time error of a write that failed (Terminal::Write;
  // nothing more of the refresh is written after it).
  [[nodiscard]] std::uint16_t Refresh(Screen& screen);

  // The terminal's state is no longer known (after a resize or after the
  // terminal was given back for a while): the next Refresh sets the scroll
  // region for `height` rows, the cursor shape and visibility again. The
  // cells are drawn as far as the model marks them dirty.
  void Invalidate(int height);

  // Clears the terminal's rows from `row` down, after the whole screen moved
  // up `scroll_up` rows to make room below it (its top rows going where the
  // terminal keeps what scrolls away); then, as after Invalidate(height),
  // the next Refresh sets up the terminal's state again, and writes no
  // blank into the rows cleared, so that the terminal keeps them empty (one
  // that wraps its rows anew at another width would otherwise carry the
  // blanks as text and make rows of them). Returns 0, or the run-time error
  // of its write.
  [[nodiscard]] std::uint16_t ClearFrom(int row, int scroll_up, int height);

  // Something of the model was drawn (a cell or a scroll).
  bool Drawn() const { return drawn_; }
  // The row where the terminal's cursor stands after the last Refresh; 0
  // when it is not known.
  int CursorRow() const { return position_known_ ? row_ : 0; }
  int CursorColumn() const { return position_known_ ? column_ : 0; }

  // The sequence that leaves the terminal's cursor where the program's output
  // would continue: at the output position, and after a full row of a
  // terminal exactly W wide, on its last cell in the terminal's pending
  // wrap state (its last character is written again), so what the shell
  // writes next begins on the next row.
  std::string OutputPositionSequence(const Screen& screen, int terminal_columns) const;

 private:
  void MoveTo(int row, int column);
  // The dirty cells of `cells` (one row of the model, `width` cells), or all
  // of them (`whole`), on the terminal's row `row`; `blank`: the terminal
  // shows that row blank.
  void DrawRow(const Cell* cells, int width, int row, bool whole, bool blank);
  // The scrolls of the scroll area, with the rows they lost (see above).
  void ReplayScrolls(const Screen& screen, int scrolls);
  // Writes what is gathered when the room reserved for it may not take
  // another row.
  void WriteWhenFull();
  // Writes what is gathered, unless a write of this refresh failed.
  void WriteGathered();
  void DrawSingle(std::uint8_t byte);
  void DrawDouble(std::uint8_t lead, std::uint8_t trail, int row, int column);
  void DrawLabels(int width, int row);

  // The bytes of one Refresh are gathered in out_, whose room is taken at
  // the start and never outgrown (it is written out when another row might
  // not fit): a Refresh needs no memory (the report of memory that ran out,
  // say).
  static constexpr std::size_t kReservedOutput = 64 * 1024;
  // More than the bytes of any one row, label row included.
  static constexpr std::size_t kRowRoom = 4 * 1024;

  Terminal& terminal_;
  const Glyphs& charset_;
  TerminalKind kind_;
  int height_;
  std::string out_;
  std::uint16_t write_error_ = 0;  // of the current refresh
  bool region_set_ = true;
  int erased_from_ = 0;  // 0: none erased since the last refresh
  bool cursor_shown_ = false;
  bool shape_known_ = false;
  CursorShape shape_ = CursorShape::kBlock;
  // Where the terminal's cursor stands, when known.
  bool position_known_ = false;
  int row_ = 1;
  int column_ = 1;
  int width_ = 0;  // W of the last Refresh
  bool labels_drawn_ = false;  // row H shows the label row, up to date
  bool row_h_labels_ = false;  // row H shows a label row, perhaps out of date
  bool drawn_ = false;
};

}  // namespace classno

#endif  // CLASSNO_TERMINAL_RENDERER_H_
