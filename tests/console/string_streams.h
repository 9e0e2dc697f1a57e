// In-memory standard input and output, for the tests, the benchmarks and the
// fuzz targets: the input gives its bytes and then ends; the output keeps
// everything written.
#ifndef CLASSNO_TESTS_CONSOLE_STRING_STREAMS_H_
#define CLASSNO_TESTS_CONSOLE_STRING_STREAMS_H_

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>

#include "console/streams.h"

namespace classno {

class StringInput : public ByteInput {
 public:
  explicit StringInput(std::string data) : data_(std::move(data)) {}
  std::size_t Read(std::uint8_t* buffer, std::size_t size) override {
    const std::size_t count = std::min(size, data_.size() - position_);
    std::memcpy(buffer, data_.data() + position_, count);
    position_ += count;
    return count;
  }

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

#endif  // CLASSNO_TESTS_CONSOLE_STRING_STREAMS_H_
