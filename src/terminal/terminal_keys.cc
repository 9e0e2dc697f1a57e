#include "terminal/terminal_keys.h"

#include <array>
#include <utility>
#include <vector>

#include "runtime/text.h"

namespace classno {
namespace {

constexpr std::size_t kReadChunk = 256;
// A parameter string longer than this is no key; it is read to its end and
// dropped.
constexpr std::size_t kMaxParameters = 32;
constexpr std::size_t kMaxCharacterBytes = 8;

constexpr std::uint8_t kFirstFunction = 0x20;         // F1
constexpr std::uint8_t kFirstShiftedFunction = 0x2A;  // Shift+F1

Key FunctionKey(int number, bool shift) {
  // number 1..10
  return Key::Function(static_cast<std::uint8_t>(
      (shift ? kFirstShiftedFunction : kFirstFunction) + number - 1));
}

// The numbers of a parameter string "p1;p2;..." (a sub-parameter after ':'
// is ignored; an empty parameter is 0).
std::vector<int> Numbers(std::string_view parameters) {
  std::vector<int> numbers;
  if (parameters.empty()) return numbers;
  int value = 0;
  bool in_sub = false;
  for (char c : parameters) {
    if (c == ';') {
      numbers.push_back(value);
      value = 0;
      in_sub = false;
    } else if (c == ':') {
      in_sub = true;
    } else if (c >= '0' && c <= '9' && !in_sub) {
      if (value < 100000) value = value * 10 + (c - '0');
    }
  }
  numbers.push_back(value);
  return numbers;
}

// Shift in an xterm modifier parameter (1 + bit 0 Shift, bit 1 Alt, ...).
bool ShiftIn(const std::vector<int>& numbers) {
  return numbers.size() >= 2 && numbers[1] >= 2 && ((numbers[1] - 1) & 1) != 0;
}

// The keys of the cursor and editing block that CSI and SS3 share.
std::optional<Key> CursorKey(std::uint8_t last) {
  switch (last) {
    case 'A': return Key::Edit(kEditUp);
    case 'B': return Key::Edit(kEditDown);
    case 'C': return Key::Edit(kEditRight);
    case 'D': return Key::Edit(kEditLeft);
    case 'H': return Key::Edit(kEditHome);
    case 'F': return Key::Edit(kEditEnd);
    default: return std::nullopt;
  }
}

// ESC [ n ~ (VT220, the Linux console, rxvt and xterm); `shift` from the
// modifier or rxvt's final byte.
std::optional<Key> TildeKey(int number, bool shift) {
  switch (number) {
    case 1: case 7: return Key::Edit(kEditHome);
    case 2: return Key::Edit(kEditInsert);
    case 3: return Key::Edit(kEditDelete);
    case 4: case 8: return Key::Edit(kEditEnd);
    case 5: return Key::Edit(kEditRollUp);
    case 6: return Key::Edit(kEditRollDown);
    default: break;
  }
  // F1..F10 and, as the VT220 numbers them, F11..F20 = Shift+F1..F10.
  static constexpr std::array<int, 10> kPlain = {11, 12, 13, 14, 15, 17, 18, 19, 20, 21};
  static constexpr std::array<int, 10> kShifted = {23, 24, 25, 26, 28, 29, 31, 32, 33, 34};
  for (int i = 0; i < 10; ++i) {
    if (number == kPlain[static_cast<std::size_t>(i)]) return FunctionKey(i + 1, shift);
    if (number == kShifted[static_cast<std::size_t>(i)]) {
      // Shift with F11 or F12 of a keyboard that has them is no key here.
      if (shift) return std::nullopt;
      return FunctionKey(i + 1, true);
    }
  }
  return std::nullopt;
}

}  // namespace

TerminalKeySource::TerminalKeySource(Terminal& terminal, const Glyphs& charset,
                                     std::string type_ahead)
    : terminal_(terminal), charset_(charset), buffer_(std::move(type_ahead)) {}

TerminalKeySource::Fetch TerminalKeySource::NextByte(int timeout_ms, Terminal::Wake wake,
                                                     std::uint8_t& byte) {
  if (position_ < buffer_.size()) {
    byte = static_cast<std::uint8_t>(buffer_[position_++]);
    return Fetch::kByte;
  }
  if (at_end_) return Fetch::kEnd;
  std::uint8_t chunk[kReadChunk];
  const Terminal::ReadResult result = terminal_.Read(chunk, sizeof chunk, timeout_ms, wake);
  switch (result.status) {
    case Terminal::ReadStatus::kData:
      buffer_.append(reinterpret_cast<const char*>(chunk), result.count);
      byte = static_cast<std::uint8_t>(buffer_[position_++]);
      return Fetch::kByte;
    case Terminal::ReadStatus::kTimeOut:
      return Fetch::kNone;
    case Terminal::ReadStatus::kWoken:
      return Fetch::kWoken;
    case Terminal::ReadStatus::kEnd:
      break;
  }
  at_end_ = true;
  return Fetch::kEnd;
}

bool TerminalKeySource::FollowingByte(std::uint8_t& byte) {
  return NextByte(kEscapeTimeOutMs, Terminal::Wake::kNotBySignal, byte) == Fetch::kByte;
}

// Every byte decoded in one call of NextKey is still in the buffer.
void TerminalKeySource::StepBack(std::size_t count) { position_ -= count; }

std::optional<Key> TerminalKeySource::NextKey(bool wait) {
  // Decoded bytes are dropped between keys only, so a decoding can always
  // step back within its own bytes.
  buffer_.erase(0, position_);
  position_ = 0;
  for (;;) {
    std::uint8_t byte = 0;
    // Inside a paste a wait gives up after a silence, which ends the paste.
    const int timeout_ms = !wait ? 0 : in_paste_ ? kPasteTimeOutMs : -1;
    switch (NextByte(timeout_ms, Terminal::Wake::kBySignal, byte)) {
      case Fetch::kByte:
        break;
      case Fetch::kEnd:
        return Key::EndOfInput();
      case Fetch::kNone:
        if (wait) {
          in_paste_ = false;
          continue;
        }
        return std::nullopt;
      case Fetch::kWoken:
        return std::nullopt;
    }
    if (std::optional<Key> key = Decode(byte)) return key;
    // Dropped bytes: on to the next key, which with `wait` may block.
  }
}

void TerminalKeySource::DiscardTypeAhead() {
  buffer_.clear();
  position_ = 0;
  in_paste_ = false;
  after_pasted_cr_ = false;
  terminal_.DiscardInput();
}

std::optional<Key> TerminalKeySource::Decode(std::uint8_t byte) {
  const bool after_pasted_cr = std::exchange(after_pasted_cr_, false);
  if (byte == kEscape) return DecodeEscape();
  if (byte >= 0x80) return DecodeCharacter(byte);
  if (byte >= 0x20 && byte < 0x7F) return Key::Character(byte);
  if (IsOrdinaryControl(byte)) return Key::Character(byte);
  if (in_paste_) {
    // Pasted lines are finished one by one, as if typed; TAB still makes
    // blanks and CTRL+C still breaks. Other controls would edit the text
    // pasted so far and are dropped.
    switch (byte) {
      case '\r':
        after_pasted_cr_ = true;
        return Key::Edit(kEditReturn);
      case '\n':
        if (after_pasted_cr) return std::nullopt;  // the LF of CR LF
        return Key::Edit(kEditReturn);
      case kEditTab:
      case kEditBreak:
        return Key::Edit(byte);
      default:
        return std::nullopt;
    }
  }
  if (byte == 0x00) return std::nullopt;
  if (byte == 0x7F || byte == 0x08) return Key::Edit(kEditBackspace);
  return Key::Edit(byte);  // the editing codes 0x02..0x1F
}

std::optional<Key> TerminalKeySource::DecodeEscape() {
  std::uint8_t next = 0;
  if (!FollowingByte(next)) {
    if (in_paste_) return std::nullopt;
    return Key::Edit(kEditKillLine);  // ESC alone
  }
  if (next == '[') return DecodeCsi();
  if (next == 'O') return DecodeSs3();
  if (next == kEscape) {
    StepBack(1);
    if (in_paste_) return std::nullopt;
    return Key::Edit(kEditKillLine);
  }
  // ALT with a key: dropped, a multibyte character whole.
  if (next >= 0x80) DecodeCharacter(next);
  return std::nullopt;
}

std::optional<Key> TerminalKeySource::DecodeCsi() {
  std::uint8_t byte = 0;
  if (!FollowingByte(byte)) return std::nullopt;
  if (byte == '[') {
    // The Linux console's F1..F5: ESC [ [ A..E.
    if (!FollowingByte(byte)) return std::nullopt;
    if (in_paste_ || byte < 'A' || byte > 'E') return std::nullopt;
    return FunctionKey(byte - 'A' + 1, false);
  }
  std::string parameters;
  bool intermediate = false;
  std::uint8_t last = 0;
  for (;;) {
    if (byte >= 0x30 && byte <= 0x3F) {
      if (parameters.size() < kMaxParameters) parameters += static_cast<char>(byte);
    } else if (byte == '$' && !intermediate) {
      last = byte;  // rxvt: Shift with an editing or function key
      break;
    } else if (byte >= 0x20 && byte <= 0x2F) {
      intermediate = true;
    } else if (byte >= 0x40 && byte <= 0x7E) {
      last = byte;
      break;
    } else {
      // Not part of a sequence: the sequence so far is dropped and this
      // byte begins the next key.
      StepBack(1);
      return std::nullopt;
    }
    if (!FollowingByte(byte)) return std::nullopt;
  }
  if (intermediate || parameters.size() >= kMaxParameters) return std::nullopt;
  if (!parameters.empty() && (parameters[0] < '0' || parameters[0] > ';')) {
    return std::nullopt;  // a private parameter string (a report, not a key)
  }
  const std::vector<int> numbers = Numbers(parameters);
  const int first = numbers.empty() ? 0 : numbers[0];

  if (last == '~' && first == 200) {
    in_paste_ = true;
    return std::nullopt;
  }
  if (last == '~' && first == 201) {
    in_paste_ = false;
    return std::nullopt;
  }
  if (in_paste_) return std::nullopt;

  switch (last) {
    case '~':
      return TildeKey(first, ShiftIn(numbers));
    case '^':  // rxvt: Control
      return TildeKey(first, false);
    case '$':  // rxvt: Shift
    case '@':  // rxvt: Control and Shift
      return TildeKey(first, true);
    case 'P': case 'Q': case 'R': case 'S':
      // xterm's F1..F4 with a modifier: ESC [1;2P. (ESC [ row;column R is
      // also a cursor position report; only row 1 can be taken for F3.)
      if (first > 1) return std::nullopt;
      return FunctionKey(last - 'P' + 1, ShiftIn(numbers));
    default:
      return CursorKey(last);
  }
}

std::optional<Key> TerminalKeySource::DecodeSs3() {
  std::uint8_t byte = 0;
  if (!FollowingByte(byte)) return std::nullopt;
  std::string parameters;
  while (byte >= 0x30 && byte <= 0x3F) {
    if (parameters.size() < kMaxParameters) parameters += static_cast<char>(byte);
    if (!FollowingByte(byte)) return std::nullopt;
  }
  if (byte < 0x40 || byte > 0x7E) {
    StepBack(1);
    return std::nullopt;
  }
  if (in_paste_) return std::nullopt;
  // Older terminals put the modifier alone: ESC O 2 P.
  std::vector<int> numbers = Numbers(parameters);
  if (numbers.size() == 1) numbers.insert(numbers.begin(), 1);
  if (byte >= 'P' && byte <= 'S') return FunctionKey(byte - 'P' + 1, ShiftIn(numbers));
  // The keypad in application mode.
  if (byte == 'M') return Key::Edit(kEditReturn);
  if (byte >= 'p' && byte <= 'y') return Key::Character(static_cast<std::uint8_t>('0' + byte - 'p'));
  switch (byte) {
    case 'j': return Key::Character('*');
    case 'k': return Key::Character('+');
    case 'l': return Key::Character(',');
    case 'm': return Key::Character('-');
    case 'n': return Key::Character('.');
    case 'o': return Key::Character('/');
    case 'X': return Key::Character('=');
    default: return CursorKey(byte);
  }
}

std::optional<Key> TerminalKeySource::DecodeCharacter(std::uint8_t first) {
  std::string bytes(1, static_cast<char>(first));
  for (;;) {
    const TypedCharacter typed = charset_.Decode(bytes);
    if (typed.status != TypedCharacter::Status::kIncomplete) {
      // Bytes beyond the character begin the next key.
      StepBack(bytes.size() - typed.consumed);
    }
    switch (typed.status) {
      case TypedCharacter::Status::kCharacter:
        if (typed.length == 2 && IsLeadByte(typed.cp932[0])) {
          return Key::Character(typed.cp932[0], typed.cp932[1]);
        }
        if (typed.length == 1 && ((typed.cp932[0] >= 0x20 && typed.cp932[0] < 0x7F) ||
                                  (typed.cp932[0] >= 0xA1 && typed.cp932[0] <= 0xDF))) {
          return Key::Character(typed.cp932[0]);
        }
        return Key::BellOnly();
      case TypedCharacter::Status::kNoCp932Form:
      case TypedCharacter::Status::kInvalid:
        return Key::BellOnly();
      case TypedCharacter::Status::kIncomplete:
        break;
    }
    std::uint8_t byte = 0;
    if (bytes.size() >= kMaxCharacterBytes || !FollowingByte(byte)) return Key::BellOnly();
    bytes += static_cast<char>(byte);
  }
}

}  // namespace classno
