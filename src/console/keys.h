// Key codes as the line editor receives them, and where they come from.
#ifndef CLASSNO_CONSOLE_KEYS_H_
#define CLASSNO_CONSOLE_KEYS_H_

#include <cstdint>
#include <optional>

namespace classno {

// Editing codes.
enum EditCode : std::uint8_t {
  kEditWordLeft = 0x02,      // CTRL+B
  kEditBreak = 0x03,         // CTRL+C
  kEditKillToEnd = 0x05,     // CTRL+E
  kEditWordRight = 0x06,     // CTRL+F
  kEditBackspace = 0x08,
  kEditTab = 0x09,
  kEditLineFeed = 0x0A,
  kEditHome = 0x0B,
  kEditEnd = 0x0E,
  kEditReturn = 0x0D,
  kEditInsert = 0x12,
  kEditLabelRow = 0x14,      // CTRL+T
  kEditKillLine = 0x15,      // ESC
  kEditRight = 0x1C,
  kEditLeft = 0x1D,
  kEditUp = 0x1E,
  kEditDown = 0x1F,
  kEditDelete = 0x7F,
  kEditRollUp = 0x18,
  kEditRollDown = 0x19,
};

// The escape byte: typed, the ESC key; from a terminal, also the first byte
// of each control sequence it sends (a key's sequence, a reply).
constexpr std::uint8_t kEscape = 0x1B;

// The bytes below 0x20 that are typed as ordinary characters (the console
// shows them as glyphs) rather than taken as editing codes: 0x01, 0x04,
// 0x0F..0x11, 0x13 and 0x16..0x1A.
constexpr bool IsOrdinaryControl(std::uint8_t byte) {
  return byte == 0x01 || byte == 0x04 || (byte >= 0x0F && byte <= 0x11) || byte == 0x13 ||
         (byte >= 0x16 && byte <= 0x1A);
}

struct Key {
  enum class Kind : std::uint8_t {
    kCharacter,   // an ordinary character: bytes[0..length)
    kEdit,        // an editing code 0x01..0x7F in `code`
    kFunction,    // function key `code` (0x20..0x33)
    kBell,        // sounds the bell and is otherwise dropped
    kEndOfInput,  // the key source is exhausted
  };
  Kind kind = Kind::kCharacter;
  std::uint8_t code = 0;
  std::uint8_t bytes[2] = {0, 0};
  std::uint8_t length = 0;

  static Key Character(std::uint8_t byte) { return Key{Kind::kCharacter, 0, {byte, 0}, 1}; }
  static Key Character(std::uint8_t lead, std::uint8_t trail) {
    return Key{Kind::kCharacter, 0, {lead, trail}, 2};
  }
  static Key Edit(std::uint8_t code) { return Key{Kind::kEdit, code, {0, 0}, 0}; }
  static Key Function(std::uint8_t number) { return Key{Kind::kFunction, number, {0, 0}, 0}; }
  static Key BellOnly() { return Key{Kind::kBell, 0, {0, 0}, 0}; }
  static Key EndOfInput() { return Key{Kind::kEndOfInput, 0, {0, 0}, 0}; }
  friend bool operator==(const Key&, const Key&) = default;
};

class KeySource {
 public:
  virtual ~KeySource() = default;
  // The next key. With `wait`, blocks until one arrives (or the source ends);
  // without, gives nothing unless a key is already waiting.
  virtual std::optional<Key> NextKey(bool wait) = 0;
  // Throws away keys typed ahead.
  virtual void DiscardTypeAhead() {}
  // Every key is there from the start (a redirected input), rather than
  // arriving as it is typed.
  virtual bool KeysThereFromTheStart() const { return false; }
};

}  // namespace classno

#endif  // CLASSNO_CONSOLE_KEYS_H_
