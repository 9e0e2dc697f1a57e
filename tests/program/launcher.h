// Starts a program in a child process with its standard streams set up as
// a test asks: the one way the tests start the built classno, tmux and the
// other commands they run.
#ifndef CLASSNO_TESTS_PROGRAM_LAUNCHER_H_
#define CLASSNO_TESTS_PROGRAM_LAUNCHER_H_

#include <sys/types.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace classno::testing {

// What one standard descriptor of the child is.
struct ChildStream {
  enum class Kind { kPipe, kFile, kNull, kClosed, kInherited };
  Kind kind = Kind::kPipe;
  std::string path;  // kFile: opened for writing (or reading, for standard input)

  static ChildStream Pipe() { return {}; }
  static ChildStream File(std::string file) { return {Kind::kFile, std::move(file)}; }
  static ChildStream Null() { return {Kind::kNull, ""}; }
  static ChildStream Closed() { return {Kind::kClosed, ""}; }
  static ChildStream Inherited() { return {Kind::kInherited, ""}; }
};

struct LaunchOptions {
  // argv[0] is the program, looked up in PATH when it has no '/'.
  std::vector<std::string> argv;
  // NAME=value entries instead of the caller's environment; nullopt: the
  // caller's.
  std::optional<std::vector<std::string>> environment;
  ChildStream in, out, err;
  // Every signal in the default disposition and unblocked, whatever the
  // test runner set, then these ignored (as under nohup).
  bool default_signals = true;
  std::vector<int> ignored_signals;
  bool no_core_file = true;
  // Runs in the child just before the program starts (a resource limit).
  std::function<void()> in_child;
};

// The child, and the test's ends of its pipes (-1 where there is none):
// `in` to write its standard input, `out` and `err` to read its output.
struct Child {
  pid_t pid = -1;
  int in = -1;
  int out = -1;
  int err = -1;
};

// Starts the child; pid -1 when it could not be forked. A program that
// cannot be started ends with status 127.
Child Launch(const LaunchOptions& options);

// The exit code, or 128 + the number of the signal that ended it; -1 (the
// child killed) when it has not ended within `seconds`.
int WaitFor(pid_t pid, int seconds = 10);

// The launch of the built classno with `args` and the environment entries
// `environment` instead of the caller's.
LaunchOptions ClassnoLaunch(const std::vector<std::string>& args = {},
                            const std::vector<std::string>& environment = {});

}  // namespace classno::testing

#endif  // CLASSNO_TESTS_PROGRAM_LAUNCHER_H_
