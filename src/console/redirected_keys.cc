#include "console/redirected_keys.h"

#include "runtime/text.h"

namespace classno {

namespace {

constexpr std::uint8_t kCarriageReturn = 0x0D;
constexpr std::uint8_t kLineFeed = 0x0A;
constexpr std::uint8_t kBellByte = 0xFE;

// The key of one byte that is not a lead byte (CR and LF are handled by the
// caller).
Key SingleByteKey(std::uint8_t byte) {
  // A zero byte stands for the character 0xFE, which cannot be typed.
  if (byte == 0x00) return Key::Character(0xFE);
  if (byte == kBellByte) return Key::BellOnly();
  if (byte == kEscape) return Key::Edit(kEditKillLine);
  if (byte < 0x20 && !IsOrdinaryControl(byte)) return Key::Edit(byte);
  // Everything else (the ordinary control bytes, 0x7F, 0x80 and 0xFF
  // included) is an ordinary character.
  return Key::Character(byte);
}

}  // namespace

bool RedirectedKeySource::Fill(bool wait) {
  if (position_ < size_) return true;
  if (at_end_ || !wait) return false;
  position_ = 0;
  size_ = input_.Read(buffer_.data(), buffer_.size());
  if (size_ == 0) at_end_ = true;
  return size_ > 0;
}

std::optional<Key> RedirectedKeySource::NextKey(bool wait) {
  for (;;) {
    if (!Fill(wait)) {
      if (at_end_) return Key::EndOfInput();
      return std::nullopt;
    }
    const std::uint8_t byte = buffer_[position_];
    if (byte == kLineFeed && after_line_end_cr_) {
      // The LF of a CR LF line end.
      ++position_;
      after_line_end_cr_ = false;
      continue;
    }
    if (IsLeadByte(byte)) {
      if (position_ + 1 == size_ && !wait) return std::nullopt;
      ++position_;
      after_line_end_cr_ = false;
      // Whatever byte follows is the second byte; a lead byte that ends the
      // input stands alone.
      if (!Fill(true)) return Key::Character(byte);
      return Key::Character(byte, buffer_[position_++]);
    }
    ++position_;
    after_line_end_cr_ = byte == kCarriageReturn;
    if (byte == kCarriageReturn || byte == kLineFeed) return Key::Edit(kEditReturn);
    return SingleByteKey(byte);
  }
}

}  // namespace classno
