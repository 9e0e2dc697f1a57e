// The program in a real terminal: it runs in a tmux pane, keys are typed with
// send-keys and the screen is read with capture-pane. The expected screens
// come from the same dialogue run with redirected streams (the lines, as
// Shift-JIS bytes ended by CR LF), laid out on the grid: wrapped at the line
// width, scrolled in rows 1..H-1. After every run the terminal's modes
// (stty -g) are those from before. Each test has a tmux server of its own.
#include <iconv.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "posix/charset.h"
#include "program/program_runner.h"
#include "program/tmux_server.h"

namespace classno::testing {
namespace {

using Rows = std::vector<std::string>;

constexpr const char* kDone = "[done]";

std::string Utf8FromCp932(const std::string& bytes) {
  const iconv_t converter = ::iconv_open("UTF-8", "CP932");
  std::string out(bytes.size() * 3 + 4, '\0');
  char* in_pointer = const_cast<char*>(bytes.data());
  char* out_pointer = out.data();
  std::size_t in_left = bytes.size();
  std::size_t out_left = out.size();
  ::iconv(converter, &in_pointer, &in_left, &out_pointer, &out_left);
  ::iconv_close(converter);
  out.resize(out.size() - out_left);
  return out;
}

// Cells a UTF-8 character takes on the screen.
int CellsOf(const std::string& utf8, std::size_t& i) {
  const auto first = static_cast<unsigned char>(utf8[i]);
  const std::size_t length = first < 0x80 ? 1 : first < 0xE0 ? 2 : first < 0xF0 ? 3 : 4;
  char32_t point = length == 1 ? first : first & (0xFF >> (length + 1));
  for (std::size_t k = 1; k < length && i + k < utf8.size(); ++k) {
    point = (point << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
  }
  i += length;
  return SurelyWide(point) ? 2 : 1;
}

// The grid after `lines` (each with its line end) were written from column 1
// of row `row` of a screen of `width` x `height` that showed `rows`, and
// then `last` without a line end: rows wrap at the width (a double-byte
// character that does not fit moves on whole); a line end on the bottom row
// of the scroll area (rows 1..height-1), or below it, scrolls the area.
struct Layout {
  Rows rows;
  int row;  // where the output goes on
};
Layout LayOut(Rows rows, int row, const std::vector<std::string>& lines, const std::string& last,
              int width, int height) {
  rows.resize(static_cast<std::size_t>(height));
  auto next_row = [&] {
    if (row < height - 1) {
      ++row;
      return;
    }
    row = height - 1;
    rows.erase(rows.begin());
    rows.insert(rows.begin() + (height - 2), std::string());
  };
  auto write = [&](const std::string& text) {
    int column = 1;
    for (std::size_t i = 0; i < text.size();) {
      const std::size_t start = i;
      const int cells = CellsOf(text, i);
      if (column + cells - 1 > width) {
        next_row();
        column = 1;
      }
      rows[static_cast<std::size_t>(row - 1)] += text.substr(start, i - start);
      column += cells;
    }
  };
  for (const std::string& line : lines) {
    write(line);
    next_row();
  }
  write(last);
  for (std::string& text : rows) text.erase(text.find_last_not_of(' ') + 1);
  return {rows, row};
}

// The lines that the redirected dialogue with `input` writes, in UTF-8.
std::vector<std::string> RedirectedLines(const std::string& input) {
  const std::string output = Utf8FromCp932(RunProgram(input).output);
  std::vector<std::string> lines;
  std::size_t begin = 0;
  for (std::size_t end; (end = output.find("\r\n", begin)) != std::string::npos; begin = end + 2) {
    lines.push_back(output.substr(begin, end - begin));
  }
  return lines;
}

std::string Show(const Rows& rows) {
  std::string text;
  for (std::size_t i = 0; i < rows.size(); ++i) text += std::to_string(i + 1) + "|" + rows[i] + "\n";
  return text;
}

// A tmux server with one pane of the given size that runs the program
// between two readings of the terminal's modes, then prints kDone.
class TmuxPane {
 public:
  // `prelude`: shell commands run before the program.
  TmuxPane(int width, int height, const std::string& prelude = "") : height_(height) {
    std::ofstream(server_.Path("tmux.conf")) << "set -g status off\n";
    const std::string script = prelude + "stty -g > " + server_.Path("before") + "; " +
                               CLASSNO_BINARY + "; stty -g > " + server_.Path("after") +
                               "; printf '" + kDone + "'; exec sleep 600";
    server_.Tmux({"-f", server_.Path("tmux.conf"), "new-session", "-d", "-x",
                  std::to_string(width), "-y", std::to_string(height), "-s", "t",
                  "env -u NO87 LANG=C.UTF-8 LC_ALL=C.UTF-8 sh -c \"" + script + "\""});
  }

  Rows Screen() {
    Rows rows = TrimmedRows(server_.Capture());
    rows.resize(static_cast<std::size_t>(height_));
    return rows;
  }
  // The cursor as (column, row), counted from 1.
  std::pair<int, int> Cursor() {
    std::stringstream place(
        server_.Tmux({"display-message", "-p", "-t", "t", "#{cursor_x} #{cursor_y}"}));
    int x = -1;
    int y = -1;
    place >> x >> y;
    return {x + 1, y + 1};
  }
  void Type(const std::string& text) { server_.SendKeys({"-l", text}); }
  void Press(const std::string& key) { server_.SendKeys({key}); }
  void Resize(int width, int height) {
    height_ = height;
    server_.Tmux(
        {"resize-window", "-t", "t", "-x", std::to_string(width), "-y", std::to_string(height)});
  }

  bool WaitForText(const std::string& text) {
    return WaitUntil([&] {
      const Rows rows = Screen();
      return std::any_of(rows.begin(), rows.end(),
                         [&](const std::string& row) { return row.find(text) != std::string::npos; });
    });
  }
  // Waits until the screen is `expected`; false (and the last screen in
  // `seen`) when it does not become so.
  bool WaitForScreen(const Rows& expected, Rows& seen) {
    return WaitUntil([&] { return (seen = Screen()) == expected; });
  }
  bool Ended() { return !server_.Read("after").empty(); }
  std::string ModesBefore() { return server_.Read("before"); }
  std::string ModesAfter() {
    WaitUntil([&] { return Ended(); });
    return server_.Read("after");
  }

 private:
  TmuxServer server_{"term"};
  int height_;
};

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
  void RunDialogue(int width, int height, const std::vector<std::string>& typed,
                   const std::string& cp932_input, int shell_lines = 0) {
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

TEST_F(TerminalDialogueTest, DialogueOf23) {
  RunDialogue(80, 25, {"23", "0"}, "23\r0\r");
}

TEST_F(TerminalDialogueTest, FullWidthDigitsTypedInUtf8) {
  // １２３ in UTF-8 on the terminal, in Shift-JIS on the redirected input.
  RunDialogue(80, 25, {"\xEF\xBC\x91\xEF\xBC\x92\xEF\xBC\x93", "0"},
              "\x82\x50\x82\x51\x82\x52\r0\r");
}

TEST_F(TerminalDialogueTest, WrapAndScroll) {
  // A typed line longer than the row wraps; three results scroll the area
  // while the bottom row stays.
  const std::string long_line = std::string(95, '9');
  RunDialogue(80, 25, {"23", long_line, "47", "0"}, "23\r" + long_line + "\r47\r0\r");
}

TEST_F(TerminalDialogueTest, StartOnTheBottomRowOfAFullScreen) {
  // The screen moves up one row first, so that the whole dialogue runs in
  // the scroll area above the bottom row, in order.
  RunDialogue(80, 25, {"23", "0"}, "23\r0\r", 30);
}

TEST_F(TerminalDialogueTest, AnotherWindowSize) {
  // 60 columns (W = 60) and 20 rows (the scroll area 1..19).
  const std::string long_line = std::string(70, '1');
  RunDialogue(60, 20, {"23", long_line, "0"}, "23\r" + long_line + "\r0\r");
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

}  // namespace
}  // namespace classno::testing
