// The calculator's whole dialogue over redirected standard input and output.
#include <gtest/gtest.h>

#include <string>

#include "calculator/calculator.h"
#include "console/console.h"
#include "console/redirected_keys.h"
#include "console/string_streams.h"
#include "program/expected_texts.h"
#include "runtime/errors.h"

namespace classno::testing {
namespace {

// MainLoop over `input`: the output, and the error it ended with (0 when it
// returned).
struct Dialogue {
  std::string output;
  int error = 0;
};

// Each call builds its own streams, console and calculator, so no dialogue sees state from
// another. The console holds pointers to out and keys, which are therefore declared before it and
// outlive it.
Dialogue RunMainLoop(const std::string& input) {
  StringInput in(input);
  StringOutput out;
  RedirectedKeySource keys(in);
  Console console(ConsoleDevices{&out, &keys, nullptr, true, true, {}});
  Calculator calc(console);
  Dialogue dialogue;
  try {
    calc.MainLoop();
  } catch (const RunTimeError& error) {
    // Only a RunTimeError is turned into a code; another exception would leave this function and
    // fail the test.
    dialogue.error = error.code;
  }
  // Read after the try block, so the text written before an error is kept as well.
  dialogue.output = out.Data();
  return dialogue;
}

TEST(CalculatorMainLoop, SearchesReportsAndShowsTheBannerAgain) {
  // 23 is reported as it stands and 72 leads to 79. 1000000, 2.5 and -7 find nothing, which shows
  // as a banner following the echoed input with no report between, and 0 ends the loop.
  const Dialogue dialogue = RunMainLoop("23\r\n72\r\n1000000\r\n2.5\r\n-7\r\n0\r\n");
  EXPECT_EQ(dialogue.output,
            kCountLine + kBanner + "D=? 23\r\n" + Report("23", "     prime\r\n", "3") +
                kBanner + "D=? 72\r\n" + Report("79", "     prime\r\n", "5") +
                kBanner + "D=? 1000000\r\n" + kBanner + "D=? 2.5\r\n" + kBanner +
                "D=? -7\r\n" + kBanner + "D=? 0\r\n");
  EXPECT_EQ(dialogue.error, 0);
}

TEST(CalculatorMainLoop, ReportsWithFactorsAndTheFieldsWithMoreUnits) {
  // 1 leads to 3, so the first two answers are for D = -3 and D = -4, with 6 and 4 units, and both
  // class numbers are 1.
  const Dialogue dialogue = RunMainLoop("1\r\n4\r\n20\r\n0\r\n");
  EXPECT_EQ(dialogue.output,
            kCountLine + kBanner + "D=? 1\r\n" + Report("3", "     prime\r\n", "1") + kBanner +
                "D=? 4\r\n" + Report("4", "      4 \r\n      1 \r\n", "1") + kBanner +
                "D=? 20\r\n" + Report("20", "      4 \r\n      5 \r\n", "2") + kBanner +
                "D=? 0\r\n");
}

TEST(CalculatorMainLoop, ZeroEndsAtOnce) {
  struct Case { std::string input, typed; };
  // An empty line and -0 count as zero too. In the last case 23 is still waiting in the input, and
  // the expected output shows that it is not taken up.
  const Case cases[] = {{"0\r\n", "0"}, {"\r\n", ""}, {"-0\r\n", "-0"}, {"0\r\n23\r\n", "0"}};
  for (const Case& c : cases) {
    const Dialogue dialogue = RunMainLoop(c.input);
    EXPECT_EQ(dialogue.output, kCountLine + kBanner + "D=? " + c.typed + "\r\n") << c.input;
    EXPECT_EQ(dialogue.error, 0) << c.input;
  }
}

TEST(CalculatorMainLoop, NegativeNumbersBringTheBannerBack) {
  // The echo must repeat the typed characters: 9007199254740993 is 2^53 + 1, which a double cannot
  // hold, so text printed back from such a value would differ.
  const Dialogue dialogue = RunMainLoop("-1\r\n-1D300\r\n-9007199254740993\r\n0\r\n");
  EXPECT_EQ(dialogue.output, kCountLine + kBanner + "D=? -1\r\n" + kBanner + "D=? -1D300\r\n" +
                                 kBanner + "D=? -9007199254740993\r\n" + kBanner + "D=? 0\r\n");
  EXPECT_EQ(dialogue.error, 0);
}

TEST(CalculatorMainLoop, EndOfInputIsPassedOn) {
  // Without a closing 0 the loop asks once more after the report. The output then stops right
  // after the prompt, with no echo or line end, and the error reaches the caller of MainLoop.
  const Dialogue dialogue = RunMainLoop("23\r\n");
  EXPECT_EQ(dialogue.output, kCountLine + kBanner + "D=? 23\r\n" +
                                 Report("23", "     prime\r\n", "3") + kBanner + "D=? ");
  EXPECT_EQ(dialogue.error, kInputPastEnd);
}

}  // namespace
}  // namespace classno::testing
