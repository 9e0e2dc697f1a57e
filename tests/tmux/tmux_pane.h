// The program in a tmux pane for the terminal tests, and what its screens
// are compared with: the redirected dialogue of the same input, in UTF-8,
// laid out on the grid.
#ifndef CLASSNO_TESTS_TMUX_TMUX_PANE_H_
#define CLASSNO_TESTS_TMUX_TMUX_PANE_H_

#include <iconv.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <ostream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "posix/charset.h"
#include "terminal/session_script.h"
#include "program/program_runner.h"
#include "program/tmux_server.h"

namespace classno::testing {

inline constexpr const char* kDone = "[done]";

// The lines that the redirected dialogue with `input` writes, in UTF-8.
inline std::vector<std::string> RedirectedLines(const std::string& input) {
  const std::string output = Utf8FromCp932(RunProgram(input).output);
  std::vector<std::string> lines;
  std::size_t begin = 0;
  for (std::size_t end; (end = output.find("\r\n", begin)) != std::string::npos; begin = end + 2) {
    lines.push_back(output.substr(begin, end - begin));
  }
  return lines;
}

// The terminal the program runs in: the tmux pane itself, or a terminal
// run inside the pane that follows the pane's size (GNU screen, with its own
// grid and its own way of resizing it; `script`, which passes the bytes
// through and hands each new size on to its own pseudo-terminal). Whatever
// the host, the pane shows what the program's terminal shows.
enum class Host { kTmux, kScreen, kScript };

inline std::string HostName(Host host) {
  switch (host) {
    case Host::kTmux:
      return "Tmux";
    case Host::kScreen:
      return "Screen";
    case Host::kScript:
      return "Script";
  }
  return "";
}
// For the names of parametrized tests' cases.
inline void PrintTo(Host host, std::ostream* out) { *out << HostName(host); }

// Whether the host is installed (tmux always is where the pane runs).
inline bool HostInstalled(Host host) {
  switch (host) {
    case Host::kTmux:
      return HaveTmux();
    case Host::kScreen:
      return HaveTmux() && CommandRuns({"screen", "-v"});
    case Host::kScript:
      return HaveTmux() && CommandRuns({"script", "-V"});
  }
  return false;
}

// A tmux server with one pane of the given size that runs the program
// between two readings of the terminal's modes, then prints kDone.
class TmuxPane {
 public:
  // `prelude`: shell commands run before the program.
  TmuxPane(int width, int height, const std::string& prelude = "", Host host = Host::kTmux)
      : height_(height) {
    // A history long enough for the longest dialogue of the tests.
    std::ofstream(server_.Path("tmux.conf")) << "set -g status off\nset -g history-limit 20000\n";
    const std::string script = prelude + "stty -g > " + server_.Path("before") + "; " +
                               CLASSNO_BINARY + "; stty -g > " + server_.Path("after") +
                               "; printf '" + kDone + "'; " + kStayOpen;
    std::string command = "sh -c \"" + script + "\"";
    if (host == Host::kScreen) {
      // No message over the rows and no status line; ESC goes on at once
      // (not held back as the start of a key's sequence, to become ALT+ with
      // the next key); the session ends with the pane instead of living on
      // detached. Its socket goes in the scratch directory.
      std::ofstream(server_.Path("screenrc"))
          << "startup_message off\nautodetach off\nvbell off\nhardstatus ignore\n"
             "maptimeout 0\ndefutf8 on\ndefscrollback 1000\n";
      command = "env SCREENDIR=" + server_.Path("") + " screen -U -c " + server_.Path("screenrc") +
                " -S classno " + command;
    } else if (host == Host::kScript) {
      command = "env SHELL=/bin/sh script -q -e -c \"" + script + "\" /dev/null";
    }
    server_.Tmux({"-f", server_.Path("tmux.conf"), "new-session", "-d", "-x",
                  std::to_string(width), "-y", std::to_string(height), "-s", "t",
                  "env -u NO87 LANG=C.UTF-8 LC_ALL=C.UTF-8 " + command});
  }

  Rows Screen() {
    Rows rows = TrimmedRows(server_.Capture());
    rows.resize(static_cast<std::size_t>(height_));
    return rows;
  }
  // The cursor as (column, row), counted from 1.
  std::pair<int, int> Cursor() { return server_.Cursor(); }
  void Type(const std::string& text) { server_.SendKeys({"-l", text}); }
  void Press(const std::string& key) { server_.SendKeys({key}); }
  // All the keys with one send-keys: they reach the program together.
  void Press(const std::vector<std::string>& keys) { server_.SendKeys(keys); }
  // `text` pasted as the terminal pastes, inside the bracketed-paste markers
  // the program asked for; its line ends go as they stand.
  void Paste(const std::string& text) {
    server_.Tmux({"set-buffer", "-b", "typed", text});
    server_.Tmux({"paste-buffer", "-p", "-r", "-d", "-b", "typed", "-t", "t"});
  }
  // The rows scrolled into the pane's history, then those of its screen, up
  // to the last that is not empty.
  Rows HistoryAndScreen() {
    Rows rows = TrimmedRows(server_.Tmux({"capture-pane", "-p", "-S", "-", "-t", "t"}));
    while (!rows.empty() && rows.back().empty()) rows.pop_back();
    return rows;
  }
  void Resize(int width, int height) {
    height_ = height;
    server_.Tmux(
        {"resize-window", "-t", "t", "-x", std::to_string(width), "-y", std::to_string(height)});
  }

  // Waits until the cursor stands after a prompt with nothing typed yet;
  // whether it came, and the cursor in `cursor`.
  bool WaitForPrompt(std::pair<int, int>& cursor) {
    return WaitUntil([&] {
      cursor = Cursor();
      const Rows rows = Screen();
      return cursor.first == 5 && cursor.second >= 1 && cursor.second <= height_ &&
             rows[static_cast<std::size_t>(cursor.second - 1)] == "D=?";
    });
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

}  // namespace classno::testing

#endif  // CLASSNO_TESTS_TMUX_TMUX_PANE_H_
