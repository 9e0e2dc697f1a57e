#include "console/console.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "console/screen.h"
#include "console/screen_text.h"
#include "console/string_streams.h"

namespace classno {
namespace {

using testing::Shown;

// One print operation of the calculator.
struct Print {
  enum Kind { kText, kTextLine, kReal, kRealLine, kBell } kind;
  std::string text;
  double value = 0;
};

void PrintAll(Console& console, const std::vector<Print>& prints) {
  for (const Print& print : prints) {
    switch (print.kind) {
      case Print::kText: console.PrintText(print.text); break;
      case Print::kTextLine: console.PrintTextLine(print.text); break;
      case Print::kReal: console.PrintReal(print.value); break;
      case Print::kRealLine: console.PrintRealLine(print.value); break;
      case Print::kBell: console.Bell(); break;
    }
  }
}

const std::string k79(79, 'a');
const std::string k80(80, 'a');

// With standard output redirected: the bytes as stored, CR LF at each line
// end, the fit rule over a line width of 80 bytes.
TEST(ConsoleTest, RedirectedOutputBytes) {
  struct Case {
    const char* name;
    std::vector<Print> prints;
    std::string bytes;
  };
  const Case cases[] = {
      {"items follow each other on a line", {{Print::kText, "D="}, {Print::kReal, "", 23}},
       "D= 23 "},
      {"a line item ends its line", {{Print::kTextLine, "x"}, {Print::kRealLine, "", -1.5}},
       "x\r\n-1.5 \r\n"},
      {"79 bytes leave room for the next item, however long",
       {{Print::kText, k79}, {Print::kText, "bcd"}}, k79 + "bcd"},
      {"80 bytes: the next item begins a new line",
       {{Print::kText, k80}, {Print::kText, "b"}}, k80 + "\r\nb"},
      {"a full line ended by its own item gets no second line end",
       {{Print::kTextLine, k80}, {Print::kText, "b"}}, k80 + "\r\nb"},
      {"long lines are never wrapped inside an item",
       {{Print::kText, k80 + k80}, {Print::kText, "b"}}, k80 + k80 + "\r\nb"},
      {"a double-byte character counts two bytes",
       {{Print::kText, std::string(39, 'a') + "\x82\xa0"}, {Print::kText, "b"}},
       std::string(39, 'a') + "\x82\xa0" "b"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StringOutput output;
    Console console(ConsoleDevices{&output, nullptr, nullptr, true, true, {}});
    PrintAll(console, c.prints);
    EXPECT_EQ(output.Data(), c.bytes);
  }
}

// On the screen the fit rule compares with the screen's width W.
TEST(ConsoleTest, ScreenOutputFollowsTheWidth) {
  struct Case {
    const char* name;
    int width;
    std::vector<Print> prints;
    std::vector<std::string> rows;
  };
  const Case cases[] = {
      {"a full row of 40: the next item on a new row", 40,
       {{Print::kText, std::string(40, 'a')}, {Print::kText, "b"}},
       {std::string(40, 'a'), "b"}},
      {"39 columns: the item begins there and wraps", 40,
       {{Print::kText, std::string(39, 'a')}, {Print::kText, "bc"}},
       {std::string(39, 'a') + "b", "c"}},
      {"a line item ends its row", 80, {{Print::kTextLine, "x"}, {Print::kText, "y"}},
       {"x", "y"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StringOutput output;
    Screen screen(c.width, 10, 1, 1);
    Console console(ConsoleDevices{&output, nullptr, &screen, true, false, {}});
    PrintAll(console, c.prints);
    for (std::size_t i = 0; i < c.rows.size(); ++i) {
      EXPECT_EQ(Shown(screen, static_cast<int>(i) + 1), c.rows[i]) << "row " << i + 1;
    }
    EXPECT_EQ(output.Data(), "");
  }
}

// A held lead byte: the text "\x82" alone shows as a single cell, and the
// byte after it in the next text is a character of its own.
TEST(ConsoleTest, ADoubleByteCharacterNeverSpansTwoTexts) {
  StringOutput output;
  Screen screen(80, 10, 1, 1);
  Console console(ConsoleDevices{&output, nullptr, &screen, true, false, {}});
  console.PrintText("\x82");
  console.PrintText("A");
  console.PrintText("\x82\xa0");
  EXPECT_EQ(screen.Column(), 5);
  EXPECT_EQ(Shown(screen, 1), "\x82" "A\x82\xa0");
}

// Keys from the terminal, output redirected: the screen shows the typed
// line and rings; the stream gets the line once, whole, and the bell byte.
TEST(ConsoleTest, RedirectedOutputWithTheKeysOnTheTerminal) {
  struct ScriptedKeys : KeySource {
    std::vector<Key> keys;
    std::size_t next = 0;
    std::optional<Key> NextKey(bool) override {
      return next < keys.size() ? keys[next++] : Key::EndOfInput();
    }
  } keys;
  keys.keys = {Key::Character('2'), Key::Character('3'), Key::Edit(kEditLeft),
               Key::Edit(kEditReturn)};
  StringOutput output;
  Screen screen(80, 10, 1, 1);
  Console console(ConsoleDevices{&output, &keys, &screen, false, true, {}});
  EXPECT_EQ(console.PromptReal("D="), 23);
  console.Bell();
  EXPECT_EQ(output.Data(), "D=? 23\r\n\x07");
  EXPECT_EQ(Shown(screen, 1), "23");
  EXPECT_EQ(screen.Row(), 2);
  EXPECT_EQ(screen.Column(), 1);
  EXPECT_EQ(screen.TakeBells(), 1);
}

}  // namespace
}  // namespace classno
