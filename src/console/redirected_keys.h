// Keys from a redirected standard input.
//
// The bytes of the input are translated into the keys the line editor reads:
// a lead byte takes the byte after it into one double-byte character (no
// other byte begins a two-byte code here), CR ends a line and so does LF,
// except an LF directly after the CR that ended the previous line, which is
// part of that line end and is dropped. The input is read a chunk at a time,
// so memory stays flat however long the input runs without a line end.
// Every key of a redirected input is there from the start, so the line
// editor puts typed characters from this source into the line only when its
// batch is full or before an editing code (see LineEditor).
#ifndef CLASSNO_CONSOLE_REDIRECTED_KEYS_H_
#define CLASSNO_CONSOLE_REDIRECTED_KEYS_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "console/keys.h"
#include "console/streams.h"

namespace classno {

class RedirectedKeySource : public KeySource {
 public:
  static constexpr std::size_t kChunkSize = 4096;

  // `input` must outlive this source.
  explicit RedirectedKeySource(ByteInput& input) : input_(input) {}

  // With `wait`, reads the input as needed and always gives a key; at the end
  // of the input Key::EndOfInput(), again on every later call. Without
  // `wait`, gives a key only when the bytes already read hold one, and never
  // reads (so nothing blocks).
  std::optional<Key> NextKey(bool wait) override;
  bool KeysThereFromTheStart() const override { return true; }

 private:
  // Makes at least one unread byte available; false at the end of the input.
  bool Fill(bool wait);

  ByteInput& input_;
  std::array<std::uint8_t, kChunkSize> buffer_{};
  std::size_t position_ = 0;
  std::size_t size_ = 0;
  bool at_end_ = false;
  bool after_line_end_cr_ = false;  // the last byte was a CR that ended a line
};

}  // namespace classno

#endif  // CLASSNO_CONSOLE_REDIRECTED_KEYS_H_
