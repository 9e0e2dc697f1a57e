// The program's own texts in UTF-8 without a converter, for the reports
// that must be read when none can be had: memory ran out before the C
// library could load the converter of code page 932, and a terminal or a
// stream that takes UTF-8 still gets readable text.
//
// Known are ASCII, the half-width katakana (0xA1..0xDF, at their fixed
// place in Unicode) and the double-byte characters of every text of
// messages.h and its message table, converted in advance. Any other
// character shows as "?" in each of its cells, and so does a control byte
// other than CR and LF: no byte of a text acts on a terminal.
#ifndef CLASSNO_RUNTIME_MESSAGES_UTF8_H_
#define CLASSNO_RUNTIME_MESSAGES_UTF8_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "runtime/text.h"

namespace classno {

// `point` in UTF-8 at `out` (room for 4 bytes); the bytes written.
// Requires: a Unicode scalar value.
std::size_t PutUtf8(char32_t point, char* out);

// The Unicode code point of the double-byte character `lead` `trail` when
// a text of the program uses it; none otherwise.
std::optional<char32_t> OwnDoubleByteCodePoint(std::uint8_t lead, std::uint8_t trail);

// One character's UTF-8 bytes (or the "?" of each of its cells).
struct Utf8Piece {
  char bytes[4] = {};
  std::size_t size = 0;
  std::string_view View() const { return {bytes, size}; }
};

// The piece of the character that begins at text[at], and the index after
// it. Requires: at < text.size().
std::size_t NextUtf8Piece(Text text, std::size_t at, Utf8Piece& piece);

// Gives `put` (a std::string_view each) the UTF-8 of `text` (Shift-JIS),
// piece by piece. Needs no memory.
template <typename Put>
void ForEachUtf8Piece(Text text, Put&& put) {
  Utf8Piece piece;
  for (std::size_t at = 0; at < text.size();) {
    at = NextUtf8Piece(text, at, piece);
    put(piece.View());
  }
}

}  // namespace classno

#endif  // CLASSNO_RUNTIME_MESSAGES_UTF8_H_
