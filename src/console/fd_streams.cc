/*
 * Moves bytes through file descriptors and turns failed system calls into run-time errors; output
 * stays queued until 64 KiB have gathered or Flush is called.
 */
#include "console/fd_streams.h"

#include <unistd.h>

#include <cerrno>

#include "console/errors.h"

namespace classno {

std::size_t FdInput::Read(std::uint8_t* buffer, std::size_t size) {
  for (;;) {
    // Inside the loop, so the hook runs again before a retried read.
    if (before_read_) before_read_();
    const ssize_t count = ::read(fd_, buffer, size);
    if (count >= 0) return static_cast<std::size_t>(count);
    if (errno == EINTR || errno == EAGAIN) continue;
    // A failing input device ends the input as an I/O error would.
    RaiseError(kDeviceIoError);
  }
}

void FdOutput::Write(std::string_view bytes) {
  buffer_.append(bytes);
  if (buffer_.size() >= kBufferSize) Flush();
}

void FdOutput::Flush() {
  std::size_t written = 0;
  while (written < buffer_.size()) {
    const ssize_t count = ::write(fd_, buffer_.data() + written, buffer_.size() - written);
    if (count > 0) {
      // If 60 of 100 bytes were taken, the next write starts at byte 60 with 40 left.
      written += static_cast<std::size_t>(count);
    } else if (count < 0 && errno == EINTR) {
      continue;
    } else {
      // A count of zero sets no errno, so EIO stands in.
      const int error = count < 0 ? errno : EIO;
      // Emptied before the raise, so a later Flush does not send these bytes again.
      buffer_.clear();
      RaiseError(WriteErrorCode(error));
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
