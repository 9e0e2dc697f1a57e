/*
 * Runs child commands for the tests and drives one private tmux server through them. Every tmux
 * call goes through Tmux, which puts the server's socket in front of the arguments and hands them
 * to RunCommand, which blocks until the child has ended. The constructor only makes the directory
 * and the socket path, so a test's own Tmux call has to start the session.
 */
#include "program/tmux_server.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "program/launcher.h"

namespace classno::testing {

std::string RunCommand(const std::vector<std::string>& args, int* status) {
  LaunchOptions options;
  options.argv = args;
  options.in = ChildStream::Null();
  options.err = ChildStream::Null();
  const Child child = Launch(options);
  if (child.pid < 0) return "";
  std::string data;
  char buffer[4096];
  // Reading to end of file comes before waitpid: a child with more output than the pipe holds
  // would block in its write and never end.
  for (ssize_t count; (count = ::read(child.out, buffer, sizeof buffer)) > 0;) {
    data.append(buffer, static_cast<std::size_t>(count));
  }
  ::close(child.out);
  int wait_status = 0;
  ::waitpid(child.pid, &wait_status, 0);
  if (status != nullptr) *status = wait_status;
  return data;
}

bool CommandRuns(const std::vector<std::string>& args) {
  int status = 0;
  RunCommand(args, &status);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::string ReadFile(const std::string& path) {
  std::ifstream file(path);
  std::stringstream content;
  content << file.rdbuf();
  return content.str();
}

bool WaitUntil(const std::function<bool()>& done) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < deadline) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // A last look, as `done` may have come true during the final sleep.
  return done();
}

std::vector<std::string> TrimmedRows(const std::string& screen) {
  std::vector<std::string> rows;
  std::stringstream lines(screen);
  for (std::string line; std::getline(lines, line);) {
    // For a blank row find_last_not_of gives npos, and npos + 1 wraps to 0: the row becomes empty
    // but stays, so row numbers still match the screen.
    line.erase(line.find_last_not_of(' ') + 1);
    rows.push_back(line);
  }
  return rows;
}

TmuxServer::TmuxServer(const std::string& name) {
  static std::atomic<int> counter{0};
  // The process id separates test programs running at once, the counter the servers within one.
  const std::string tag = name + "-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
  dir_ = "/tmp/classno-" + tag;
  ::mkdir(dir_.c_str(), 0700);
  socket_ = dir_ + "/socket";
}

TmuxServer::~TmuxServer() {
  Tmux({"kill-server"});
  RunCommand({"rm", "-rf", dir_});
}

std::string TmuxServer::Tmux(std::vector<std::string> args) {
  args.insert(args.begin(), {"tmux", "-u", "-S", socket_});
  return RunCommand(args);
}

std::pair<int, int> TmuxServer::Cursor() {
  std::stringstream place(Tmux({"display-message", "-p", "-t", "t", "#{cursor_x} #{cursor_y}"}));
  // With no output from tmux both stay -1, so the result is (0, 0), which no real cell has; tmux's
  // own "0 0" becomes (1, 1).
  int x = -1;
  int y = -1;
  place >> x >> y;
  return {x + 1, y + 1};
}

void TmuxServer::SendKeys(const std::vector<std::string>& keys) {
  std::vector<std::string> args = {"send-keys", "-t", "t"};
  args.insert(args.end(), keys.begin(), keys.end());
  Tmux(args);
}

}  // namespace classno::testing
