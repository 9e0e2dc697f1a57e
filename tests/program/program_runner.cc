/*
 * Starts a program, plays both ends of its standard streams from a single poll loop, and returns
 * what it wrote with its exit status. The loop normally runs until both output pipes reach their
 * end, not until the input is used up, since a program may stop reading early. Only then is the
 * child waited for.
 */
#include "program/program_runner.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <stdexcept>

#include "program/launcher.h"

namespace classno::testing {

ProgramResult RunProgram(const std::string& input, const std::vector<std::string>& args,
                         const std::vector<std::string>& environment,
                         const ProgramOptions& options) {
  LaunchOptions launch = ClassnoLaunch(args, environment);
  launch.argv[0] = options.binary;
  if (options.address_space_limit != 0) {
    launch.in_child = [limit = options.address_space_limit] {
      const rlimit address_space{limit, limit};
      setrlimit(RLIMIT_AS, &address_space);
    };
  }
  const Child child = Launch(launch);
  if (child.pid < 0) throw std::runtime_error("fork failed");

  // Feed the input and drain both outputs together, so that neither side
  // blocks on a full pipe.
  ProgramResult result;
  std::size_t written = 0;
  int in_fd = child.in;
  if (input.empty()) {
    // With nothing to send, closing at once gives the program end of file; left open, a program
    // reading its input would wait forever.
    close(in_fd);
    in_fd = -1;
  } else {
    // A write that blocks until all of a large input is taken would wait for
    // a program that waits in turn for its output to be read.
    fcntl(in_fd, F_SETFL, fcntl(in_fd, F_GETFL) | O_NONBLOCK);
  }
  int open_outputs = 2;
  // poll skips negative descriptors, so a stream set to -1 drops out while the indexes stay fixed.
  pollfd fds[3] = {{child.out, POLLIN, 0}, {child.err, POLLIN, 0}, {in_fd, POLLOUT, 0}};
  struct sigaction ignore_pipe {}, previous {};
  // A program that exits with input unread makes write fail with EPIPE instead of killing the test
  // process.
  ignore_pipe.sa_handler = SIG_IGN;
  sigaction(SIGPIPE, &ignore_pipe, &previous);
  while (open_outputs > 0) {
    fds[2].fd = in_fd;
    if (poll(fds, 3, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      char buffer[65536];
      const ssize_t count = read(fds[i].fd, buffer, sizeof buffer);
      if (count > 0) {
        (i == 0 ? result.output : result.errors).append(buffer, static_cast<std::size_t>(count));
      } else {
        close(fds[i].fd);
        fds[i].fd = -1;
        --open_outputs;
      }
    }
    if (in_fd >= 0 && (fds[2].revents & (POLLOUT | POLLERR | POLLHUP))) {
      // At most 65536 bytes a round: 150000 bytes take at least three writes, the last of 18928 or
      // less.
      const ssize_t count = write(in_fd, input.data() + written,
                                  std::min<std::size_t>(input.size() - written, 65536));
      if (count > 0) written += static_cast<std::size_t>(count);
      if ((count < 0 && errno != EAGAIN) || written == input.size()) {
        close(in_fd);
        in_fd = -1;
      }
    }
  }
  if (in_fd >= 0) close(in_fd);
  sigaction(SIGPIPE, &previous, nullptr);
  result.exit_status = WaitFor(child.pid, 600);
  return result;
}

}  // namespace classno::testing
