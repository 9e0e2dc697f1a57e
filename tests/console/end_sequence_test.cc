// The endings: the bytes of a report, the pause, the break, the way out
// when standard output fails, and the steps left off when memory runs out,
// on the screen and on redirected output.
#include "console/end_sequence.h"

#include <algorithm>
#include <deque>
#include <functional>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "console/console.h"
#include "console/screen.h"
#include "console/screen_text.h"
#include "console/streams.h"
#include "program/expected_texts.h"
#include "runtime/errors.h"
#include "runtime/messages.h"

namespace classno {
namespace {

using testing::ErrorReport;
using testing::Hex4;
using testing::kDiskFullText;
using testing::kDivisionByZeroText;
using testing::kEndOfFileText;
using testing::kOutOfMemoryText;
using testing::kOverflowText;
using testing::kPressAnyKeyText;
using testing::kUndefinedErrorText;

// --- The report ------------------------------------------------------------------

TEST(FatalReport, BytesOfTheReport) {
  struct Case {
    RunTimeError error;
    std::string expected;
  };
  const Case cases[] = {
      {{kDivisionByZero, {0x0000, 0x0000}}, "\r\n" + kDivisionByZeroText +
                                                "\r\nmodule=VELMORAX at address 0000:0000\r\n"},
      {{kInputPastEnd, {0xBEEF, 0x01A9}},
       "\r\n" + kEndOfFileText + "\r\nmodule=VELMORAX at address BEEF:01A9\r\n"},
      // A number without a text of its own.
      {{8, {0x00FF, 0xF00D}},
       "\r\n" + kUndefinedErrorText + "\r\nmodule=VELMORAX at address 00FF:F00D\r\n"},
      {OutOfMemoryError(SourcePlace::current("/x/src/layer/module.cc", 0x123)),
       "\r\n" + kOutOfMemoryText + "\r\nmodule=VELMORAX at address " +
           Hex4(CodeAddressOf("layer/module.cc", 0).segment) + ":0123\r\n"},
      // A start-up failure: no location line.
      {{0x9800, {0x1234, 0x5678}}, "\r\nMS-DOS 2.10 \x88\xc8\x8d\x7e\x82\xaa\x95\x4b\x97\x76\x82\xc5\x82\xb7\r\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FatalReport(c.error).View(), c.expected) << c.error.code;
  }
}

TEST(FatalReport, EveryNumberedReportIsWhole) {
  // The report's buffer holds the longest message with its location line.
  for (int number = 1; number <= 255; ++number) {
    const auto code = static_cast<std::uint16_t>(number);
    EXPECT_EQ(FatalReport(RunTimeError{code, {0xFFFF, 0xFFFF}}).View(),
              ErrorReport(std::string(ReportMessage(code)), {0xFFFF, 0xFFFF}))
        << number;
  }
}

// --- Endings on the screen and on redirected output -------------------------------

// Keys played from a list; every call is logged, so the order of the
// discard of the type-ahead and the key read shows.
class LoggingKeys : public KeySource {
 public:
  explicit LoggingKeys(std::vector<std::string>& log) : log_(log) {}
  std::deque<std::optional<Key>> keys;

  std::optional<Key> NextKey(bool wait) override {
    log_.push_back(wait ? "wait" : "look");
    if (keys.empty()) return Key::EndOfInput();
    std::optional<Key> key = keys.front();
    keys.pop_front();
    return key;
  }
  void DiscardTypeAhead() override { log_.push_back("discard"); }

 private:
  std::vector<std::string>& log_;
};

// Output whose Flush fails with `failure`, raised at `where`, once
// `failure` is set.
class FailingOutput : public ByteOutput {
 public:
  std::string data;
  std::uint16_t failure = 0;
  SourcePlace where = SourcePlace::current();
  void Write(std::string_view bytes) override { data.append(bytes); }
  void Flush() override {
    if (failure != 0) RaiseError(failure, where);
  }
};

class EndingTest : public ::testing::Test {
 protected:
  // `screen`: there is a terminal; otherwise both streams are redirected.
  // With a terminal, `redirected` names the stream that is not it: 'i' for
  // standard input, 'o' for standard output, 0 for neither.
  Ending& MakeEnding(bool screen, char redirected = 0) {
    if (screen) screen_.emplace(80, 25, 1, 1);
    keys_.keys = {Key::Character('x')};
    console_.emplace(ConsoleDevices{&output_, &keys_, screen ? &*screen_ : nullptr,
                                    !screen || redirected == 'i', !screen || redirected == 'o',
                                    [this] { Step("refresh"); }});
    ending_.emplace(EndingDevices{&*console_, [this](Text bytes) { errors_.append(bytes); },
                                  [this] { log_.push_back("drop output"); },
                                  [this] { log_.push_back("short wait"); },
                                  [this] { Step("restore"); }});
    return *ending_;
  }
  // Logs the step; it runs out of memory when it is the one named in
  // out_of_memory_.
  void Step(const std::string& name) {
    log_.push_back(name);
    if (name == out_of_memory_) throw std::bad_alloc();
  }
  // The screen's rows 1..rows, as shown.
  std::vector<std::string> Rows(int rows) const {
    std::vector<std::string> result;
    for (int row = 1; row <= rows; ++row) result.push_back(testing::Shown(*screen_, row));
    return result;
  }
  // The log without the screen refreshes (they may come at any time).
  std::vector<std::string> Events() const {
    std::vector<std::string> events;
    for (const std::string& event : log_) {
      if (event != "refresh") events.push_back(event);
    }
    return events;
  }

  std::vector<std::string> log_;
  std::string out_of_memory_;
  FailingOutput output_;
  std::string errors_;
  LoggingKeys keys_{log_};
  std::optional<Screen> screen_;
  std::optional<Console> console_;
  std::optional<Ending> ending_;
};

TEST_F(EndingTest, BreakOnTheScreenThenThePause) {
  Ending& ending = MakeEnding(true);
  console_->WriteText("D=? 12");
  EXPECT_EQ(ending.BreakStop(), 0);
  EXPECT_EQ(Rows(3), (std::vector<std::string>{"D=? 12*Break*", kPressAnyKeyText, ""}));
  EXPECT_EQ(screen_->Row(), 3);
  EXPECT_EQ(screen_->Column(), 1);
  // Type-ahead is dropped before the break and again after the short wait,
  // then one key is read; the console is given back last.
  EXPECT_EQ(Events(), (std::vector<std::string>{"discard", "short wait", "discard", "wait",
                                                "restore"}));
  EXPECT_TRUE(keys_.keys.empty());
  EXPECT_EQ(output_.data, "");
}

TEST_F(EndingTest, FatalErrorOnTheScreenThenThePause) {
  Ending& ending = MakeEnding(true);
  console_->WriteText("D=? 5");
  console_->EndLine();
  EXPECT_EQ(ending.FatalError(RunTimeError{kDivisionByZero, {0x12AB, 0x0042}}), 1);
  EXPECT_EQ(Rows(7), (std::vector<std::string>{"D=? 5", "", kDivisionByZeroText,
                                               "module=VELMORAX at address 12AB:0042", "",
                                               kPressAnyKeyText, ""}));
  EXPECT_EQ(screen_->Row(), 7);
  EXPECT_EQ(Events(), (std::vector<std::string>{"short wait", "discard", "wait", "restore"}));
}

TEST_F(EndingTest, WithoutPauseTheScreenIsLeftOnAFreshRow) {
  struct Case {
    char redirected;
    std::vector<std::string> rows;
    std::string output;
  };
  const Case cases[] = {
      // The keys come from a file: "*Break*" on the screen, no pause.
      {'i', {"D=? 12*Break*", ""}, ""},
      // Standard output is a file: it gets "*Break*", the screen keeps the
      // echo of the typed text.
      {'o', {"D=? 12", ""}, "*Break*"},
  };
  for (const Case& c : cases) {
    log_.clear();
    output_.data.clear();
    Ending& ending = MakeEnding(true, c.redirected);
    screen_->SetOutputPosition(1, 1);
    for (const char byte : std::string("D=? 12")) {
      screen_->WriteByte(static_cast<std::uint8_t>(byte));
    }
    EXPECT_EQ(ending.BreakStop(), 0) << c.redirected;
    EXPECT_EQ(Rows(2), c.rows) << c.redirected;
    EXPECT_EQ(output_.data, c.output) << c.redirected;
    EXPECT_EQ(screen_->Row(), 2) << c.redirected;
    EXPECT_EQ(screen_->Column(), 1) << c.redirected;
    EXPECT_EQ(Events(), (std::vector<std::string>{"discard", "restore"})) << c.redirected;
  }
}

TEST_F(EndingTest, PauseWaitsOnAfterAWakeUpWithoutKey) {
  Ending& ending = MakeEnding(true);
  keys_.keys = {std::nullopt, Key::Character('x'), Key::Character('y')};
  EXPECT_EQ(ending.FatalError(RunTimeError{8, {}}), 1);
  EXPECT_EQ(Events(), (std::vector<std::string>{"short wait", "discard", "wait", "wait",
                                                "restore"}));
  // Exactly one key is consumed.
  EXPECT_EQ(keys_.keys.size(), 1u);
}

TEST_F(EndingTest, NoPauseWhenTheTerminalInputEnded) {
  Ending& ending = MakeEnding(true);
  ending.SetInputEnded();
  EXPECT_EQ(ending.FatalError(RunTimeError{kInputPastEnd, {}}), 1);
  EXPECT_EQ(Events(), (std::vector<std::string>{"restore"}));
}

TEST_F(EndingTest, RedirectedEndingsWriteTheirBytesWithoutPause) {
  struct Case {
    const char* name;
    std::function<int(Ending&)> end;
    std::string output;
    int status;
  };
  const Case cases[] = {
      {"normal end", [](Ending& e) { return e.NormalEnd(); }, "", 0},
      {"break", [](Ending& e) { return e.BreakStop(); }, "*Break*", 0},
      {"fatal error",
       [](Ending& e) { return e.FatalError(RunTimeError{kOverflow, {0xABCD, 0x0007}}); },
       "\r\n" + kOverflowText + "\r\nmodule=VELMORAX at address ABCD:0007\r\n", 1},
  };
  for (const Case& c : cases) {
    log_.clear();
    output_.data.clear();
    Ending& ending = MakeEnding(false);
    EXPECT_EQ(c.end(ending), c.status) << c.name;
    EXPECT_EQ(output_.data, c.output) << c.name;
    EXPECT_EQ(errors_, "") << c.name;
    const std::vector<std::string> events = Events();
    EXPECT_EQ(events.back(), "restore") << c.name;
    EXPECT_EQ(std::count(events.begin(), events.end(), "wait"), 0) << c.name;
  }
}

TEST_F(EndingTest, FailingStandardOutputSendsTheReportToStandardError) {
  const RunTimeError end_of_input{kInputPastEnd, {0x0001, 0x0002}};
  const std::string disk_full = ErrorReport(kDiskFullText, CodeAddressOf(output_.where));
  struct Case {
    const char* name;
    std::function<int(Ending&)> end;
    std::string errors;
  };
  const Case cases[] = {
      // The last queued bytes could not be written: the normal end becomes
      // the failure's report.
      {"normal end", [](Ending& e) { return e.NormalEnd(); }, disk_full},
      // Another error's report could not be written: it goes to standard
      // error, followed by the reason.
      {"fatal error", [&](Ending& e) { return e.FatalError(end_of_input); },
       ErrorReport(kEndOfFileText, end_of_input.address) + disk_full},
      // The console's output itself failed: its report, once.
      {"the output's failure",
       [&](Ending& e) { return e.FatalError(RunTimeError{kDiskFull, CodeAddressOf(output_.where)}); },
       disk_full},
  };
  for (const Case& c : cases) {
    errors_.clear();
    log_.clear();
    Ending& ending = MakeEnding(false);
    output_.failure = kDiskFull;
    EXPECT_EQ(c.end(ending), 1) << c.name;
    EXPECT_EQ(errors_, c.errors) << c.name;
    EXPECT_NE(std::find(log_.begin(), log_.end(), "drop output"), log_.end()) << c.name;
    EXPECT_EQ(Events().back(), "restore") << c.name;
  }
}

TEST_F(EndingTest, StepsThatRunOutOfMemoryAreLeftOff) {
  struct Case {
    const char* name;
    std::string failing;  // the step that runs out of memory, every time it runs
    std::function<int(Ending&)> end;
    int status;
    std::string shown;  // a row the screen shows
  };
  const Case cases[] = {
      // Bringing the screen to the terminal fails: the normal end becomes
      // error 7, whose report stays on the screen model.
      {"normal end, drawing", "refresh", [](Ending& e) { return e.NormalEnd(); }, 1,
       kOutOfMemoryText},
      {"report, drawing", "refresh",
       [](Ending& e) { return e.FatalError(RunTimeError{kOverflow, {}}); }, 1, kOverflowText},
      {"break, giving back", "restore", [](Ending& e) { return e.BreakStop(); }, 0,
       kPressAnyKeyText},
  };
  for (const Case& c : cases) {
    log_.clear();
    out_of_memory_ = c.failing;
    Ending& ending = MakeEnding(true);
    EXPECT_EQ(c.end(ending), c.status) << c.name;
    const std::vector<std::string> rows = Rows(8);
    EXPECT_NE(std::find(rows.begin(), rows.end(), c.shown), rows.end()) << c.name;
    // Each ended as an error or a break: its pause was begun.
    EXPECT_NE(std::find(rows.begin(), rows.end(), kPressAnyKeyText), rows.end()) << c.name;
    // The console is given back all the same, once.
    EXPECT_EQ(std::count(log_.begin(), log_.end(), "restore"), 1) << c.name;
  }
}

}  // namespace
}  // namespace classno
