// Text in and out of the screen model, for tests: a text written as the
// console writes it, a row read back as shown, rows labelled so that
// scrolling shows.
#ifndef CLASSNO_TESTS_CONSOLE_SCREEN_TEXT_H_
#define CLASSNO_TESTS_CONSOLE_SCREEN_TEXT_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "console/screen.h"

namespace classno::testing {

// The bytes of one row without its trailing blanks.
inline std::string Shown(const Screen& screen, int row) {
  std::string text = screen.RowText(row);
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

// One text, as the console writes it: its bytes, then the end of the text.
inline void Write(Screen& screen, std::string_view text) {
  for (char byte : text) screen.WriteByte(static_cast<std::uint8_t>(byte));
  screen.EndText();
}

// Every row labelled with its number ("row1", "row2", ...) from column 1;
// the scrolls this made are taken.
inline void LabelRows(Screen& screen) {
  for (int row = 1; row <= screen.Height(); ++row) {
    screen.SetOutputPosition(row, 1);
    Write(screen, "row" + std::to_string(row));
  }
  screen.TakeScrolls();
}

}  // namespace classno::testing

#endif  // CLASSNO_TESTS_CONSOLE_SCREEN_TEXT_H_
