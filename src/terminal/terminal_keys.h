// Keys typed in a terminal, decoded into the console's key codes.
//
//   Backspace (0x7F or 0x08)        editing code 0x08
//   Delete                          0x7F
//   Left, Right, Up, Down           0x1D, 0x1C, 0x1E, 0x1F
//   Home / End                      0x0B / 0x0E
//   Insert                          0x12
//   Page Up / Page Down             0x18 / 0x19
//   F1..F10 / Shift+F1..F10         function keys 0x20..0x29 / 0x2A..0x33
//   ESC alone (nothing follows      0x15
//     within kEscapeTimeOutMs)
//   ESC followed by ESC             0x15, and the second ESC begins anew
//   CTRL+letters and the other      0x02, 0x03, 0x05..0x0E, 0x12, 0x14, 0x15,
//     bytes below 0x20                0x1C..0x1F are editing codes;
//                                     0x01, 0x04, 0x0F..0x11, 0x13, 0x16..0x1A
//                                     are ordinary characters; 0x00 is dropped
//   printable ASCII                 ordinary characters
//   other characters                converted to code page 932; one without
//                                     such a form, or a byte that is no
//                                     character, sounds the bell
//
// The sequences of xterm, VT220, rxvt and the Linux console are understood,
// in their CSI (ESC [) and SS3 (ESC O) forms, with modifier parameters (only
// Shift on a function key counts; other modifiers are ignored) and the
// keypad's application mode. ESC [23~ and ESC [24~ are Shift+F1 and Shift+F2
// (F11 and F12 on keyboards that have them; the console has no such keys).
// Any other sequence, and ALT with a key (ESC and a character), is dropped
// whole; a sequence whose rest does not follow within kEscapeTimeOutMs is
// dropped as far as it came.
//
// A bracketed paste (ESC [200~ ... ESC [201~) is typed: its characters are
// ordinary characters, TAB is the editing code 0x09, a line end (CR, LF or
// CR LF) is RETURN, so each pasted line is finished and the rest waits,
// typed ahead, for the next prompts, and CTRL+C is the break; every other
// control byte or sequence inside it is dropped. A paste whose end marker
// does not come within kPasteTimeOutMs of silence ends there, and keys are
// taken as keys again.
#ifndef CLASSNO_TERMINAL_TERMINAL_KEYS_H_
#define CLASSNO_TERMINAL_TERMINAL_KEYS_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "console/keys.h"
#include "terminal/glyphs.h"
#include "terminal/terminal.h"

namespace classno {

class TerminalKeySource : public KeySource {
 public:
  static constexpr int kEscapeTimeOutMs = 50;
  static constexpr int kPasteTimeOutMs = 200;

  // `type_ahead`: bytes read from the terminal before (during the console
  // set-up); they are decoded first. `terminal` and `charset` must outlive
  // the source.
  TerminalKeySource(Terminal& terminal, const Glyphs& charset, std::string type_ahead = {});

  // With `wait`, blocks until a key arrives; gives nothing when a signal
  // woke the wait, so the caller can act on it (the signal is not acted on
  // here) and wait again. The rest of a sequence or character that has
  // begun is waited for without waking (up to kEscapeTimeOutMs): its bytes
  // are never split by a signal. Without `wait`, gives a key only when its
  // first byte is already waiting. Inside a paste a wait that finds nothing
  // for kPasteTimeOutMs ends the paste and goes on waiting. At a hung-up
  // terminal every call gives Key::EndOfInput().
  std::optional<Key> NextKey(bool wait) override;

  // Drops the bytes read but not decoded, and those the terminal holds.
  void DiscardTypeAhead() override;
  // Bytes read from the terminal elsewhere (among the replies of a cursor
  // position request): they are decoded after those already read.
  void AddTypeAhead(std::string_view bytes) { buffer_.append(bytes); }

 private:
  enum class Fetch : std::uint8_t { kByte, kNone, kWoken, kEnd };

  // The next byte into `byte`: from the bytes already read, else from the
  // terminal within `timeout_ms`.
  Fetch NextByte(int timeout_ms, Terminal::Wake wake, std::uint8_t& byte);
  // Fetches the next byte of a sequence or character that has begun; a
  // signal meanwhile does not end the wait.
  bool FollowingByte(std::uint8_t& byte);
  // Gives back the last `count` bytes taken during the current key.
  void StepBack(std::size_t count);

  // The key that begins with `byte`, or nothing (dropped bytes).
  std::optional<Key> Decode(std::uint8_t byte);
  std::optional<Key> DecodeEscape();
  std::optional<Key> DecodeCsi();
  std::optional<Key> DecodeSs3();
  std::optional<Key> DecodeCharacter(std::uint8_t first);

  Terminal& terminal_;
  const Glyphs& charset_;
  std::string buffer_;  // read from the terminal, not yet decoded
  std::size_t position_ = 0;
  bool in_paste_ = false;
  // The last byte decoded was a CR that ended a pasted line: an LF directly
  // after it belongs to the same line end.
  bool after_pasted_cr_ = false;
  bool at_end_ = false;
};

}  // namespace classno

#endif  // CLASSNO_TERMINAL_TERMINAL_KEYS_H_
