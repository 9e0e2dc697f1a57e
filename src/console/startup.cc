#include "console/startup.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <string_view>

#include "console/fault_handlers.h"
#include "console/fd_streams.h"
#include "console/messages.h"
#include "console/redirected_keys.h"
#include "console/stop_signals.h"

extern char** environ;

namespace classno {
namespace {

// Writes every byte to `fd`, ignoring failures: the last way out for a
// report.
void WriteAllIgnoringFailure(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t count = ::write(fd, bytes.data(), bytes.size());
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) return;
    bytes.remove_prefix(static_cast<std::size_t>(count));
  }
}

// A standard descriptor that is not open would be handed out again by the
// next open(2) (the terminal's, say), and the program's output would land
// there. Each one missing is held by /dev/null opened for reading only: no
// input arrives from it, and a write fails and is reported, as the write to
// a closed descriptor would.
void HoldMissingStandardDescriptors() {
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    const int held = ::open("/dev/null", O_RDONLY);
    if (held >= 0 && held != fd) {
      ::dup2(held, fd);
      ::close(held);
    }
  }
}

void WriteErrorStream(Text bytes) { WriteAllIgnoringFailure(STDERR_FILENO, bytes); }

// The short wait of the pause, so that a key still held down from typing
// does not answer it at once.
void PauseWait() {
  timespec wait{0, 200'000'000};
  ::nanosleep(&wait, nullptr);
}

}  // namespace

std::optional<std::string> No87Echo(const char* const* environment) {
  static constexpr std::string_view kName = "NO87=";
  if (environment == nullptr) return std::nullopt;
  for (; *environment != nullptr; ++environment) {
    std::string_view entry = *environment;
    if (!entry.starts_with(kName)) continue;
    entry.remove_prefix(kName.size());
    const std::size_t value = entry.find_first_not_of(' ');
    if (value == std::string_view::npos) return std::nullopt;
    return std::string(entry.substr(value));
  }
  return std::nullopt;
}

int StartUp(const std::function<void(Console&)>& main_loop) {
  // Every variable of the program starts at 0: the console's are members
  // of the objects built here, the calculator's of the one main_loop builds.
  HoldMissingStandardDescriptors();
  FdOutput echo_output(STDOUT_FILENO);

  // The arithmetic's set-up: the NO87 echo is the program's first output,
  // before anything of the console is touched.
  try {
    if (const std::optional<std::string> echo = No87Echo(environ)) {
      echo_output.Write(*echo);
      echo_output.Write(kLineEndBytes);
      echo_output.Flush();
    }
  } catch (const RunTimeError& error) {
    WriteErrorStream(FatalReport(error));
    return 1;
  }

  InstallFaultHandlers();
  InstallStopSignals();
  FdOutput console_output(STDOUT_FILENO, Interruption{StopWakeFd(), CheckStop});
  FdInput input(STDIN_FILENO, [&console_output] { console_output.Flush(); },
                Interruption{StopWakeFd(), CheckStop});
  RedirectedKeySource keys(input);
  Console console(ConsoleDevices{&console_output, &keys, nullptr, true, true, {}});
  Ending ending(EndingDevices{&console, WriteErrorStream,
                              [&console_output] { console_output.Discard(); }, PauseWait, {}});

  int status = 0;
  try {
    status = [&] {
      try {
        main_loop(console);
      } catch (const RunTimeError& error) {
        // A hang-up often arrives as the end of the input: the signal wins.
        CheckStop();
        if (error.code == kBreakCode) return ending.BreakStop();
        if (error.code == kInputPastEnd && !console.InputRedirected()) ending.SetInputEnded();
        return ending.FatalError(error);
      }
      return ending.NormalEnd();
    }();
  } catch (const StopRequest& stop) {
    console_output.Discard();
    ending.Stop();
    RemoveStopSignals();
    RemoveFaultHandlers();
    EndBySignal(stop.signal_number);
  }
  RemoveStopSignals();
  RemoveFaultHandlers();
  return status;
}

}  // namespace classno
