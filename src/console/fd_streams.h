// Standard input and output over file descriptors.
#ifndef CLASSNO_CONSOLE_FD_STREAMS_H_
#define CLASSNO_CONSOLE_FD_STREAMS_H_

#include <cstdint>
#include <functional>
#include <string>

#include "console/streams.h"

namespace classno {

// Reads a file descriptor; `before_read` runs before every read(2) that may
// block (the console flushes its output there, so a prompt is out before
// the program waits for its answer).
class FdInput : public ByteInput {
 public:
  FdInput(int fd, std::function<void()> before_read)
      : fd_(fd), before_read_(std::move(before_read)) {}
  std::size_t Read(std::uint8_t* buffer, std::size_t size) override;

 private:
  int fd_;
  std::function<void()> before_read_;
};

// Writes to a file descriptor through a buffer. Flush writes every byte,
// continuing partial writes; a failure is a run-time error: 61 for a full
// disk, 70 for a target that may not be written, 57 for any other failure.
class FdOutput : public ByteOutput {
 public:
  explicit FdOutput(int fd) : fd_(fd) {}
  void Write(std::string_view bytes) override;
  void Flush() override;
  // Drops whatever is queued (after a failure nothing more is tried).
  void Discard() { buffer_.clear(); }
  int Fd() const { return fd_; }

 private:
  static constexpr std::size_t kBufferSize = 64 * 1024;
  int fd_;
  std::string buffer_;
};

// The run-time error for a failed write with errno `error`.
std::uint16_t WriteErrorCode(int error);

}  // namespace classno

#endif  // CLASSNO_CONSOLE_FD_STREAMS_H_
