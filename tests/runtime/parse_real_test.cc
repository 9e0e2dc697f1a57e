#include "runtime/parse_real.h"

#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "runtime/errors.h"

namespace classno {
namespace {

using namespace std::string_view_literals;

// What a line converts to: a value (compared bit for bit, so the sign of a
// zero counts), a re-entry request, or a numbered error.
struct Expected {
  enum Kind { kValue, kReentry, kError } kind;
  Real value;
  std::uint16_t error;
};

constexpr Expected Is(Real value) { return {Expected::kValue, value, 0}; }
constexpr Expected Reentry() { return {Expected::kReentry, 0, 0}; }
constexpr Expected Raises(std::uint16_t error) { return {Expected::kError, 0, error}; }

struct Case {
  std::string_view line;  // Shift-JIS bytes
  Expected expected;
};

// The line with its bytes outside printable ASCII escaped.
std::string Printable(std::string_view line) {
  std::string out;
  for (char c : line) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte < 0x7F) {
      out.push_back(c);
    } else {
      char buffer[8];
      std::snprintf(buffer, sizeof buffer, "\\x%02X", byte);
      out += buffer;
    }
  }
  return "\"" + out + "\"";
}

std::string Describe(Real value) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.17g (%a)", value, value);
  return buffer;
}

void CheckCases(std::span<const Case> cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE(Printable(c.line));
    std::optional<Real> result;
    std::optional<std::uint16_t> error;
    try {
      result = ParseReal(c.line);
    } catch (const RunTimeError& e) {
      error = e.code;
    }
    switch (c.expected.kind) {
      case Expected::kValue:
        ASSERT_FALSE(error.has_value()) << "raised error " << *error;
        ASSERT_TRUE(result.has_value()) << "asked for re-entry";
        EXPECT_EQ(std::bit_cast<std::uint64_t>(*result),
                  std::bit_cast<std::uint64_t>(c.expected.value))
            << "got " << Describe(*result) << ", expected " << Describe(c.expected.value);
        break;
      case Expected::kReentry:
        ASSERT_FALSE(error.has_value()) << "raised error " << *error;
        EXPECT_FALSE(result.has_value()) << "accepted " << Describe(*result);
        break;
      case Expected::kError:
        ASSERT_TRUE(error.has_value())
            << (result ? "accepted " + Describe(*result) : std::string("asked for re-entry"));
        EXPECT_EQ(*error, c.expected.error);
        break;
    }
  }
}

constexpr Real kSmallestSubnormal = 0x1p-1074;

TEST(ParseRealTest, TypedLines) {
  constexpr Case kCases[] = {
      {"23", Is(23)},
      {"", Is(+0.0)},
      {"   ", Is(+0.0)},
      {"  - 5  ", Is(-5)},
      {"1 000 000", Is(1000000)},
      {"1,000,000", Reentry()},
      {"12.5", Is(12.5)},
      {".5", Is(0.5)},
      {"5.", Is(5)},
      {"1.5e3", Is(1500)},
      {"1.5D3", Is(1500)},
      {"1E", Is(+0.0)},
      {"1E+", Is(+0.0)},
      {"12D", Is(+0.0)},
      {"E", Is(+0.0)},
      {"D", Is(+0.0)},
      {"E5", Is(+0.0)},
      {"1E-400", Is(+0.0)},
      {"-1E-400", Is(-0.0)},
      {"1E309", Raises(kOverflow)},
      {"-1.8E308", Raises(kOverflow)},
      {"-0", Is(+0.0)},
      {"12%", Is(12)},
      {"12#", Is(12)},
      {"12!", Is(12)},
      {"12&", Is(12)},
      {"12 %", Is(12)},
      {"12.0%", Raises(kTypeMismatch)},
      {"%", Raises(kTypeMismatch)},
      {"32768%", Raises(kTypeMismatch)},
      {"2147483648&", Raises(kTypeMismatch)},
      {"\x81\x7B\x82\x50\x82\x51\x82\x52", Is(123)},  // ＋１２３
      {"12\xB1", Reentry()},                          // 12ｱ
      {"12A", Reentry()},
      {"1.2.3", Reentry()},
      {"--5", Reentry()},
      {"5-", Reentry()},
      {"5\x81\x43", Reentry()},  // 5，
      {"5\x82\xA0", Reentry()},  // 5あ
      {"\x82\xA0", Reentry()},   // あ
      {"&H1F", Is(31)},
      {"&h1f", Is(31)},
      {"&O17", Is(15)},
      {"&17", Is(15)},
      {"&HFFFF", Is(-1)},
      {"&HFFFF&", Is(65535)},
      {"&H10000", Is(65536)},
      {"&H", Is(0)},
      {"&", Is(0)},
      {"& 17", Reentry()},
      {"&H1F %", Reentry()},
      {"&J3021", Is(1666)},
      {"&K1601", Is(1666)},
      {"&J30", Raises(kSyntaxError)},
      {"&K9501", Raises(kSyntaxError)},
      {"&J3G21", Raises(kSyntaxError)},
      {"1.7976931348623157E308", Is(DBL_MAX)},
  };
  CheckCases(kCases);
}

// Only the first 18 significant digits count; leading zeros are not among
// them, and later digits only place the decimal point.
TEST(ParseRealTest, CountedDigits) {
  constexpr Case kCases[] = {
      {"123456789012345678", Is(123456789012345678.0)},
      // 2^53 + 1 lies halfway between two Reals and rounds to even, 2^53; a
      // 19th digit would have tipped it upwards.
      {"9007199254740993", Is(0x1p53)},
      {"9007199254740993.01", Is(0x1p53 + 2)},
      {"9007199254740993.001", Is(0x1p53)},
      {"00000000000000000000009007199254740993.01", Is(0x1p53 + 2)},
      {".0000000000000000000009007199254740993001E37", Is(0x1p53)},
      // Uncounted digits before the point still move it.
      {"1234567890123456789012", Is(1.23456789012345678e21)},
      {"0.1234567890123456789", Is(0.123456789012345678)},
      {"000.000", Is(+0.0)},
      {"-000.000E-5", Is(+0.0)},
      {"0.001", Is(0.001)},
      {"1.5E-3", Is(0.0015)},
      {"-12.5", Is(-12.5)},
      {"+12.5", Is(12.5)},
      {".", Is(+0.0)},
      {"-", Is(+0.0)},
      {"-.", Is(+0.0)},
      {"-E5", Is(+0.0)},
      {"-1E", Is(+0.0)},
      {"1E-", Is(+0.0)},
      {"1.5D+3", Is(1500)},
      {"15000d-1", Is(1500)},
  };
  CheckCases(kCases);
}

// The Real range: overflow is error 6, anything too small the nearest Real
// with its sign.
TEST(ParseRealTest, RangeOfReals) {
  constexpr Case kCases[] = {
      // 2^1024 - 2^970 = 1.797693134862315807937...E308 rounds to infinity;
      // the 18-digit numbers on either side of it.
      {"1.79769313486231580E308", Is(DBL_MAX)},
      {"179769313486231580E291", Is(DBL_MAX)},
      {"1.79769313486231581E308", Raises(kOverflow)},
      {"-1.79769313486231581E308", Raises(kOverflow)},
      {"-1.79769313486231580E308", Is(-DBL_MAX)},
      // The 19th digit would round the text above the limit; it is dropped.
      {"1.797693134862315809E308", Is(DBL_MAX)},
      {"999999999999999999E291", Raises(kOverflow)},
      {"1E308", Is(1e308)},
      // The exponent's digits saturate at 32767 rather than wrap around.
      {"1E32767", Raises(kOverflow)},
      {"1E65536", Raises(kOverflow)},
      {"1E-65537", Is(+0.0)},
      {"-1E-99999", Is(-0.0)},
      {"0E99999", Is(+0.0)},
      {"1E0000000000000000000000000005", Is(100000)},
      {"12E9999999999999999999999999999", Raises(kOverflow)},
      // Subnormal results; 2^-1075 = 2.4703282292062327208...E-324 is the
      // midpoint between 0 and the smallest subnormal.
      {"4.9406564584124654E-324", Is(kSmallestSubnormal)},
      {"2.47032822920623273E-324", Is(kSmallestSubnormal)},
      {"2.47032822920623272E-324", Is(+0.0)},
      {"-2.47032822920623273E-324", Is(-kSmallestSubnormal)},
      {"-2.47032822920623272E-324", Is(-0.0)},
      {"3E-324", Is(kSmallestSubnormal)},
      {"1E-324", Is(+0.0)},
      {"999999999999999999E-341", Is(2 * kSmallestSubnormal)},
      {"999999999999999999E-342", Is(+0.0)},
      {"2.2250738585072009E-308", Is(DBL_MIN - kSmallestSubnormal)},
      {"2.2250738585072014E-308", Is(DBL_MIN)},
      {"-2.2250738585072014E-308", Is(-DBL_MIN)},
  };
  CheckCases(kCases);
}

// Space, TAB, LF and the full-width blank are passed over anywhere in a
// decimal number; what does not fit the number ends it.
TEST(ParseRealTest, BlanksAndEnd) {
  constexpr Case kCases[] = {
      {"1 2 . 5 E 1", Is(125)},
      {"\t1\t2\n", Is(12)},
      {"- 1 E - 2", Is(-0.01)},
      {"+ . 5", Is(0.5)},
      {"1\x81\x40" "2", Is(12)},          // 1　2
      {"\x81\x40\x81\x40", Is(+0.0)},     // 　　
      {"\x81\x40" "7\x81\x40", Is(7)},    // 　7　
      {"12 34", Is(1234)},
      {"1E5 3", Is(1e53)},
      {"12 -3", Reentry()},
      {"5+3", Reentry()},
      {"1E5.3", Reentry()},
      {"1E5E3", Reentry()},
      {"1.5.", Reentry()},
      {"12,", Reentry()},
      {"12\x82", Reentry()},      // a lead byte without its second byte
      {"12\0"sv, Reentry()},
      {"\x82\x50\x82", Reentry()},  // １ and a lone lead byte
  };
  CheckCases(kCases);
}

// Every full-width character that reads as ASCII, in the places it can stand.
TEST(ParseRealTest, FullWidthCharacters) {
  constexpr Case kCases[] = {
      // ０１２３４５６７８９
      {"\x82\x4F\x82\x50\x82\x51\x82\x52\x82\x53\x82\x54\x82\x55\x82\x56\x82\x57\x82\x58",
       Is(123456789)},
      {"\x81\x7C\x82\x54", Is(-5)},                  // －５
      {"\x82\x50\x81\x44\x82\x54", Is(1.5)},          // １．５
      {"1\x82\x64" "3", Is(1000)},                   // 1Ｅ3
      {"1\x82\x85" "3", Is(1000)},                   // 1ｅ3
      {"1\x82\x63" "3", Is(1000)},                   // 1Ｄ3
      {"1\x82\x84\x81\x7C" "3", Is(0.001)},          // 1ｄ－3
      {"12\x81\x94", Is(12)},                        // 12＃
      {"12\x81\x49", Is(12)},                        // 12！
      {"12\x81\x93", Is(12)},                        // 12％
      {"12\x81\x95", Is(12)},                        // 12＆
      {"12.5\x81\x93", Raises(kTypeMismatch)},       // 12.5％
      {"\x81\x95\x82\x67\x82\x65\x82\x65", Is(255)},  // ＆ＨＦＦ
      {"\x81\x95\x82\x88\x82\x86\x82\x86", Is(255)},  // ＆ｈｆｆ
      {"\x81\x95\x82\x6E" "17", Is(15)},             // ＆Ｏ17
      {"\x81\x95\x82\x69\x82\x52\x82\x4F\x82\x51\x82\x50", Is(1666)},  // ＆Ｊ３０２１
      {"\x81\x95\x82\x8B" "1601", Is(1666)},         // ＆ｋ1601
      {"&HFFFF\x81\x95", Is(65535)},                 // &HFFFF＆
      {"12\x82\x66", Reentry()},                     // 12Ｇ
      {"12\x82\x87", Reentry()},                     // 12ｇ
      {"12\x81\x43", Reentry()},                     // 12，
      {"12\x81\x5E", Reentry()},                     // 12／
  };
  CheckCases(kCases);
}

// The suffixes % and & want digits and a sign only, and a number of their
// type; # and ! change nothing. An error in the value comes first.
TEST(ParseRealTest, TypeSuffixes) {
  constexpr Case kCases[] = {
      {"32767%", Is(32767)},
      {"-32768%", Is(-32768)},
      {"-32769%", Raises(kTypeMismatch)},
      {"-0%", Is(+0.0)},
      {"0000012%", Is(12)},
      {"1 2 3 %", Is(123)},
      {"5.%", Raises(kTypeMismatch)},
      {"1E2%", Raises(kTypeMismatch)},
      {"E%", Raises(kTypeMismatch)},
      {"+%", Raises(kTypeMismatch)},
      {"2147483647&", Is(2147483647)},
      {"-2147483648&", Is(-2147483648.0)},
      {"-2147483649&", Raises(kTypeMismatch)},
      {"1.5&", Raises(kTypeMismatch)},
      {"1E2&", Raises(kTypeMismatch)},
      {"-&", Raises(kTypeMismatch)},
      {"12.5#", Is(12.5)},
      {"1E3!", Is(1000)},
      {"1E400#", Raises(kOverflow)},
      {"1E400%", Raises(kOverflow)},
      {"1E400,", Raises(kOverflow)},
      {"12%%", Reentry()},
      {"12#!", Reentry()},
      {"12% 3", Reentry()},
      {"12 % ", Is(12)},
  };
  CheckCases(kCases);
}

// &H, &O and & forms: 16-bit reading when the upper half of the 32-bit
// two's complement is zero, 32-bit otherwise or with the suffix &.
TEST(ParseRealTest, RadixForms) {
  constexpr Case kCases[] = {
      {"&H-5", Is(-5)},
      {"&H+5", Is(5)},
      {"&H8000", Is(-32768)},
      {"&H7FFF", Is(32767)},
      {"&HFFFFFFFF", Is(-1)},
      {"&H7FFFFFFF", Is(2147483647)},
      {"&H80000000", Is(-2147483648.0)},
      {"&H-8000", Is(-32768)},
      {"&H-0", Is(+0.0)},
      {"&H-", Is(0)},
      {"&O177777", Is(-1)},
      {"&O-17", Is(-15)},
      {"&-17", Is(-15)},
      {"&+17", Is(15)},
      {"  &17  ", Is(15)},
      {"&H1F#", Is(31)},
      {"&H1F!", Is(31)},
      {"&H1F% ", Is(31)},
      // Suffix &: the written number must fit 32 bits.
      {"&H80000000&", Raises(kTypeMismatch)},
      {"&HFFFFFFFF&", Raises(kTypeMismatch)},
      {"&H7FFFFFFF&", Is(2147483647)},
      {"&H-80000000&", Is(-2147483648.0)},
      {"&H8000&", Is(32768)},
      // Suffix %: a zero upper half always passes; otherwise the written
      // number must fit 16 bits.
      {"&H-5%", Is(-5)},
      {"&H10000%", Raises(kTypeMismatch)},
      {"&HFFFF%", Is(-1)},
      {"&H8000%", Is(-32768)},
      {"&H-8000%", Is(-32768)},
      {"&H-8001%", Raises(kTypeMismatch)},
      // Only digits of the radix count.
      {"&18", Reentry()},
      {"&O8", Reentry()},
      {"&HG", Reentry()},
      {"&H1F.", Reentry()},
      {"&H 1F", Reentry()},
      {"&E", Reentry()},
      {"&H1F%%", Reentry()},
      {"&&", Is(0)},  // no octal digits, then the suffix &
      // Beyond 32 bits the low 32 bits are kept, and no suffix range fits.
      {"&H123456789", Is(0x23456789)},
      {"&H100000000", Is(0)},
      {"&H123456789&", Raises(kTypeMismatch)},
      {"&H123456789%", Raises(kTypeMismatch)},
  };
  CheckCases(kCases);
}

// &J (JIS bytes 21..7E in hexadecimal) and &K (row and cell 01..94) give
// (row - 1) * 94 + (cell - 1) + 256.
TEST(ParseRealTest, CharacterCodes) {
  constexpr Case kCases[] = {
      {"&J2121", Is(256)},
      {"&J7E7E", Is(9091)},
      {"&j3021", Is(1666)},
      {"&J3a21", Is(1666 + 10 * 94)},
      {"&K0101", Is(256)},
      {"&K9494", Is(9091)},
      {"&K1601%", Is(1666)},
      {"&J3021&", Is(1666)},
      {"&J3021#", Is(1666)},
      {"&J3021 ", Is(1666)},
      {"&J2021", Raises(kSyntaxError)},
      {"&J7F21", Raises(kSyntaxError)},
      {"&J2120", Raises(kSyntaxError)},
      {"&J217F", Raises(kSyntaxError)},
      {"&J", Raises(kSyntaxError)},
      {"&J302", Raises(kSyntaxError)},
      {"&J-3021", Raises(kSyntaxError)},
      {"&J 3021", Raises(kSyntaxError)},
      {"&K0001", Raises(kSyntaxError)},
      {"&K0100", Raises(kSyntaxError)},
      {"&K0195", Raises(kSyntaxError)},
      {"&K9501", Raises(kSyntaxError)},
      {"&K160", Raises(kSyntaxError)},
      {"&K16A1", Raises(kSyntaxError)},
      {"&J30211", Reentry()},
      {"&J3021 %", Reentry()},
  };
  CheckCases(kCases);
}

}  // namespace
}  // namespace classno
