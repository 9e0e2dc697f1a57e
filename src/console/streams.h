// The process's standard input and output as byte streams.
#ifndef CLASSNO_CONSOLE_STREAMS_H_
#define CLASSNO_CONSOLE_STREAMS_H_

#include <cstddef>
#include <cstdint>
#include <string>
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

// In-memory streams for tests and fuzzing.
class StringInput : public ByteInput {
 public:
  explicit StringInput(std::string data) : data_(std::move(data)) {}
  std::size_t Read(std::uint8_t* buffer, std::size_t size) override;

 private:
  std::string data_;
  std::size_t position_ = 0;
};

class StringOutput : public ByteOutput {
 public:
  void Write(std::string_view bytes) override { data_.append(bytes); }
  void Flush() override {}
  const std::string& Data() const { return data_; }
  void Clear() { data_.clear(); }

 private:
  std::string data_;
};

}  // namespace classno

#endif  // CLASSNO_CONSOLE_STREAMS_H_
