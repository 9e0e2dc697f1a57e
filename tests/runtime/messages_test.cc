#include "runtime/messages.h"

#include <gtest/gtest.h>

namespace classno {
namespace {

TEST(Messages, LookUpTreatsClassZeroAsClassSixteen) {
  ASSERT_TRUE(LookUpMessage(11).has_value());
  EXPECT_EQ(*LookUpMessage(11), *LookUpMessage(0x100B));
  // 0 で除算しました(ERR=11)
  EXPECT_EQ(*LookUpMessage(11), "0 \x82\xc5\x8f\x9c\x8e\x5a\x82\xb5\x82\xdc\x82\xb5\x82\xbd(ERR=11)");
  EXPECT_EQ(*LookUpMessage(0x8008), "\r\n");
  EXPECT_EQ(*LookUpMessage(0x800D), "*Break*");
}

TEST(Messages, MissingNumberedErrorsReportUndefined) {
  // 未定義のエラーが発生しました(ERR=??)
  const Text undefined =
      "\x96\xa2\x92\xe8\x8b\x60\x82\xcc\x83\x47\x83\x89\x81\x5b\x82\xaa\x94\xad\x90\xb6\x82\xb5"
      "\x82\xdc\x82\xb5\x82\xbd(ERR=\?\?)";
  for (std::uint16_t code : {std::uint16_t{8}, std::uint16_t{1}, std::uint16_t{200}, std::uint16_t{254}}) {
    EXPECT_FALSE(LookUpMessage(code).has_value()) << code;
    EXPECT_EQ(ReportMessage(code), undefined) << code;
  }
  EXPECT_EQ(ReportMessage(255), undefined);
}

TEST(Messages, EveryNumberedMessageEndsWithItsNumber) {
  for (int number = 1; number < 255; ++number) {
    const auto text = LookUpMessage(static_cast<std::uint16_t>(number));
    if (!text) continue;
    const std::string tail = "(ERR=" + std::to_string(number) + ")";
    ASSERT_GE(text->size(), tail.size());
    EXPECT_EQ(text->substr(text->size() - tail.size()), tail) << number;
  }
}

}  // namespace
}  // namespace classno
