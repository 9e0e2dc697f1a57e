// The program's own texts in UTF-8 without a converter: the same bytes as
// the C library's conversion for every text, and "?" for what is not known.
#include "runtime/messages_utf8.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "iconv_text.h"
#include "runtime/messages.h"

namespace classno {
namespace {

std::string InUtf8(Text text) {
  std::string utf8;
  ForEachUtf8Piece(text, [&utf8](std::string_view piece) { utf8 += piece; });
  return utf8;
}

// Every text of the program, converted in advance, reads as the C library
// converts it: the message table's and those the dialogue and the ending
// show.
TEST(MessagesUtf8, EveryTextAsTheConverterHasIt) {
  std::vector<Text> texts = {kBannerLine1,    kBannerLine2,   kBannerLine3, kBannerLine4,
                             kInputLimit,     kGrundzahl,     kPrimeLine,   kClassNumberLabel,
                             kRetypeRequest,  kPressAnyKey,   kModuleLabel, kModuleName,
                             kAtAddress,      kBreakText,     kLineEndBytes};
  for (int code = 0; code <= 0xFFFF; ++code) {
    if (const std::optional<Text> text = LookUpMessage(static_cast<std::uint16_t>(code))) {
      texts.push_back(*text);
    }
  }
  for (const Text text : texts) EXPECT_EQ(InUtf8(text), testing::Utf8FromCp932(std::string(text))) << testing::Utf8FromCp932(std::string(text));
}

TEST(MessagesUtf8, WhatIsNotKnownIsAQuestionMarkInEachCell) {
  struct Case {
    std::string text;
    std::string utf8;
  };
  const Case cases[] = {
      {"", ""},
      {"A1 \r\n", "A1 \r\n"},
      // ｱ and ﾟ, half-width katakana at their place in Unicode.
      {"\xb1\xdf", "\xef\xbd\xb1\xef\xbe\x9f"},
      // 類 is a character of the texts; 漢 (0x8ABF) is none of theirs.
      {"\x97\xde\x8a\xbf", "\xe9\xa1\x9e??"},
      // Control bytes other than CR and LF, DEL, bytes without a character.
      {"\x1b[2J\x07\x7f\x80\xa0\xfd", "?[2J?????"},
      // A lead byte at the end, alone.
      {"x\x97", "x?"},
  };
  for (const Case& c : cases) EXPECT_EQ(InUtf8(c.text), c.utf8) << c.text;
}

}  // namespace
}  // namespace classno
