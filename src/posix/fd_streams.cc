#include "posix/fd_streams.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>

#include "runtime/errors.h"

namespace classno {
namespace {

// Waits for `events` on `fd` or for the wake-up descriptor; runs the check
// when a signal was recorded.
void Await(int fd, short events, const Interruption& interruption) {
  pollfd fds[2] = {{fd, events, 0}, {interruption.wake_fd, POLLIN, 0}};
  const nfds_t count = interruption.wake_fd >= 0 ? 2 : 1;
  if (::poll(fds, count, -1) < 0 && errno != EINTR) return;
  if (interruption.check) interruption.check();
}

}  // namespace

std::size_t FdInput::Read(std::uint8_t* buffer, std::size_t size) {
  for (;;) {
    if (before_read_) before_read_();
    if (interruption_.check) interruption_.check();
    if (interruption_.wake_fd >= 0) {
      // Wait for the input or a signal, so that a signal recorded just
      // before the wait is not slept through.
      pollfd fds[2] = {{fd_, POLLIN, 0}, {interruption_.wake_fd, POLLIN, 0}};
      if (::poll(fds, 2, -1) < 0 && errno != EINTR) RaiseError(kDeviceIoError);
      if (fds[1].revents != 0) continue;  // the check acts on it
      if (fds[0].revents == 0) continue;
    }
    const ssize_t count = ::read(fd_, buffer, size);
    if (count >= 0) return static_cast<std::size_t>(count);
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) {
      Await(fd_, POLLIN, interruption_);
      continue;
    }
    // A failing input device ends the input as an I/O error would.
    RaiseError(kDeviceIoError);
  }
}

FdOutput::FdOutput(int fd, Interruption interruption)
    : fd_(fd), interruption_(std::move(interruption)) {
  buffer_.reserve(kBufferSize);
}

void FdOutput::Write(std::string_view bytes) {
  while (!bytes.empty()) {
    const std::size_t count = std::min(bytes.size(), kBufferSize - buffer_.size());
    buffer_.append(bytes.substr(0, count));
    bytes.remove_prefix(count);
    if (buffer_.size() == kBufferSize) Flush();
  }
}

void FdOutput::AwaitWritable() { Await(fd_, POLLOUT, interruption_); }

void FdOutput::Flush() {
  if (failure_ != 0) {
    buffer_.clear();
    RaiseError(failure_);
  }
  std::size_t written = 0;
  while (written < buffer_.size()) {
    std::size_t chunk = buffer_.size() - written;
    if (interruption_.wake_fd >= 0) {
      // The check may end the program: the bytes written so far leave the
      // buffer first, so that what stays queued is exactly what was not
      // written.
      buffer_.erase(0, written);
      written = 0;
      chunk = buffer_.size();
      if (interruption_.check) interruption_.check();
      // A signal's handler may let a blocked write(2) go on (SA_RESTART):
      // wait in poll(2), which a signal always ends, and write no more than
      // a descriptor reported writable takes without blocking.
      pollfd fds[2] = {{fd_, POLLOUT, 0}, {interruption_.wake_fd, POLLIN, 0}};
      if (::poll(fds, 2, -1) < 0 || fds[1].revents != 0 || fds[0].revents == 0) continue;
      chunk = std::min<std::size_t>(chunk, PIPE_BUF);
    }
    const ssize_t count = ::write(fd_, buffer_.data() + written, chunk);
    if (count > 0) {
      written += static_cast<std::size_t>(count);
    } else if (count < 0 && errno == EINTR) {
      continue;
    } else if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      AwaitWritable();
    } else {
      failure_ = WriteErrorCode(count < 0 ? errno : EIO);
      buffer_.clear();
      RaiseError(failure_);
    }
  }
  buffer_.clear();
}

std::uint16_t WriteErrorCode(int error) {
  switch (error) {
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return kDiskFull;
    case EROFS:
    case EACCES:
    case EPERM:
    case EBADF:
      return kWriteProtected;
    default:
      return kDeviceIoError;
  }
}

}  // namespace classno
