// Whole dialogues in-process on terminals that answer some of the
// program's requests or none, from an empty screen or a full one.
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

// The dialogue of `input` (typed at the first prompt) on `terminal`, whose
// screen the shell filled with `shell_lines` numbered lines first: the
// history and the screen at the end, without the blank rows below.
Rows DialogueShown(VtTerminal& terminal, const std::string& input, int shell_lines) {
  for (int line = 1; line <= shell_lines; ++line) terminal.Show(std::to_string(line) + "\r\n");
  terminal.Type(50, input);
  EXPECT_EQ(RunDialogue(terminal), std::optional<int>(0));
  terminal.Show("[done]");
  Rows shown = terminal.Screen().HistoryAndRows();
  while (!shown.empty() && shown.back().empty()) shown.pop_back();
  return shown;
}

// Whatever a terminal answers of the requests (all of them, some, none),
// and wherever the shell left the cursor (the top row of an empty screen,
// the bottom row of a full one): the whole dialogue in the history and on
// the screen, in order, and the shell's word after it; a line longer than
// the row among it.
TEST(DialogueTest, EveryLineInOrderWhateverTheTerminalAnswers) {
  struct Case {
    const char* name;
    VtTerminal::Answers answers;
  };
  const Case cases[] = {
      {"every answer", {true, true, 84, true}},
      {"no size", {true, false, 84, true}},
      {"no kind", {true, true, -1, true}},
      {"the position alone", {true, false, -1, false}},
      {"the attributes alone", {false, false, -1, true}},
      {"none", {false, false, -1, false}},
  };
  const std::string input = "23\r" + std::string(95, '9') + "\r47\r0\r";
  const std::vector<std::string> lines = DialogueLines(input);
  for (const int shell_lines : {0, 30}) {
    Rows expected;
    for (int line = 1; line <= shell_lines; ++line) expected.push_back(std::to_string(line));
    const Rows dialogue =
        LayOut({}, 1, lines, "[done]", 80, static_cast<int>(lines.size()) + 4).rows;
    expected.insert(expected.end(), dialogue.begin(), dialogue.end());
    while (!expected.empty() && expected.back().empty()) expected.pop_back();
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (shell_lines > 0 ? ", a full screen" : ""));
      VtTerminal terminal(25, 80, ResizeKind::kRewrap, c.answers);
      Rows shown_first = expected;
      if (!c.answers.position && shell_lines == 0) {
        // Where the cursor stands is not told: the output begins where a
        // shell leaves it on a full screen, on the bottom row, the screen
        // moved up one row for it.
        shown_first.insert(shown_first.begin(), 24, "");
      }
      EXPECT_EQ(DialogueShown(terminal, input, shell_lines), shown_first);
    }
  }
}

}  // namespace
}  // namespace classno::testing
