/*
 * Starts a program in a forked child with chosen standard streams and turns the way it ended into
 * one number. Launch prepares the descriptors before the fork; the child then puts them in place,
 * sets its limits and signals and executes the program, while the parent keeps only its own pipe
 * ends. The caller passes the returned pid to WaitFor, which also reaps the child.
 */
#include "program/launcher.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

namespace classno::testing {
namespace {

// The child's descriptor for `stream` as standard descriptor `target`, and
// the test's end of its pipe.
struct Ends {
  int child = -1;
  int parent = -1;
};

// A failed open or pipe leaves `child` at -1, and StartChild then closes that descriptor, as it
// does for kClosed. Close-on-exec keeps the original descriptors out of the executed program.
Ends Open(const ChildStream& stream, int target) {
  using Kind = ChildStream::Kind;
  const bool reading = target == STDIN_FILENO;
  switch (stream.kind) {
    case Kind::kPipe: {
      int ends[2];
      if (::pipe2(ends, O_CLOEXEC) != 0) return {};
      return reading ? Ends{ends[0], ends[1]} : Ends{ends[1], ends[0]};
    }
    case Kind::kFile:
      return {::open(stream.path.c_str(), (reading ? O_RDONLY : O_WRONLY) | O_CLOEXEC), -1};
    case Kind::kNull:
      return {::open("/dev/null", O_RDWR | O_CLOEXEC), -1};
    case Kind::kClosed:
    case Kind::kInherited:
      return {};
  }
  return {};
}

[[noreturn]] void StartChild(const LaunchOptions& options, const Ends (&ends)[3]) {
  // A descriptor of a pipe may itself be 0, 1 or 2 (the test runner started
  // without one): every one is moved above 2 before any is put in place.
  int high[3];
  for (int fd = 0; fd < 3; ++fd) {
    // Without this move, an end for standard output that sat at 0 would be overwritten when
    // standard input is put in place. The high copies vanish at exec; those dup2 makes stay, since
    // it does not carry over close-on-exec.
    high[fd] = ends[fd].child >= 0 ? ::fcntl(ends[fd].child, F_DUPFD_CLOEXEC, 3) : -1;
  }
  const ChildStream* streams[3] = {&options.in, &options.out, &options.err};
  for (int fd = 0; fd < 3; ++fd) {
    if (high[fd] >= 0) {
      ::dup2(high[fd], fd);
    } else if (streams[fd]->kind != ChildStream::Kind::kInherited) {
      ::close(fd);
    }
  }
  if (options.no_core_file) {
    const rlimit no_core{0, 0};
    ::setrlimit(RLIMIT_CORE, &no_core);
  }
  if (options.default_signals) {
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    for (int signal_number = 1; signal_number < NSIG; ++signal_number) {
      ::signal(signal_number, SIG_DFL);
    }
  }
  // This has to follow the reset above, which would undo it; ignored signals stay ignored across
  // exec.
  for (const int signal_number : options.ignored_signals) ::signal(signal_number, SIG_IGN);
  if (options.in_child) options.in_child();

  std::vector<char*> argv;
  for (const std::string& arg : options.argv) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  if (options.environment) {
    std::vector<char*> envp;
    for (const std::string& entry : *options.environment) {
      envp.push_back(const_cast<char*>(entry.c_str()));
    }
    envp.push_back(nullptr);
    ::execvpe(argv[0], argv.data(), envp.data());
  } else {
    ::execvp(argv[0], argv.data());
  }
  ::_exit(127);
}

}  // namespace

Child Launch(const LaunchOptions& options) {
  const Ends ends[3] = {Open(options.in, STDIN_FILENO), Open(options.out, STDOUT_FILENO),
                        Open(options.err, STDERR_FILENO)};
  const pid_t pid = ::fork();
  if (pid == 0) StartChild(options, ends);
  // While the test still held a pipe's write end, reading the child's output would never reach end
  // of file.
  for (const Ends& end : ends) {
    if (end.child >= 0) ::close(end.child);
  }
  if (pid < 0) {
    for (const Ends& end : ends) {
      if (end.parent >= 0) ::close(end.parent);
    }
    return {};
  }
  return Child{pid, ends[0].parent, ends[1].parent, ends[2].parent};
}

int WaitFor(pid_t pid, int seconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  int status = 0;
  // WNOHANG yields 0 while the child still runs. An exit code of 3 is returned as 3, death by
  // SIGTERM (15) as 143.
  while (::waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

LaunchOptions ClassnoLaunch(const std::vector<std::string>& args,
                            const std::vector<std::string>& environment) {
  LaunchOptions options;
  options.argv = {CLASSNO_BINARY};
  options.argv.insert(options.argv.end(), args.begin(), args.end());
  // Even an empty list engages the optional, so by default the program gets an empty environment,
  // not the caller's.
  options.environment = environment;
  return options;
}

}  // namespace classno::testing
