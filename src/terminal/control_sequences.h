// The control sequences the program sends to the terminal, one place for
// all of them. Each is an ANSI (ECMA-48) or DEC VT100/VT220 sequence that
// xterm and its followers (tmux, GNU screen, the Linux console, most
// terminal emulators) understand; a line says where one is not universal.
#ifndef CLASSNO_TERMINAL_CONTROL_SEQUENCES_H_
#define CLASSNO_TERMINAL_CONTROL_SEQUENCES_H_

#include <cstdint>
#include <string>

#include "console/screen.h"

namespace classno {

// The kinds of terminal that differ in what the back end sends.
enum class TerminalKind : std::uint8_t {
  kAnsi,          // xterm and its followers, tmux, screen: DECSCUSR cursor shapes
  kLinuxConsole,  // the Linux console: its own cursor shapes, no wide characters
};

// From the TERM variable (may be null).
TerminalKind TerminalKindFor(const char* term);

namespace ansi {
// CUP: the cursor to `row`, `column` (counted from 1).
std::string MoveTo(int row, int column);
// DECSTBM: the scroll region rows top..bottom; the cursor moves to row 1,
// column 1.
std::string ScrollRegion(int top, int bottom);
// DECSTBM without rows: the whole screen scrolls again.
inline constexpr const char* kResetScrollRegion = "\x1b[r";
// DECSC / DECRC: keep the cursor's place, and go back to it.
inline constexpr const char* kSaveCursor = "\x1b" "7";
inline constexpr const char* kRestoreCursor = "\x1b" "8";
// IND: the cursor down one row; at the bottom margin the region scrolls up
// (its top row goes where the terminal keeps what scrolls away when the
// region begins at row 1).
inline constexpr const char* kIndex = "\x1b" "D";
// DECTCEM: hide and show the cursor.
inline constexpr const char* kHideCursor = "\x1b[?25l";
inline constexpr const char* kShowCursor = "\x1b[?25h";
// EL 2: blanks the cursor's whole row.
inline constexpr const char* kEraseLine = "\x1b[2K";
// ED 0: blanks from the cursor to the end of the screen.
inline constexpr const char* kEraseBelow = "\x1b[J";
// SGR 7 and SGR 0: reverse video (the label row's boxes) and plain again.
inline constexpr const char* kReverse = "\x1b[7m";
inline constexpr const char* kPlain = "\x1b[m";
// xterm's bracketed paste (DEC private mode 2004): pasted text comes between
// ESC [200~ and ESC [201~. Terminals without it ignore the mode.
inline constexpr const char* kBracketedPasteOn = "\x1b[?2004h";
inline constexpr const char* kBracketedPasteOff = "\x1b[?2004l";
// DSR 6: the terminal answers ESC [ row ; column R with its cursor's place.
inline constexpr const char* kPositionRequest = "\x1b[6n";
// XTWINOPS 18: the terminal answers ESC [ 8 ; rows ; columns t with the size
// of its text area as it stands now (xterm, tmux; others ignore it).
inline constexpr const char* kSizeRequest = "\x1b[18t";
// DA2: the terminal answers ESC [ > kind ; version ; ... c, its kind a
// number of its own (tmux 84, GNU screen 83, xterm 41; others ignore it).
inline constexpr const char* kSecondaryAttributesRequest = "\x1b[>c";
// DA1: the terminal answers ESC [ ? ... c; every terminal does, so its
// reply marks the end of the replies.
inline constexpr const char* kAttributesRequest = "\x1b[c";
// The cursor shape: a block or an underline. DECSCUSR (xterm, tmux, most
// emulators) on kAnsi; the Linux console's own ESC [?n c sizes there (the
// underline as the lower half of the cell).
std::string CursorShapeSequence(TerminalKind kind, CursorShape shape);
// The terminal's default cursor shape again.
std::string DefaultCursorShape(TerminalKind kind);
}  // namespace ansi

// The bytes that set the scroll region for a grid of `height` rows, leaving
// the cursor where it stands, and their undo.
std::string ScrollRegionBytes(int height);
std::string ScrollRegionUndo();

// The bytes that move the contents of the whole screen up `count` rows (the
// top rows go where the terminal keeps what scrolls away), leaving the
// cursor on the bottom row in `column`. Requires the scroll region to be
// the whole screen.
std::string ScrollScreenUp(int height, int column, int count);

}  // namespace classno

#endif  // CLASSNO_TERMINAL_CONTROL_SEQUENCES_H_
