// Text: a Shift-JIS byte string, written byte for byte as stored.
#ifndef CLASSNO_RUNTIME_TEXT_H_
#define CLASSNO_RUNTIME_TEXT_H_

#include <cstdint>
#include <string>
#include <string_view>

namespace classno {

using Text = std::string_view;

// A lead byte and the byte after it form one double-byte character, two
// columns wide. The test looks at the lead byte alone.
constexpr bool IsLeadByte(std::uint8_t byte) {
  return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
}
constexpr bool IsLeadByte(char byte) {
  return IsLeadByte(static_cast<std::uint8_t>(byte));
}

}  // namespace classno

#endif  // CLASSNO_RUNTIME_TEXT_H_
