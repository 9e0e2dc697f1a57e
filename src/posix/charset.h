// Characters between the program's Shift-JIS (code page 932) bytes and the
// terminal's character set.
//
// The terminal's character set is the codeset of the locale (LC_ALL,
// LC_CTYPE or LANG) when that is ASCII-compatible, and UTF-8 otherwise and
// in the C and POSIX locales. Conversions go through Unicode code points
// with iconv.
//
// Every cell of the screen gets a visible glyph, so no byte of a line ever
// reaches the terminal as a control sequence:
//   - a byte 0x00..0x1F shows as its control picture U+2400..U+241F
//     (for example 0x01 as U+2401, SYMBOL FOR START OF HEADING);
//   - 0x7F shows as U+2421, SYMBOL FOR DELETE;
//   - a byte without a single-byte character (0x80, 0xA0, 0xFD..0xFF, and a
//     lead byte shown alone) shows as U+2426, SYMBOL FOR SUBSTITUTE FORM TWO;
//   - a double-byte code without a character shows as the glyphs of its two
//     bytes taken one by one (U+2426 for the lead byte).
// These pictures are narrow in every terminal. A character set that lacks
// them shows "?" instead, and so does one whose bytes for a character
// would hold a control byte (0x00..0x1F, 0x7F): no glyph ever carries one.
// A double-byte character that the character set lacks shows as two "?",
// one in each of its cells.
//
// A converter that cannot be opened for lack of memory is memory running
// out (std::bad_alloc), never a character set without the characters.
#ifndef CLASSNO_POSIX_CHARSET_H_
#define CLASSNO_POSIX_CHARSET_H_

#include <iconv.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "terminal/glyphs.h"
#include "runtime/text.h"

namespace classno {

class Charset final : public Glyphs {
 public:
  // The codeset of the locale given by the environment (without changing the
  // program's own locale), when it is ASCII-compatible; UTF-8 in the C and
  // POSIX locales, for a codeset that is not ASCII-compatible (UTF-16,
  // UTF-32, UTF-7, EBCDIC, ...), or when the locale is not installed and
  // its name gives no usable codeset. Throws std::bad_alloc when memory
  // runs out on the way.
  static std::string LocaleCodeset();

  // Whether `codeset` (an iconv name) writes every ASCII character, the
  // control characters included, as the one byte of the same value (so the
  // terminal reads the program's control sequences as they are meant, and
  // ASCII text as ASCII). False for a name iconv does not know. Throws
  // std::bad_alloc when the converter cannot be opened for lack of memory.
  static bool AsciiCompatible(const std::string& codeset);
  // Whether iconv knows `codeset` in both directions. Throws std::bad_alloc
  // as AsciiCompatible does.
  static bool Known(const std::string& codeset);

  // Converts between code page 932 and `codeset` (an iconv name). Without
  // the converters (Ok() false: the system has none for these character
  // sets) only ASCII is shown and typed. Throws std::bad_alloc when a
  // converter cannot be opened for lack of memory.
  explicit Charset(const std::string& codeset);
  ~Charset();
  Charset(const Charset&) = delete;
  Charset& operator=(const Charset&) = delete;

  bool Ok() const { return ok_; }
  bool IsUtf8() const { return utf8_; }

  Glyph Double(std::uint8_t lead, std::uint8_t trail) const override;
  TypedCharacter Decode(std::string_view bytes) const override;

  // The Unicode code point of a code page 932 character (1 or 2 bytes), if
  // it has one.
  std::optional<char32_t> ToCodePoint(const std::uint8_t* bytes, std::size_t length) const;

 private:
  // `point` in the terminal's character set, if it has the character.
  std::optional<std::string> Encode(char32_t point) const;
  Glyph MakeSingle(std::uint8_t byte) const;
  void CloseConverters();

  bool ok_ = false;
  bool utf8_ = false;
  iconv_t cp932_to_ucs_ = reinterpret_cast<iconv_t>(-1);
  iconv_t ucs_to_cp932_ = reinterpret_cast<iconv_t>(-1);
  iconv_t ucs_to_terminal_ = reinterpret_cast<iconv_t>(-1);
  iconv_t terminal_to_ucs_ = reinterpret_cast<iconv_t>(-1);
};

// Whether a terminal draws `point` two cells wide everywhere (the wide and
// full-width characters of Unicode: kana, CJK ideographs, Hangul, full-width
// forms).
bool SurelyWide(char32_t point);

}  // namespace classno

#endif  // CLASSNO_POSIX_CHARSET_H_
