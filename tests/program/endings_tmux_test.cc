// The endings in a real terminal: the program runs in a tmux pane, keys are
// sent with send-keys and the screen is read with capture-pane. After every
// ending the terminal's modes (stty -g) are those from before the program.
// Each test has a tmux server of its own (-L), so tests may run in parallel.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace classno::testing {
namespace {

const std::string kPressAnyKeyUtf8 = "何かキーを押してください";

// Runs a program with `args`; its standard output, or "" when it failed.
std::string Run(const std::vector<std::string>& args, int* status_out = nullptr) {
  int out[2];
  if (::pipe(out) != 0) return "";
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(out[1], STDOUT_FILENO);
    const int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, STDERR_FILENO);
    ::close(out[0]);
    ::close(out[1]);
    std::vector<char*> argv;
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    ::execvp(argv[0], argv.data());
    ::_exit(127);
  }
  ::close(out[1]);
  std::string data;
  char buffer[4096];
  for (ssize_t count; (count = ::read(out[0], buffer, sizeof buffer)) > 0;) {
    data.append(buffer, static_cast<std::size_t>(count));
  }
  ::close(out[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (status_out != nullptr) *status_out = status;
  return data;
}

bool HaveTmux() {
  int status = 0;
  Run({"tmux", "-V"}, &status);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::string ReadFile(const std::string& path) {
  std::ifstream file(path);
  std::stringstream content;
  content << file.rdbuf();
  return content.str();
}

// A tmux server with one 80x25 pane that runs a shell script: the terminal
// modes before, the program (its pid noted), its exit status, the modes
// after.
class TmuxPane {
 public:
  // `redirection` follows the program's command in the script ("> file",
  // "| cat").
  explicit TmuxPane(const std::string& redirection = "") {
    static std::atomic<int> counter{0};
    const std::string tag = std::to_string(::getpid()) + "-" + std::to_string(counter++);
    socket_ = "classno-endings-" + tag;
    dir_ = "/tmp/classno-endings-" + tag;
    ::mkdir(dir_.c_str(), 0700);
    // The program runs as a job of its own (set -m), as from an interactive
    // shell, so that a stop signal stops it; after a stop the script waits
    // for the test's word and continues it with fg.
    const std::string script =
        "ulimit -c 0; "  // SIGQUIT leaves no core file behind
        "stty -g > " + dir_ + "/before; "
        // A shell whose job dies of SIGINT or SIGQUIT ends itself as well,
        // unless it has a trap.
        "trap : INT QUIT; "
        "set -m; "
        "sh -c 'echo $$ > " + dir_ + "/pid; exec \"$0\"' " + CLASSNO_BINARY + " " + redirection +
        "; "
        "s=$?; "
        "while [ $s = 148 ]; do "
        "  stty -g > " + dir_ + "/stopped; "
        "  while [ ! -e " + dir_ + "/continue ]; do sleep 0.05; done; "
        "  rm -f " + dir_ + "/continue; "
        "  fg > /dev/null; s=$?; "
        "done; "
        "echo $s > " + dir_ + "/status.tmp; "
        "stty -g > " + dir_ + "/after; "
        "mv " + dir_ + "/status.tmp " + dir_ + "/status; "
        "exec sleep 600";
    Tmux({"-f", "/dev/null", "new-session", "-d", "-x", "80", "-y", "25", "-s", "t",
          "env LANG=C.UTF-8 LC_ALL=C.UTF-8 TERM=tmux-256color sh -c '" + Escape(script) + "'"});
  }
  ~TmuxPane() {
    Tmux({"kill-server"});
    Run({"rm", "-rf", dir_});
  }

  std::string Tmux(std::vector<std::string> args) {
    args.insert(args.begin(), {"tmux", "-L", socket_});
    return Run(args);
  }
  std::string Screen() { return Tmux({"capture-pane", "-p", "-t", "t"}); }
  void Keys(const std::vector<std::string>& keys) {
    std::vector<std::string> args = {"send-keys", "-t", "t"};
    args.insert(args.end(), keys.begin(), keys.end());
    Tmux(args);
  }
  std::string PaneTty() {
    std::string tty = Tmux({"display-message", "-p", "-t", "t", "#{pane_tty}"});
    while (!tty.empty() && tty.back() == '\n') tty.pop_back();
    return tty;
  }
  // The modes of the pane's terminal now, as stty -g gives them.
  std::string ModesNow() { return Run({"stty", "-g", "-F", PaneTty()}); }

  // Waits (up to a few seconds) until `done` holds.
  static bool WaitUntil(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return done();
  }
  bool WaitForScreen(const std::string& text) {
    return WaitUntil([&] { return Screen().find(text) != std::string::npos; });
  }
  // The program's exit status as the shell saw it, once it has ended.
  std::string Status() {
    WaitUntil([&] { return !ReadFile(dir_ + "/status").empty(); });
    std::string status = ReadFile(dir_ + "/status");
    while (!status.empty() && status.back() == '\n') status.pop_back();
    return status;
  }
  pid_t ProgramPid() {
    WaitUntil([&] { return !ReadFile(dir_ + "/pid").empty(); });
    return static_cast<pid_t>(std::atoi(ReadFile(dir_ + "/pid").c_str()));
  }
  bool Running() { return ReadFile(dir_ + "/status").empty(); }
  // The modes while the program was stopped, once it is.
  std::string ModesStopped() {
    WaitUntil([&] { return !ReadFile(dir_ + "/stopped").empty(); });
    return ReadFile(dir_ + "/stopped");
  }
  // Lets the script continue the stopped program.
  void Continue() { std::ofstream(dir_ + "/continue").put('\n'); }
  std::string ModesBefore() { return ReadFile(dir_ + "/before"); }
  std::string ModesAfter() { return ReadFile(dir_ + "/after"); }

 private:
  static std::string Escape(const std::string& script) {
    std::string escaped;
    for (char c : script) {
      if (c == '\'') {
        escaped += "'\\''";
      } else {
        escaped += c;
      }
    }
    return escaped;
  }

  std::string socket_;
  std::string dir_;
};

// The screen's rows without trailing blanks.
std::vector<std::string> Rows(const std::string& screen) {
  std::vector<std::string> rows;
  std::stringstream lines(screen);
  for (std::string line; std::getline(lines, line);) {
    line.erase(line.find_last_not_of(' ') + 1);
    rows.push_back(line);
  }
  return rows;
}

class EndingsInTerminal : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!HaveTmux()) GTEST_SKIP() << "tmux is not installed";
  }
};

TEST_F(EndingsInTerminal, BreakAfterTypingShowsTheBreakAndPauses) {
  TmuxPane pane;
  ASSERT_TRUE(pane.WaitForScreen("D=?")) << pane.Screen();
  pane.Keys({"12"});
  ASSERT_TRUE(pane.WaitForScreen("D=? 12")) << pane.Screen();
  pane.Keys({"C-c"});
  ASSERT_TRUE(pane.WaitForScreen(kPressAnyKeyUtf8)) << pane.Screen();
  const std::vector<std::string> rows = Rows(pane.Screen());
  std::size_t prompt = 0;
  while (prompt < rows.size() && rows[prompt] != "D=? 12*Break*") ++prompt;
  ASSERT_LT(prompt + 1, rows.size()) << pane.Screen();
  EXPECT_EQ(rows[prompt + 1], kPressAnyKeyUtf8);
  // The program waits for its key.
  std::this_thread::sleep_for(std::chrono::milliseconds(400));
  EXPECT_TRUE(pane.Running());
  pane.Keys({"x"});
  EXPECT_EQ(pane.Status(), "0");
  EXPECT_EQ(pane.ModesAfter(), pane.ModesBefore());
  // The key was consumed, not shown.
  EXPECT_EQ(pane.Screen().find("x"), std::string::npos) << pane.Screen();
}

TEST_F(EndingsInTerminal, TerminationSignalGivesTheTerminalBack) {
  for (const int signal_number : {SIGTERM, SIGHUP, SIGINT, SIGQUIT}) {
    TmuxPane pane;
    ASSERT_TRUE(pane.WaitForScreen("D=?")) << pane.Screen();
    pane.Keys({"12"});
    ASSERT_TRUE(pane.WaitForScreen("D=? 12")) << pane.Screen();
    ::kill(pane.ProgramPid(), signal_number);
    EXPECT_EQ(pane.Status(), std::to_string(128 + signal_number)) << signal_number;
    EXPECT_EQ(pane.ModesAfter(), pane.ModesBefore()) << signal_number;
  }
}

TEST_F(EndingsInTerminal, StopAndContinue) {
  TmuxPane pane;
  ASSERT_TRUE(pane.WaitForScreen("D=?")) << pane.Screen();
  pane.Keys({"12"});
  ASSERT_TRUE(pane.WaitForScreen("D=? 12")) << pane.Screen();
  ::kill(pane.ProgramPid(), SIGTSTP);
  // Stopped, with the terminal given back to the shell.
  EXPECT_EQ(pane.ModesStopped(), pane.ModesBefore());
  pane.Continue();
  // Taken over again: the line goes on where it stood.
  ASSERT_TRUE(TmuxPane::WaitUntil([&] { return pane.ModesNow() != pane.ModesBefore(); }));
  pane.Keys({"3", "Enter"});
  ASSERT_TRUE(pane.WaitForScreen("Grundzahl... 123")) << pane.Screen();
  pane.Keys({"0", "Enter"});
  EXPECT_EQ(pane.Status(), "0");
  EXPECT_EQ(pane.ModesAfter(), pane.ModesBefore());
}

TEST_F(EndingsInTerminal, StandardOutputFailingWhileKeysComeFromTheTerminal) {
  // Standard error is the terminal: the report is shown there, readable.
  TmuxPane pane("> /dev/full");
  EXPECT_EQ(pane.Status(), "1");
  EXPECT_TRUE(pane.WaitForScreen("ディスクがいっぱいです(ERR=61)")) << pane.Screen();
  EXPECT_TRUE(pane.WaitForScreen("module=VELMORAX at address ")) << pane.Screen();
  EXPECT_EQ(pane.ModesAfter(), pane.ModesBefore());
}

TEST_F(EndingsInTerminal, PromptReachesAPipeBeforeTheKeyIsAwaited) {
  TmuxPane pane("| cat");
  ASSERT_TRUE(pane.WaitForScreen("D=?")) << pane.Screen();
  pane.Keys({"0", "Enter"});
  EXPECT_EQ(pane.Status(), "0");
  EXPECT_EQ(pane.ModesAfter(), pane.ModesBefore());
}

TEST_F(EndingsInTerminal, TerminalGoingAwayEndsTheProgram) {
  TmuxPane pane;
  ASSERT_TRUE(pane.WaitForScreen("D=?")) << pane.Screen();
  const pid_t pid = pane.ProgramPid();
  pane.Tmux({"kill-pane", "-t", "t"});
  EXPECT_TRUE(TmuxPane::WaitUntil([&] {
    return ::kill(pid, 0) != 0 ||
           ReadFile("/proc/" + std::to_string(pid) + "/stat").find(") Z ") != std::string::npos;
  }));
}

}  // namespace
}  // namespace classno::testing
