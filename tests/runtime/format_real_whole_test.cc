// Whole numbers, which the format writes without scaling: the text against
// the exact model of the scaling, at the edges of that shortcut, next to
// the powers of two and of ten, and for every whole number up to 2^14.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>

#include "runtime/format_real.h"
#include "runtime/format_real_model.h"

namespace classno {
namespace {

using format_real_model::ModelFormatReal;

TEST(FormatRealWhole, EdgesOfTheShortcut) {
  struct Case { double value; const char* text; };
  const Case cases[] = {
      {1, " 1"}, {-1, "-1"}, {9, " 9"}, {10, " 10"}, {999983, " 999983"}, {1e6, " 1000000"},
      {0x1p52, " 4503599627370496"}, {0x1p53 - 1, " 9007199254740991"},
      {-(0x1p53 - 1), "-9007199254740991"},
      // Beyond 2^53 - 1, and below 1 or not whole: the scaling as before.
      {0x1p53, " 9007199254740992"}, {1e16, " 1D+16"}, {1e15, " 1000000000000000"},
      {0.5, " .5"}, {1.5, " 1.5"}, {0x1p52 + 0.5, " 4503599627370496"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FormatReal(c.value), c.text) << c.value;
    EXPECT_EQ(FormatReal(c.value), ModelFormatReal(c.value)) << c.value;
  }
}

// Every power of two and of ten below 2^53 with its neighbours, and every
// whole number up to 2^14 with its negative.
TEST(FormatRealWhole, AgreeWithTheModel) {
  auto check = [](double value) {
    if (FormatReal(value) == ModelFormatReal(value)) return true;
    ADD_FAILURE() << value << ": " << FormatReal(value) << ", model " << ModelFormatReal(value);
    return false;
  };
  for (int k = 0; k < 53; ++k) {
    const double power = std::ldexp(1.0, k);
    for (double value : {power - 1, power, power + 1}) {
      if (value >= 1 && !check(value)) return;
    }
  }
  for (double power = 1; power < 0x1p53; power *= 10) {
    for (double value : {power - 1, power, power + 1}) {
      if (value >= 1 && !check(value)) return;
    }
  }
  for (std::int32_t w = 1; w <= (1 << 14); ++w) {
    if (!check(w) || !check(-w)) return;
  }
}

}  // namespace
}  // namespace classno
