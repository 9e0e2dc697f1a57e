/*
 * Serves reads from bytes held in memory, advancing a position until nothing is left and 0 comes
 * back.
 */
#include "console/streams.h"

#include <algorithm>
#include <cstring>

namespace classno {

std::size_t StringInput::Read(std::uint8_t* buffer, std::size_t size) {
  const std::size_t count = std::min(size, data_.size() - position_);
  std::memcpy(buffer, data_.data() + position_, count);
  position_ += count;
  return count;
}

}  // namespace classno
