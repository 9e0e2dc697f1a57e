// Bytes gathered in a buffer inside the object itself, for output that must
// not allocate: a run-time error's report, the control sequences that give
// the terminal back (memory may have run out when they are needed).
#ifndef CLASSNO_RUNTIME_FIXED_BYTES_H_
#define CLASSNO_RUNTIME_FIXED_BYTES_H_

#include <algorithm>
#include <array>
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
