// The program in a real terminal, for tests: a tmux server of the test's
// own (-L, so tests may run in parallel) with a scratch directory where the
// shell script of its pane leaves what it saw (the terminal's modes, the
// program's status). Keys go in with send-keys, the screen comes back with
// capture-pane.
#ifndef CLASSNO_TESTS_PROGRAM_TMUX_SERVER_H_
#define CLASSNO_TESTS_PROGRAM_TMUX_SERVER_H_

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace classno::testing {

// Runs the command `args` (looked up in PATH) with standard input and error
// on /dev/null; its standard output, "" when it could not be started. Its
// wait status goes to `status`.
std::string RunCommand(const std::vector<std::string>& args, int* status = nullptr);

// Whether the command `args` runs and ends with status 0 (a program's
// version option: whether it is installed).
bool CommandRuns(const std::vector<std::string>& args);

// The last command of a pane's shell script: keeps the pane open with what
// it shows until the server ends, and ends with it (a client of the
// server, which the pane's environment names), wherever it runs (in GNU
// screen or script inside the pane too).
inline const std::string kStayOpen = "exec tmux wait-for classno-never";

// Whether a tmux that runs is installed.
inline bool HaveTmux() { return CommandRuns({"tmux", "-V"}); }

// The contents of the file at `path`; "" when there is none.
std::string ReadFile(const std::string& path);

// Waits (ten seconds at most, looking every 20 ms) until `done` holds;
// whether it did.
bool WaitUntil(const std::function<bool()>& done);

// The lines of a captured screen without their trailing blanks.
std::vector<std::string> TrimmedRows(const std::string& screen);

class TmuxServer {
 public:
  // `name` marks the scratch directory (/tmp/classno-<name>-<pid>-<count>),
  // which holds the server's socket as well.
  explicit TmuxServer(const std::string& name);
  // Kills the server, with the session's pane, and removes the directory
  // with its socket (which the server leaves behind).
  ~TmuxServer();
  TmuxServer(const TmuxServer&) = delete;
  TmuxServer& operator=(const TmuxServer&) = delete;

  // Runs tmux with `args` against this server (as a UTF-8 client); its
  // standard output.
  std::string Tmux(std::vector<std::string> args);
  // The path of `file` in the scratch directory, and its contents.
  std::string Path(const std::string& file) const { return dir_ + "/" + file; }
  std::string Read(const std::string& file) const { return ReadFile(Path(file)); }

  // The session's pane is named "t".
  std::string Capture() { return Tmux({"capture-pane", "-p", "-t", "t"}); }
  // The cursor of the pane as (column, row), counted from 1.
  std::pair<int, int> Cursor();
  void SendKeys(const std::vector<std::string>& keys);

 private:
  std::string socket_;
  std::string dir_;
};

}  // namespace classno::testing

#endif  // CLASSNO_TESTS_PROGRAM_TMUX_SERVER_H_
