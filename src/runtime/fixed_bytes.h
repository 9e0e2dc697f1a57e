// Bytes gathered in a buffer inside the object itself, for output that must
// not allocate: a run-time error's report, the control sequences that give
// the terminal back (memory may have run out when they are needed).
#ifndef CLASSNO_RUNTIME_FIXED_BYTES_H_
#define CLASSNO_RUNTIME_FIXED_BYTES_H_

#include <algorithm>
#include <array>
#include <charconv>
#include <concepts>
#include <cstddef>
#include <string_view>

namespace classno {

template <std::size_t Capacity>
class FixedBytes {
 public:
  static constexpr std::size_t kCapacity = Capacity;

  // Requires: room for `bytes`; what does not fit is cut off.
  void Append(std::string_view bytes) {
    const std::size_t count = std::min(bytes.size(), Capacity - size_);
    std::copy_n(bytes.data(), count, bytes_.data() + size_);
    size_ += count;
  }
  // `value` in decimal digits (a "-" before a negative one).
  template <std::integral Integer>
  void AppendDecimal(Integer value) {
    char digits[24];  // every 64-bit value
    const char* const end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    Append(std::string_view(digits, static_cast<std::size_t>(end - digits)));
  }
  void Clear() { size_ = 0; }
  std::size_t Size() const { return size_; }
  std::string_view View() const { return std::string_view(bytes_.data(), size_); }
  operator std::string_view() const { return View(); }

 private:
  std::array<char, Capacity> bytes_{};
  std::size_t size_ = 0;
};

}  // namespace classno

#endif  // CLASSNO_RUNTIME_FIXED_BYTES_H_
