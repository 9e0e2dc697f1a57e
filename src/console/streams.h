// The process's standard input and output as byte streams.
#ifndef CLASSNO_CONSOLE_STREAMS_H_
#define CLASSNO_CONSOLE_STREAMS_H_

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace classno {

class ByteInput {
 public:
  virtual ~ByteInput() = default;
  // Reads up to `size` bytes, blocking until at least one is there; 0 means
  // the end of the input.
  virtual std::size_t Read(std::uint8_t* buffer, std::size_t size) = 0;
};

class ByteOutput {
 public:
  virtual ~ByteOutput() = default;
  // Queues the bytes; they are all written by the next Flush at the latest.
  virtual void Write(std::string_view bytes) = 0;
  // Writes everything queued; a failure is raised as a run-time error.
  virtual void Flush() = 0;
};

}  // namespace classno

#endif  // CLASSNO_CONSOLE_STREAMS_H_
