// A small terminal emulator for tests: interprets the control sequences the
// console sends (cursor position, scroll region, index, erase line, cursor
// visibility and shape, reverse video, the bell) and UTF-8 characters, so a
// test can compare what a terminal would show with the screen model. Like
// most terminals it keeps a history (scrollback) of the rows scrolled out of
// a scroll region that begins on row 1.
#ifndef CLASSNO_TESTS_TERMINAL_VT_SCREEN_H_
#define CLASSNO_TESTS_TERMINAL_VT_SCREEN_H_

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "posix/charset.h"

namespace classno::testing {

class VtScreen {
 public:
  // `ambiguous_wide`: East Asian ambiguous characters take two cells (a CJK
  // terminal setting) rather than one.
  VtScreen(int rows, int columns, bool ambiguous_wide = false)
      : rows_(rows), columns_(columns), ambiguous_wide_(ambiguous_wide), bottom_(rows),
        cells_(static_cast<std::size_t>(rows * columns)) {}

  // Fills row `row` with `text` (ASCII) from column 1, as earlier output.
  void Preset(int row, std::string_view text) {
    for (std::size_t i = 0; i < text.size() && static_cast<int>(i) < columns_; ++i) {
      At(row, static_cast<int>(i) + 1) = Cell{std::string(1, text[i]), false, false};
    }
  }

  void Feed(std::string_view bytes) {
    std::size_t i = 0;
    while (i < bytes.size()) {
      const auto byte = static_cast<unsigned char>(bytes[i]);
      if (byte == 0x1B) {
        i = Escape(bytes, i);
      } else if (byte == 0x07) {
        ++bells_;
        ++i;
      } else if (byte < 0x20) {
        ++unexpected_controls_;
        ++i;
      } else {
        std::size_t length = byte < 0x80 ? 1 : byte < 0xE0 ? 2 : byte < 0xF0 ? 3 : 4;
        length = std::min(length, bytes.size() - i);
        Print(bytes.substr(i, length));
        i += length;
      }
    }
  }

  // Row `row` as UTF-8, trailing blanks removed.
  std::string Row(int row) const {
    std::string text;
    for (int column = 1; column <= columns_; ++column) {
      const Cell& cell = cells_[Index(row, column)];
      if (!cell.continuation) text += cell.text;
    }
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
  }
  // The rows scrolled into the history, oldest first, as Row gives them.
  const std::vector<std::string>& History() const { return history_; }
  // The history followed by every row of the screen.
  std::vector<std::string> HistoryAndRows() const {
    std::vector<std::string> rows = history_;
    for (int row = 1; row <= rows_; ++row) rows.push_back(Row(row));
    return rows;
  }
  // Which cells of row `row` are in reverse video ('#') or not ('.').
  std::string Reverse(int row) const {
    std::string marks;
    for (int column = 1; column <= columns_; ++column) {
      marks += cells_[Index(row, column)].reverse ? '#' : '.';
    }
    return marks;
  }

  int CursorRow() const { return row_; }
  int CursorColumn() const { return column_; }
  bool CursorVisible() const { return cursor_visible_; }
  // The last cursor shape sequence: "1 q", "3 q", "0 q", "?6c", ...
  const std::string& CursorShape() const { return shape_; }
  int Bells() const { return bells_; }
  int ScrollTop() const { return top_; }
  int ScrollBottom() const { return bottom_; }
  bool BracketedPaste() const { return bracketed_paste_; }
  int UnexpectedControls() const { return unexpected_controls_; }
  int UnknownSequences() const { return unknown_sequences_; }

 private:
  struct Cell {
    std::string text = " ";
    bool continuation = false;  // the right half of a wide character
    bool reverse = false;
  };

  std::size_t Index(int row, int column) const {
    return static_cast<std::size_t>((row - 1) * columns_ + (column - 1));
  }
  Cell& At(int row, int column) { return cells_[Index(row, column)]; }

  int Width(char32_t point) const {
    if (point < 0x80 || (point >= 0x2400 && point <= 0x2426) ||
        (point >= 0xFF61 && point <= 0xFF9F)) {
      return 1;
    }
    if (SurelyWide(point)) return 2;
    return ambiguous_wide_ ? 2 : 1;
  }

  static char32_t Decode(std::string_view utf8) {
    const auto first = static_cast<unsigned char>(utf8[0]);
    if (utf8.size() == 1) return first;
    char32_t point = first & (utf8.size() == 2 ? 0x1F : utf8.size() == 3 ? 0x0F : 0x07);
    for (std::size_t i = 1; i < utf8.size(); ++i) {
      point = (point << 6) | (static_cast<unsigned char>(utf8[i]) & 0x3F);
    }
    return point;
  }

  void ScrollUp() {
    if (top_ == 1) history_.push_back(Row(1));
    for (int row = top_; row < bottom_; ++row) {
      for (int column = 1; column <= columns_; ++column) At(row, column) = At(row + 1, column);
    }
    for (int column = 1; column <= columns_; ++column) At(bottom_, column) = Cell{};
  }

  void LineFeed() {
    if (row_ == bottom_) {
      ScrollUp();
    } else if (row_ < rows_) {
      ++row_;
    }
  }

  // Writing over one half of a wide character blanks its other half.
  void Clear(int row, int column) {
    Cell& cell = At(row, column);
    if (cell.continuation && column > 1) At(row, column - 1) = Cell{};
    if (!cell.continuation && column < columns_ && At(row, column + 1).continuation) {
      At(row, column + 1) = Cell{};
    }
  }

  void Print(std::string_view utf8) {
    const int width = Width(Decode(utf8));
    if (pending_wrap_ || column_ + width - 1 > columns_) {
      column_ = 1;
      LineFeed();
    }
    pending_wrap_ = false;
    Clear(row_, column_);
    At(row_, column_) = Cell{std::string(utf8), false, reverse_};
    if (width == 2) {
      Clear(row_, column_ + 1);
      At(row_, column_ + 1) = Cell{"", true, reverse_};
    }
    column_ += width;
    if (column_ > columns_) {
      column_ = columns_;
      pending_wrap_ = true;
    }
  }

  std::size_t Escape(std::string_view bytes, std::size_t i) {
    if (i + 1 >= bytes.size()) return bytes.size();
    if (bytes[i + 1] == 'D') {
      pending_wrap_ = false;
      LineFeed();
      return i + 2;
    }
    if (bytes[i + 1] == '7') {  // DECSC: the cursor position saved
      saved_row_ = row_;
      saved_column_ = column_;
      return i + 2;
    }
    if (bytes[i + 1] == '8') {  // DECRC: back to it (a pending wrap is not kept)
      row_ = saved_row_;
      column_ = saved_column_;
      pending_wrap_ = false;
      return i + 2;
    }
    if (bytes[i + 1] != '[') {
      ++unknown_sequences_;
      return i + 2;
    }
    std::size_t j = i + 2;
    std::string parameters;
    while (j < bytes.size() && (bytes[j] < 0x40 || bytes[j] > 0x7E)) parameters += bytes[j++];
    if (j >= bytes.size()) return bytes.size();
    const char final_byte = bytes[j];
    Csi(parameters, final_byte);
    return j + 1;
  }

  static std::vector<int> Numbers(const std::string& parameters) {
    std::vector<int> numbers;
    int value = 0;
    bool any = false;
    for (char c : parameters) {
      if (c >= '0' && c <= '9') {
        value = value * 10 + (c - '0');
        any = true;
      } else if (c == ';') {
        numbers.push_back(any ? value : 0);
        value = 0;
        any = false;
      }
    }
    if (any || !numbers.empty()) numbers.push_back(any ? value : 0);
    return numbers;
  }

  void Csi(const std::string& parameters, char final_byte) {
    const std::vector<int> numbers = Numbers(parameters);
    auto number = [&](std::size_t k, int fallback) {
      return k < numbers.size() && numbers[k] != 0 ? numbers[k] : fallback;
    };
    pending_wrap_ = false;
    if (final_byte == 'H') {
      row_ = std::clamp(number(0, 1), 1, rows_);
      column_ = std::clamp(number(1, 1), 1, columns_);
    } else if (final_byte == 'r') {
      top_ = number(0, 1);
      bottom_ = number(1, rows_);
      row_ = 1;
      column_ = 1;
    } else if (final_byte == 'K' && number(0, 0) == 2) {
      for (int column = 1; column <= columns_; ++column) At(row_, column) = Cell{};
    } else if (final_byte == 'm') {
      reverse_ = number(0, 0) == 7;
    } else if (parameters == "?25" && (final_byte == 'h' || final_byte == 'l')) {
      cursor_visible_ = final_byte == 'h';
    } else if (parameters == "?2004" && (final_byte == 'h' || final_byte == 'l')) {
      bracketed_paste_ = final_byte == 'h';
    } else if (final_byte == 'q' || (final_byte == 'c' && !parameters.empty() &&
                                     parameters[0] == '?')) {
      shape_ = parameters + final_byte;
    } else {
      ++unknown_sequences_;
    }
  }

  int rows_;
  int columns_;
  bool ambiguous_wide_;
  int row_ = 1;
  int column_ = 1;
  bool pending_wrap_ = false;
  int saved_row_ = 1;
  int saved_column_ = 1;
  int top_ = 1;
  int bottom_;
  bool reverse_ = false;
  bool cursor_visible_ = true;
  bool bracketed_paste_ = false;
  std::string shape_;
  int bells_ = 0;
  int unexpected_controls_ = 0;
  int unknown_sequences_ = 0;
  std::vector<Cell> cells_;
  std::vector<std::string> history_;
};

}  // namespace classno::testing

#endif  // CLASSNO_TESTS_TERMINAL_VT_SCREEN_H_
