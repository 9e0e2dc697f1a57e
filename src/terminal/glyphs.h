// The characters of the screen as the terminal shows and types them: the
// glyph the terminal is sent for each cell, and the code page 932 form of a
// character typed in the terminal's character set. Charset makes them with
// the system's converters; the screen's back end and the key decoding need
// no more than this.
#ifndef CLASSNO_TERMINAL_GLYPHS_H_
#define CLASSNO_TERMINAL_GLYPHS_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "runtime/text.h"

namespace classno {

// What the terminal is sent for one character of the screen.
struct Glyph {
  std::string bytes;  // in the terminal's character set
  // The terminal surely draws it at the width the screen gives it (one cell
  // for a single-byte character, two for a double-byte one). Otherwise (East
  // Asian ambiguous width, say) the drawing must not rely on its width.
  bool width_certain = true;
  // Two narrow glyphs, one in each cell, so it keeps two cells on any
  // terminal: a double-byte code without a character, as its two bytes
  // taken one by one; a character the terminal's character set lacks, as
  // two "?".
  bool split = false;
};

// One character typed in the terminal's character set.
struct TypedCharacter {
  enum class Status : std::uint8_t {
    kCharacter,    // `cp932` holds its one or two Shift-JIS bytes
    kNoCp932Form,  // a valid character that code page 932 lacks
    kInvalid,      // not a character of the terminal's character set
    kIncomplete,   // the bytes so far begin a character; more are needed
  };
  Status status;
  std::size_t consumed;  // bytes of the input that the result stands for
  std::uint8_t cp932[2];
  std::uint8_t length;  // of cp932
};

class Glyphs {
 public:
  virtual ~Glyphs() = default;

  // The glyph of a single-byte cell.
  const Glyph& Single(std::uint8_t byte) const { return singles_[byte]; }
  // The glyph of a double-byte cell (both halves together). Made anew on
  // every call, without allocating (a glyph's few bytes fit in the string's
  // own storage), so drawing a report needs no memory.
  virtual Glyph Double(std::uint8_t lead, std::uint8_t trail) const = 0;

  // Shift-JIS `text` as the terminal is sent it: `put` receives the bytes
  // of one glyph at a time (a std::string_view), a lead byte and the byte
  // after it as one double-byte glyph; with `line_ends_act`, a CR or LF of
  // the text as itself instead of its glyph, so it keeps its effect. Needs
  // no memory.
  template <typename Put>
  void ForEachGlyph(std::string_view text, bool line_ends_act, Put&& put) const {
    for (std::size_t i = 0; i < text.size(); ++i) {
      const auto byte = static_cast<std::uint8_t>(text[i]);
      if (line_ends_act && (byte == '\r' || byte == '\n')) {
        put(text.substr(i, 1));
      } else if (IsLeadByte(byte) && i + 1 < text.size()) {
        put(std::string_view(Double(byte, static_cast<std::uint8_t>(text[++i])).bytes));
      } else {
        put(std::string_view(Single(byte).bytes));
      }
    }
  }

  // Decodes the character that begins `bytes` (bytes[0] >= 0x80; the bytes
  // below 0x80 are ASCII and the key decoding handles them). Requires a
  // non-empty input.
  virtual TypedCharacter Decode(std::string_view bytes) const = 0;

 protected:
  // The glyph of every single byte, made once.
  std::array<Glyph, 256> singles_{};
};

}  // namespace classno

#endif  // CLASSNO_TERMINAL_GLYPHS_H_
