// The program in a real terminal: it runs in a tmux pane, keys are typed with
// send-keys and the screen is read with capture-pane. The expected screens
// come from the same dialogue run with redirected streams (the lines, as
// Shift-JIS bytes ended by CR LF), laid out on the grid: wrapped at the line
// width, scrolled in rows 1..H-1. After every run the terminal's modes
// (stty -g) are those from before. Each test has a tmux server of its own.
#include <iconv.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "console/key_sessions.h"
#include "console/keys.h"
#include "console/line_editor.h"
#include "console/screen.h"
#include "posix/charset.h"
#include "program/program_runner.h"
#include "program/tmux_server.h"
#include "tmux/tmux_pane.h"

namespace classno::testing {
namespace {

class TerminalDialogueTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!HaveTmux()) GTEST_SKIP() << "tmux is not installed";
  }

  // Types each line of `typed` (UTF-8) at its prompt and RETURN; the last one
  // ends the program. The screen, at each prompt and at the end, must be the
  // redirected dialogue of `cp932_input` laid out on the grid. With
  // `shell_lines`, the shell first writes that many numbered lines, so the
  // program starts on the bottom row of a full screen (and moves it up).
  // With `pasted`, that text is pasted at the first prompt instead of typing
  // the lines, and only the screen at the end is compared.
  void RunDialogue(int width, int height, const std::vector<std::string>& typed,
                   const std::string& cp932_input, int shell_lines = 0,
                   const std::optional<std::string>& pasted = std::nullopt) {
    const std::vector<std::string> lines = RedirectedLines(cp932_input);
    ASSERT_FALSE(lines.empty());
    // Where the program starts, and what the screen shows then.
    Rows shell(static_cast<std::size_t>(height));
    int start_row = 1;
    for (int line = 1; line <= shell_lines; ++line) {
      shell[static_cast<std::size_t>(start_row - 1)] = std::to_string(line);
      if (start_row < height) {
        ++start_row;
      } else {
        shell.erase(shell.begin());
        shell.emplace_back();
      }
    }
    if (start_row == height) {
      // The output begins inside the scroll area: the screen first moves up.
      shell.erase(shell.begin());
      shell.emplace_back();
      start_row = height - 1;
    }
    TmuxPane pane(width, height,
                  shell_lines > 0 ? "seq 1 " + std::to_string(shell_lines) + "; " : "");
    std::size_t shown = 0;  // lines of the dialogue before the current prompt
    for (const std::string& line : typed) {
      // The lines up to the next prompt, which stands on the screen unanswered.
      while (shown < lines.size() && lines[shown].rfind("D=? ", 0) != 0) ++shown;
      ASSERT_LT(shown, lines.size());
      const std::vector<std::string> before(lines.begin(), lines.begin() + static_cast<long>(shown));
      const Rows expected = LayOut(shell, start_row, before, "D=?", width, height).rows;
      Rows seen;
      ASSERT_TRUE(pane.WaitForScreen(expected, seen))
          << "expected:\n" << Show(expected) << "seen:\n" << Show(seen);
      if (pasted) {
        pane.Paste(*pasted);
        break;
      }
      pane.Type(line);
      pane.Press("Enter");
      ++shown;
    }
    // After the end: the bottom row cleared, and the shell's word right where
    // the output stopped.
    Layout end = LayOut(shell, start_row, lines, "", width, height);
    end.rows.back().clear();
    const Rows expected = LayOut(end.rows, end.row, {}, kDone, width, height).rows;
    Rows seen;
    EXPECT_TRUE(pane.WaitForScreen(expected, seen))
        << "expected:\n" << Show(expected) << "seen:\n" << Show(seen);
    EXPECT_EQ(pane.ModesAfter(), pane.ModesBefore());
  }
};

// Dialogues of one run each: typed (or pasted) at the prompts, compared
// with the redirected run laid out on the grid.
TEST_F(TerminalDialogueTest, DialoguesLaidOutOnTheGrid) {
  const std::string long_line = std::string(95, '9');
  const std::string line_of_70 = std::string(70, '1');
  struct Case {
    const char* name;
    int width;
    int height;
    std::vector<std::string> typed;
    std::string cp932_input;
    int shell_lines;  // lines the shell writes first
    std::optional<std::string> pasted;
  };
  const Case cases[] = {
      {"the dialogue of 23", 80, 25, {"23", "0"}, "23\r0\r", 0, std::nullopt},
      // １２３ in UTF-8 on the terminal, in Shift-JIS on the redirected input.
      {"full-width digits typed in UTF-8", 80, 25, {"\xEF\xBC\x91\xEF\xBC\x92\xEF\xBC\x93", "0"},
       "\x82\x50\x82\x51\x82\x52\r0\r", 0, std::nullopt},
      // A typed line longer than the row wraps; three results scroll the
      // area while the bottom row stays.
      {"wrap and scroll", 80, 25, {"23", long_line, "47", "0"},
       "23\r" + long_line + "\r47\r0\r", 0, std::nullopt},
      // The screen moves up one row first, so that the whole dialogue runs
      // in the scroll area above the bottom row, in order.
      {"start on the bottom row of a full screen", 80, 25, {"23", "0"}, "23\r0\r", 30,
       std::nullopt},
      // Each pasted line end (CR LF, then LF) finishes a line; the second
      // line waits, typed ahead, for the next prompt and ends the program.
      {"a paste of two lines answers two prompts", 80, 25, {"23", "0"}, "23\r0\r", 0,
       "23\r\n0\n"},
      // 60 columns (W = 60) and 20 rows (the scroll area 1..19).
      {"another window size", 60, 20, {"23", line_of_70, "0"},
       "23\r" + line_of_70 + "\r0\r", 0, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RunDialogue(c.width, c.height, c.typed, c.cp932_input, c.shell_lines, c.pasted);
  }
}

TEST_F(TerminalDialogueTest, TypedAheadBeforeTheProgramStarts) {
  // Typed while the shell still runs: the terminal echoes it, and the
  // program takes the keys, RETURN included, for its first prompt.
  const std::vector<std::string> lines = RedirectedLines("23\r0\r");
  TmuxPane pane(80, 25, "sleep 1; ");
  pane.Type("23");
  pane.Press("Enter");
  std::size_t second_prompt = 0;
  for (std::size_t i = 0, prompts = 0; i < lines.size(); ++i) {
    if (lines[i].rfind("D=? ", 0) == 0 && ++prompts == 2) second_prompt = i;
  }
  ASSERT_GT(second_prompt, 0u);
  const std::vector<std::string> before(lines.begin(),
                                        lines.begin() + static_cast<long>(second_prompt));
  const Rows expected = LayOut({"23"}, 2, before, "D=?", 80, 25).rows;
  Rows seen;
  EXPECT_TRUE(pane.WaitForScreen(expected, seen))
      << "expected:\n" << Show(expected) << "seen:\n" << Show(seen);
  pane.Type("0");
  pane.Press("Enter");
  EXPECT_EQ(pane.ModesAfter(), pane.ModesBefore());
}

TEST_F(TerminalDialogueTest, TheGridFollowsAResize) {
  TmuxPane pane(80, 25);
  ASSERT_TRUE(pane.WaitForText("D=?"));
  const int row = pane.Cursor().second;
  pane.Resize(60, 20);
  pane.Type(std::string("3").append(69, '1'));
  // The typed line wraps at the new width.
  const bool wrapped = WaitUntil([&] {
    const Rows rows = pane.Screen();
    return rows[static_cast<std::size_t>(row - 1)] == "D=? 3" + std::string(55, '1') &&
           rows[static_cast<std::size_t>(row)] == std::string(14, '1');
  });
  EXPECT_TRUE(wrapped) << Show(pane.Screen());
  pane.Press("Escape");
  ASSERT_TRUE(WaitUntil([&] { return pane.Cursor() == std::make_pair(5, row); }));
  pane.Type("0");
  pane.Press("Enter");
  EXPECT_EQ(pane.ModesAfter(), pane.ModesBefore());
}

// The terminal moves its rows when its window changes (tmux keeps the
// cursor's row and moves rows into its history or back, and wraps rows that
// no longer fit anew): the line being typed is drawn again where it went,
// below the banner, once.
TEST_F(TerminalDialogueTest, ResizesWhileEditing) {
  struct Step {
    int width;
    int height;
    std::string typed;
  };
  struct Case {
    const char* name;
    std::vector<Step> steps;
    std::vector<std::string> line;  // the rows of the prompt and the line at the end
  };
  const std::string ones(70, '1');
  const Case cases[] = {
      {"shrink then grow", {{80, 25, "12"}, {80, 8, "4"}, {80, 25, "3"}}, {"D=? 1243"}},
      {"narrower than the line", {{80, 25, ones}, {40, 10, "5"}},
       {"D=? " + ones.substr(0, 36), ones.substr(0, 34) + "5"}},
      {"narrower, then wider", {{80, 25, "77"}, {40, 12, "8"}, {80, 25, "9"}}, {"D=? 7789"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TmuxPane pane(80, 25);
    ASSERT_TRUE(pane.WaitForText("D=?"));
    std::string typed;
    for (const Step& step : c.steps) {
      if (step.width != 80 || step.height != 25 || !typed.empty()) {
        pane.Resize(step.width, step.height);
        // tmux moves its rows at once but may tell the program of a resize
        // that follows another only a quarter of a second later; a key
        // drawn meanwhile lands where the program last knew its rows.
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
      }
      pane.Type(step.typed);
      typed += step.typed;
      // The keys are drawn, with the cursor after them, before the window
      // changes again.
      ASSERT_TRUE(WaitUntil([&] {
        // The prompt's row and the rows after it, joined; the cursor behind
        // the last.
        const Rows rows = pane.Screen();
        std::string shown;
        std::size_t last = 0;
        for (std::size_t i = 0; i < rows.size(); ++i) {
          if (rows[i].rfind("D=? ", 0) == 0) shown.clear();
          if (!rows[i].empty()) last = i;
          shown += rows[i];
        }
        const int end = static_cast<int>(rows[last].size());
        const std::pair<int, int> after =
            end == step.width ? std::make_pair(1, static_cast<int>(last) + 2)
                              : std::make_pair(end + 1, static_cast<int>(last) + 1);
        return shown == "D=? " + typed && pane.Cursor() == after;
      })) << Show(pane.Screen());
    }
    const Rows rows = pane.Screen();
    std::size_t prompt = 0;
    std::size_t prompts = 0;
    for (std::size_t i = 0; i < rows.size(); ++i) {
      if (rows[i].rfind("D=?", 0) == 0) {
        prompt = i;
        ++prompts;
      }
    }
    EXPECT_EQ(prompts, 1u) << Show(rows);
    ASSERT_GE(prompt, 2u) << Show(rows);
    EXPECT_EQ(rows[prompt - 1], "") << Show(rows);
    EXPECT_EQ(rows[prompt - 2], "input < 1,000,000 !") << Show(rows);
    for (std::size_t i = 0; i < c.line.size(); ++i) {
      EXPECT_EQ(rows[prompt + i], c.line[i]) << Show(rows);
    }
    pane.Press("Escape");
    ASSERT_TRUE(WaitUntil([&] { return pane.Screen()[prompt] == "D=?"; })) << Show(pane.Screen());
    pane.Type("0");
    pane.Press("Enter");
    EXPECT_EQ(pane.ModesAfter(), pane.ModesBefore());
  }
}

TEST_F(TerminalDialogueTest, EditWithCursorMovesAndInsertMode) {
  TmuxPane pane(80, 25);
  ASSERT_TRUE(pane.WaitForText("D=?"));
  const int row = pane.Cursor().second;
  struct Step {
    std::string text;  // typed literally
    std::string key;   // or this key pressed
    std::string line;  // the prompt's row afterwards
    int column;        // the cursor's column afterwards
  };
  const Step steps[] = {
      {"15", "", "D=? 15", 7},
      {"", "Left", "D=? 15", 6},
      {"", "IC", "D=? 15", 6},  // insert mode on
      {"2", "", "D=? 125", 7},
      {"3", "", "D=? 1235", 8},
      {"", "Home", "D=? 1235", 5},  // and insert mode off
      {"9", "", "D=? 9235", 6},
      {"", "DC", "D=? 935", 6},
      {"", "End", "D=? 935", 8},
      {"", "BSpace", "D=? 93", 7},
      {"", "Right", "D=? 93", 8},  // at the end: a blank
      {"4", "", "D=? 93 4", 9},
      {"", "Escape", "D=?", 5},
      {"\xEF\xBC\x98", "", "D=? \xEF\xBC\x98", 7},  // ８, two columns
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.text + step.key);
    if (!step.text.empty()) pane.Type(step.text);
    if (!step.key.empty()) pane.Press(step.key);
    const bool reached = WaitUntil([&] {
      return pane.Screen()[static_cast<std::size_t>(row - 1)] == step.line &&
             pane.Cursor() == std::make_pair(step.column, row);
    });
    EXPECT_TRUE(reached) << "row: " << pane.Screen()[static_cast<std::size_t>(row - 1)]
                         << " cursor column: " << pane.Cursor().first;
  }
  // ８ is 8: the report follows and the next prompt; then the end.
  pane.Press("Enter");
  ASSERT_TRUE(WaitUntil([&] {
    const auto [column, cursor_row] = pane.Cursor();
    return cursor_row != row && column == 5 &&
           pane.Screen()[static_cast<std::size_t>(cursor_row - 1)] == "D=?";
  }));
  pane.Type("0");
  pane.Press("Enter");
  EXPECT_EQ(pane.ModesAfter(), pane.ModesBefore());
}

// Presses `key` until `done` holds (ten seconds at most, looking every
// 20 ms, pressing again after each half second): for a key that the program
// drops until some time has passed. Whether `done` came to hold.
bool PressUntil(TmuxPane& pane, const std::string& key, const std::function<bool()>& done) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < deadline) {
    pane.Press(key);
    const auto again = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
    while (std::chrono::steady_clock::now() < again) {
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }
  return done();
}

TEST_F(TerminalDialogueTest, CtrlCBreaksAPasteWithoutItsEndMarker) {
  TmuxPane pane(80, 25);
  std::pair<int, int> prompt;
  ASSERT_TRUE(pane.WaitForPrompt(prompt)) << Show(pane.Screen());
  const auto row = static_cast<std::size_t>(prompt.second - 1);
  Rows expected = pane.Screen();
  pane.Type("\x1b[200~12");  // the start marker, and no end marker ever
  ASSERT_TRUE(WaitUntil([&] { return pane.Screen()[row] == "D=? 12"; })) << Show(pane.Screen());
  pane.Press("C-c");
  expected[row] = "D=? 12*Break*";
  expected[row + 1] = "何かキーを押してください";
  Rows seen;
  EXPECT_TRUE(pane.WaitForScreen(expected, seen))
      << "expected:\n" << Show(expected) << "seen:\n" << Show(seen);
  // The pause takes only a key pressed a moment after it showed.
  EXPECT_TRUE(PressUntil(pane, "x", [&] { return pane.Ended(); }));
  EXPECT_EQ(pane.ModesAfter(), pane.ModesBefore());
}

TEST_F(TerminalDialogueTest, APasteWithoutItsEndMarkerEndsAfterASilence) {
  TmuxPane pane(80, 25);
  std::pair<int, int> prompt;
  ASSERT_TRUE(pane.WaitForPrompt(prompt)) << Show(pane.Screen());
  const auto row = static_cast<std::size_t>(prompt.second - 1);
  pane.Type("\x1b[200~12");
  ASSERT_TRUE(WaitUntil([&] { return pane.Screen()[row] == "D=? 12"; })) << Show(pane.Screen());
  // ESC erases the line once the paste has ended; inside it, it is dropped.
  // How soon the program sees the silence depends on the machine, so ESC is
  // pressed again until it acts.
  EXPECT_TRUE(PressUntil(pane, "Escape", [&] { return pane.Screen()[row] == "D=?"; }))
      << Show(pane.Screen());
  pane.Type("0");
  pane.Press("Enter");
  EXPECT_EQ(pane.ModesAfter(), pane.ModesBefore());
}

// --- Every line reaches the terminal's history --------------------------------

TEST_F(TerminalDialogueTest, EveryAnswerReachesTheHistoryInOrder) {
  // Numbers typed one by one, each at its prompt, or pasted as one list: the
  // pane's history and screen hold the whole redirected dialogue laid out
  // on the grid, every answer in order, and the shell's word after it.
  struct Case {
    const char* name;
    int numbers;
    bool pasted;
  };
  const Case cases[] = {
      {"20 typed one by one", 20, false},
      {"20 pasted", 20, true},
      {"500 pasted", 500, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> numbers;
    std::string list;
    for (int i = 0; i < c.numbers; ++i) {
      numbers.push_back(std::to_string(23 + 37 * i));
      list += numbers.back() + "\r";
    }
    list += "0\r";
    const std::vector<std::string> lines = RedirectedLines(list);
    Rows expected = LayOut({}, 1, lines, kDone, 80, static_cast<int>(lines.size()) + 2).rows;
    while (!expected.empty() && expected.back().empty()) expected.pop_back();

    TmuxPane pane(80, 25);
    std::pair<int, int> cursor;
    ASSERT_TRUE(pane.WaitForPrompt(cursor)) << Show(pane.Screen());
    if (c.pasted) {
      pane.Paste(list);
    } else {
      numbers.emplace_back("0");
      for (std::size_t i = 0; i < numbers.size(); ++i) {
        pane.Type(numbers[i]);
        pane.Press("Enter");
        if (i + 1 == numbers.size()) break;
        // Answered: the next prompt stands below it.
        const std::string answered = "D=? " + numbers[i];
        ASSERT_TRUE(WaitUntil([&] {
          const Rows rows = pane.HistoryAndScreen();
          return rows.size() >= 2 && rows[rows.size() - 1] == "D=?" &&
                 std::find(rows.begin(), rows.end(), answered) != rows.end();
        })) << Show(pane.Screen());
      }
    }
    EXPECT_EQ(pane.ModesAfter(), pane.ModesBefore());
    Rows seen;
    EXPECT_TRUE(WaitUntil([&] { return (seen = pane.HistoryAndScreen()) == expected; }))
        << "expected:\n" << Show(expected) << "seen:\n" << Show(seen);
  }
}

// --- The screen does not depend on typing speed --------------------------------

// The tmux key for a letter of a key session (tests/console/key_sessions.h).
std::string TmuxKey(char letter) {
  switch (letter) {
    case 'b': return "BSpace";
    case 'd': return "DC";
    case 'l': return "Left";
    case 'r': return "Right";
    case 'h': return "Home";
    case 'e': return "End";
    case 'u': return "C-u";
    case 'i': return "IC";
    case 'n': return "Enter";
    case 'k': return "\xE3\x81\x82";  // あ in UTF-8
    default: return std::string(1, letter);
  }
}

// Gives the keys of a session one at a time, each only after a wait, as a
// slow typist does, and notes where the screen's cursor stands at each wait.
class OneKeyAtEachWait : public KeySource {
 public:
  OneKeyAtEachWait(const Screen& screen, std::string letters)
      : screen_(screen), letters_(std::move(letters)) {}
  std::optional<Key> NextKey(bool wait) override {
    if (!wait) return std::nullopt;
    cursors_.emplace_back(screen_.CursorColumn(), screen_.CursorRow());
    if (next_ == letters_.size()) return Key::EndOfInput();
    return SessionKey(letters_[next_++]);
  }
  // (column, row) at each wait.
  const std::vector<std::pair<int, int>>& Cursors() const { return cursors_; }

 private:
  const Screen& screen_;
  std::string letters_;
  std::size_t next_ = 0;
  std::vector<std::pair<int, int>> cursors_;
};

// Where the cursor stands after each key of one line typed slowly at a
// prompt whose cursor is at `start` (column, row) of a pane of `width` x
// `height`: the line editor itself on a screen model of the pane's grid.
// The line's RETURN, if it has one, is its last key and has no entry.
std::vector<std::pair<int, int>> CursorsAfterEachKey(const std::string& line, int width,
                                                     int height, std::pair<int, int> start) {
  Screen screen(std::min(80, width), height, start.second, start.first);
  OneKeyAtEachWait keys(screen, line);
  LineEditor editor(keys, &screen, [] {}, {});
  editor.EditLine();
  std::vector<std::pair<int, int>> cursors = keys.Cursors();
  cursors.erase(cursors.begin());  // before the first key
  return cursors;
}

TEST_F(TerminalDialogueTest, TheScreenDoesNotDependOnTypingSpeed) {
  // Each session starts at the first prompt, on the bottom row of the scroll
  // area (the shell filled the screen), and is typed twice: key by key, each
  // key sent once the one before has taken effect, and all in one burst. The
  // screens, and the pane's histories, must be the same. A session ends
  // with RETURN or with a key that moves the cursor, so that the key-by-key
  // run knows when it is over.
  struct Case {
    const char* name;
    int width;
    int height;
    std::string session;
  };
  std::vector<Case> cases = {
      {"a row filled, then Backspace", 13, 8, "111111111b"},
      {"two rows filled, then CTRL+U", 40, 12, std::string(76, '1') + "u"},
      {"one row filled, then CTRL+U", 80, 25, std::string(76, '1') + "u"},
      {"a row filled, then RETURN, and the next line", 13, 8, "111111111n111111111l"},
  };
  for (std::uint32_t seed = 1; seed <= 2; ++seed) {
    cases.push_back({"random", 13, 8, RandomSession(seed, 60)});
    cases.push_back({"random", 40, 12, RandomSession(seed + 100, 80)});
  }
  const auto start_pane = [](const Case& c) {
    return std::make_unique<TmuxPane>(c.width, c.height, "seq 1 " + std::to_string(c.height) + "; ");
  };
  const auto end_program = [](TmuxPane& pane) {
    pane.Press({"C-u", "0", "Enter"});
    EXPECT_EQ(pane.ModesAfter(), pane.ModesBefore());
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(c.width) + "x" +
                 std::to_string(c.height) + ": " + c.session);
    Rows slow;
    std::pair<int, int> slow_cursor;
    Rows slow_history;
    {
      const std::unique_ptr<TmuxPane> pane = start_pane(c);
      std::pair<int, int> cursor;
      for (std::size_t begin = 0; begin < c.session.size();) {
        ASSERT_TRUE(pane->WaitForPrompt(cursor)) << Show(pane->Screen());
        const std::size_t end = std::min(c.session.find('n', begin), c.session.size() - 1) + 1;
        const std::string line = c.session.substr(begin, end - begin);
        const std::vector<std::pair<int, int>> cursors =
            CursorsAfterEachKey(line, c.width, c.height, cursor);
        if (line.back() != 'n') {
          ASSERT_NE(cursors.back(), cursors.size() > 1 ? cursors[cursors.size() - 2] : cursor)
              << "the last key of the session does not move the cursor";
        }
        for (std::size_t i = 0; i < line.size(); ++i) {
          pane->Press(TmuxKey(line[i]));
          if (i < cursors.size()) {
            ASSERT_TRUE(WaitUntil([&] { return pane->Cursor() == cursors[i]; }))
                << "key " << begin + i << " cursor " << pane->Cursor().first << ","
                << pane->Cursor().second << "\n" << Show(pane->Screen());
          }
        }
        begin = end;
      }
      if (c.session.back() == 'n') {
        ASSERT_TRUE(pane->WaitForPrompt(cursor)) << Show(pane->Screen());
      }
      slow = pane->Screen();
      slow_cursor = pane->Cursor();
      slow_history = pane->HistoryAndScreen();
      end_program(*pane);
    }
    {
      const std::unique_ptr<TmuxPane> pane = start_pane(c);
      std::pair<int, int> cursor;
      ASSERT_TRUE(pane->WaitForPrompt(cursor)) << Show(pane->Screen());
      std::vector<std::string> keys;
      for (char letter : c.session) keys.push_back(TmuxKey(letter));
      pane->Press(keys);
      Rows seen;
      EXPECT_TRUE(WaitUntil([&] {
        return (seen = pane->Screen()) == slow && pane->Cursor() == slow_cursor;
      })) << "key by key:\n" << Show(slow) << "in one burst:\n" << Show(seen);
      // The rows that left the screen went to the history alike.
      EXPECT_EQ(pane->HistoryAndScreen(), slow_history)
          << "key by key:\n" << Show(slow_history) << "in one burst:\n"
          << Show(pane->HistoryAndScreen());
      end_program(*pane);
    }
  }
}

}  // namespace
}  // namespace classno::testing
