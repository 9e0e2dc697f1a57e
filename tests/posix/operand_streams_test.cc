// Operands in the locale's codeset, handed on in Shift-JIS.
#include "posix/operand_streams.h"

#include <gtest/gtest.h>

#include <string>

#include "posix/charset.h"

namespace classno {
namespace {

TEST(OperandInShiftJis, CharactersOfTheCodesetBecomeTheirShiftJisForm) {
  struct Case {
    const char* codeset;
    std::string bytes;
    std::string shift_jis;
  };
  const Case cases[] = {
      {"UTF-8", "1..23", "1..23"},
      // ２３ and －５.
      {"UTF-8", "\xEF\xBC\x92\xEF\xBC\x93", "\x82\x51\x82\x52"},
      {"UTF-8", "\xEF\xBC\x8D\xEF\xBC\x95", "\x81\x7C\x82\x54"},
      {"EUC-JP", "\xA3\xB2\xA3\xB3", "\x82\x51\x82\x52"},
      // No Shift-JIS form, no character, a character cut short: 0xFE each.
      {"UTF-8", "2\xC3\xA9" "3", "2\xFE" "3"},
      {"UTF-8", "2\xFF" "3", "2\xFE" "3"},
      {"UTF-8", "23\xE3\x81", "23\xFE\xFE"},
      {"UTF-8", "", ""},
  };
  for (const Case& c : cases) {
    const Charset charset(c.codeset);
    ASSERT_TRUE(charset.Ok()) << c.codeset;
    EXPECT_EQ(OperandInShiftJis(c.bytes, charset), c.shift_jis) << c.codeset << " " << c.bytes;
  }
}

}  // namespace
}  // namespace classno
