// The English line that explains a run-time error.
#include "runtime/diagnostics.h"

#include <gtest/gtest.h>

#include <string>

#include "runtime/errors.h"

namespace classno {
namespace {

TEST(Diagnostics, TheLineOfEachError) {
  struct Case {
    std::uint16_t code;
    std::string line;
  };
  // 0x103E has the low byte 0x3E, which is 62, so it must give the same line as kInputPastEnd.
  // Code 8 stands for the errors that get the general line.
  const Case cases[] = {
      {kInputPastEnd,
       "classno: input ended before the final 0 (error 62); end the input with a line 0\n"},
      // The class of a code is not looked at.
      {0x103E, "classno: input ended before the final 0 (error 62); end the input with a line 0\n"},
      {kDiskFull,
       "classno: standard output could not be written: the device is full (error 61); make room "
       "on it, or write the output elsewhere\n"},
      {8, "classno: a run-time error (error 8); see DIAGNOSTICS in the manual (man classno)\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(std::string(DiagnosticLineFor(c.code).View()), c.line) << c.code;
  }
}

TEST(Diagnostics, EveryNumberedErrorHasOneWholeLine) {
  // All values of a low byte but 0.
  for (int number = 1; number <= 255; ++number) {
    const std::string line(DiagnosticLineFor(static_cast<std::uint16_t>(number)).View());
    // Nothing was cut off: the line ends, once, after the remedy.
    EXPECT_LT(line.size(), DiagnosticLine::kCapacity) << number;
    // The first newline must be the last character, which rules out a second one. An empty line
    // would pass here, as both sides are then npos, but fails the prefix check below.
    EXPECT_EQ(line.find('\n'), line.size() - 1) << number;
    EXPECT_EQ(line.rfind("classno: ", 0), 0u) << number;
    // The parenthesis and semicolon around the number keep 6 from matching inside 62.
    EXPECT_NE(line.find(" (error " + std::to_string(number) + "); "), std::string::npos) << line;
    for (const char c : line.substr(0, line.size() - 1)) {
      // Printable ASCII only; a byte above 0x7f fails whether char is signed or not.
      EXPECT_TRUE(c >= 0x20 && c < 0x7f) << number;
    }
    // Looked at apart from the line, where an empty part could go unnoticed.
    const Diagnosis diagnosis = Diagnose(static_cast<std::uint16_t>(number));
    EXPECT_FALSE(diagnosis.what.empty());
    EXPECT_FALSE(diagnosis.remedy.empty());
  }
}

}  // namespace
}  // namespace classno
