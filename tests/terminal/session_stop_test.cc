// Job-control stops in whole sessions in-process, on both kinds of
// terminal, and the same keys typed fast and slowly.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <optional>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "console/key_sessions.h"
#include "terminal/session_harness.h"

namespace classno::testing {
namespace {

class StopSessionTest : public ::testing::TestWithParam<ResizeKind> {};

// Stops at the moments where the terminal shows what the program does not
// know: right after a resize it has not followed yet, again before it drew
// anything after the last continuation, and a drag right after one.
TEST_P(StopSessionTest, TheLineGoesOnBelowTheShellsLinesAndNothingIsLost) {
  const std::vector<Session> sessions = {
      {"a stop while typing", 40, 12, {Type("5"), Enter(), Sleep(300), Type("99"), Stop()}},
      {"a stop right after a resize", 40, 12,
       {Type("5"), Enter(), Sleep(300), Type("99"), Resize(60, 20), Stop()}},
      {"a stop right after a smaller window", 60, 20,
       {Type("5"), Enter(), Type("23"), Enter(), Sleep(300), Type("99"), Resize(30, 8), Stop()}},
      {"two stops in a row", 40, 12,
       {Type("5"), Enter(), Sleep(300), Type("99"), Stop(), Stop(), Stop()}},
      {"a drag right after a stop", 40, 12,
       {Type("5"), Enter(), Sleep(300), Type("9999"), Stop(), Resize(30, 10), Sleep(30),
        Resize(70, 20), Sleep(30), Resize(35, 9)}},
      {"a stop with the answers still coming", 40, 12,
       {Paste("23\r\n47\r\n5\r\n"), Stop(), Sleep(300), Type("6")}},
  };
  for (const Session& session : sessions) CheckSessionInProcess(session, GetParam());
}

// A stop that never happened (the process group is orphaned, so job
// control discards it): the terminal is taken over again at once, and a
// real continuation later still takes it over afresh.
TEST_P(StopSessionTest, AContinuationAfterADiscardedStopTakesTheTerminalOverAgain) {
  VtTerminal terminal(12, 40, GetParam());
  terminal.OnStop({}, true);
  terminal.Type(50, "99");
  terminal.SignalAt(100, {OutsideSignal::Kind::kStop, VtTerminal::kStopNumber});
  terminal.CallAt(200, [&terminal] {
    // Someone else wrote on the terminal meanwhile.
    terminal.Show("\r\nwritten meanwhile\r\n");
  });
  terminal.SignalAt(210, {OutsideSignal::Kind::kContinue, VtTerminal::kContinueNumber});
  terminal.Type(400, "\x1b");
  terminal.Type(600, "0\r");
  EXPECT_EQ(RunDialogue(terminal), std::optional<int>(0));
  const std::vector<std::string> expected_log = {"save", "raw", "restore", "raw", "restore", "raw",
                                                 "restore"};
  EXPECT_EQ(terminal.Log(), expected_log);
  // The line went on below what was written.
  const Rows rows = terminal.Screen().HistoryAndRows();
  const auto written = std::find(rows.begin(), rows.end(), "written meanwhile");
  ASSERT_NE(written, rows.end()) << Show(rows);
  EXPECT_NE(std::find(written, rows.end(), "D=? 0"), rows.end()) << Show(rows);
}

INSTANTIATE_TEST_SUITE_P(Kinds, StopSessionTest,
                         ::testing::Values(ResizeKind::kRewrap, ResizeKind::kKeep));

// --- The same keys typed fast or slowly ---------------------------------------------

// The history and the screen after `keys` (whole keys, each with its
// bytes), typed from the first prompt `ms_apart` apart (0: all at once),
// then the end.
Rows AfterTyping(const std::vector<std::string>& keys, int ms_apart, int rows, int columns,
                 ResizeKind kind) {
  VtTerminal terminal(rows, columns, kind);
  std::int64_t at = 50;
  for (const std::string& key : keys) {
    terminal.Type(at, key);
    at += ms_apart;
  }
  terminal.Type(at + 300, "\x15");
  terminal.Type(at + 400, "0\r");
  EXPECT_EQ(RunDialogue(terminal), std::optional<int>(0));
  Rows shown = terminal.Screen().HistoryAndRows();
  while (!shown.empty() && shown.back().empty()) shown.pop_back();
  return shown;
}

// The bytes of a key of a key session (tests/console/key_sessions.h).
std::string KeyBytes(char letter) {
  switch (letter) {
    case 'b': return "\x7f";
    case 'd': return "\x1b[3~";
    case 'l': return "\x1b[D";
    case 'r': return "\x1b[C";
    case 'h': return "\x1b[H";
    case 'e': return "\x1b[F";
    case 'u': return "\x15";
    case 'i': return "\x1b[2~";
    case 'n': return "\r";
    case 'k': return "\xE3\x81\x82";  // あ in UTF-8
    default: return std::string(1, letter);
  }
}

TEST(TypingSpeedTest, TheScreenAndTheHistoryDoNotDependOnTypingSpeed) {
  struct Size {
    int rows;
    int columns;
  };
  for (const Size size : {Size{8, 13}, Size{12, 40}, Size{25, 80}}) {
    for (std::uint32_t seed = 1; seed <= 60; ++seed) {
      const std::string session = RandomSession(seed, 120);
      SCOPED_TRACE(std::to_string(size.columns) + "x" + std::to_string(size.rows) + ": " + session);
      std::vector<std::string> keys;
      for (const char letter : session) keys.push_back(KeyBytes(letter));
      const ResizeKind kind = seed % 2 == 0 ? ResizeKind::kRewrap : ResizeKind::kKeep;
      const Rows slow = AfterTyping(keys, 150, size.rows, size.columns, kind);
      EXPECT_EQ(AfterTyping(keys, 0, size.rows, size.columns, kind), slow) << Show(slow);
      EXPECT_EQ(AfterTyping(keys, 3, size.rows, size.columns, kind), slow) << Show(slow);
    }
  }
}

// Numbers answered one by one or pasted as one list (20 and 500): every
// answer reaches the history in order, the whole redirected dialogue laid
// out on the grid, and the shell's word after it.
TEST(TypingSpeedTest, EveryAnswerReachesTheHistoryInOrder) {
  for (const int count : {20, 500}) {
    std::string list;
    std::vector<std::string> keys;
    for (int i = 0; i < count; ++i) {
      list += std::to_string(23 + 37 * i) + "\r";
      keys.push_back(std::to_string(23 + 37 * i) + "\r");
    }
    const std::vector<std::string> lines = DialogueLines(list + "0\r");
    Rows expected = LayOut({}, 1, lines, "[done]", 80, static_cast<int>(lines.size()) + 2).rows;
    while (!expected.empty() && expected.back().empty()) expected.pop_back();
    for (const bool pasted : {false, true}) {
      SCOPED_TRACE(std::to_string(count) + (pasted ? " pasted" : " typed"));
      VtTerminal terminal(25, 80, ResizeKind::kRewrap);
      if (pasted) {
        terminal.Type(50, "\x1b[200~" + list + "0\r\x1b[201~");
      } else {
        std::int64_t at = 50;
        for (const std::string& key : keys) terminal.Type(at += 100, key);
        terminal.Type(at + 100, "0\r");
      }
      EXPECT_EQ(RunDialogue(terminal), std::optional<int>(0));
      terminal.Show("[done]");
      Rows shown = terminal.Screen().HistoryAndRows();
      while (!shown.empty() && shown.back().empty()) shown.pop_back();
      EXPECT_EQ(shown, expected);
    }
  }
}

}  // namespace
}  // namespace classno::testing
