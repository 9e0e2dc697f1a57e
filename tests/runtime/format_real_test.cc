#include "runtime/format_real.h"

#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "runtime/format_real_model.h"
#include "sanitizer_build.h"

namespace classno {
namespace {

using format_real_model::ModelFormatReal;
using format_real_model::ModelFormatSingle;

constexpr std::size_t kLongestText = 23;

double FromBits(std::uint64_t bits) { return std::bit_cast<double>(bits); }
float FromBits32(std::uint32_t bits) { return std::bit_cast<float>(bits); }

std::string Hex(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%016llx",
                static_cast<unsigned long long>(std::bit_cast<std::uint64_t>(value)));
  return text;
}

// Checks one value against the exact model; returns false (with a failure
// reported) when they differ, so a loop can stop after a few. `scaling_ties`
// as for ModelFormatReal.
bool MatchesModel(double value, int* scaling_ties = nullptr) {
  const std::string text = FormatReal(value);
  const std::string expected = ModelFormatReal(value, scaling_ties);
  EXPECT_EQ(text, expected) << "value " << Hex(value) << " (" << value << ")";
  EXPECT_LE(text.size(), kLongestText) << text;
  return text == expected && text.size() <= kLongestText;
}

TEST(FormatRealTable, KnownValues) {
  struct Case {
    double value;
    const char* text;
  };
  const Case cases[] = {
      {0.0, " 0"},
      {-0.0, " 0"},
      {1.0, " 1"},
      {-1.0, "-1"},
      {549.0, " 549"},
      {3989.0, " 3989"},
      {1000000.0, " 1000000"},
      {0.5, " .5"},
      {-0.5, "-.5"},
      {1.0 / 3.0, " .3333333333333333"},
      // The stored double is 0.666666666666666629..., so the 16th digit stays 6.
      {2.0 / 3.0, " .6666666666666666"},
      {22.0 / 7.0, " 3.142857142857143"},
      {0.01, " .01"},
      // The last digit's power of ten is -17: exponent form.
      {1.0 / 30.0, " 3.333333333333333D-02"},
      {123.456, " 123.456"},
      {1e15, " 1000000000000000"},
      {1e16, " 1D+16"},
      {1e-16, " .0000000000000001"},
      {1.5e-16, " 1.5D-16"},
      {1e100, " 1D+100"},
      // The nearest double lies just below 10^23.
      {1e23, " 9.999999999999999D+22"},
      // 1125899906842625.5: the 17th digit is a 5 with nothing after it and
      // is dropped, not rounded up.
      {0x1p50 + 1.5, " 1125899906842625"},
      {DBL_MAX, " 1.797693134862316D+308"},
      {-DBL_MAX, "-1.797693134862316D+308"},
      {DBL_MIN, " 2.225073858507201D-308"},
      {std::numeric_limits<double>::denorm_min(), " 4.940656458412465D-324"},
      {-123.456e-200, "-1.23456D-198"},
  };
  for (const Case& c : cases) {
    const std::string text = FormatReal(c.value);
    EXPECT_EQ(text, c.text) << "value " << Hex(c.value);
    EXPECT_LE(text.size(), kLongestText);
  }
}

// An infinity or NaN lays out its five characters like digits with decimal
// exponent 1: fixed form, one digit before the point, so the point lands
// after the "1".
TEST(FormatRealTable, InfinitiesAndNans) {
  struct Case {
    std::uint64_t bits;
    const char* text;
  };
  const Case cases[] = {
      {0x7FF0000000000000u, " 1.#INF"},
      {0xFFF0000000000000u, "-1.#INF"},
      // The default NaN of an invalid operation: sign set, quiet bit only.
      {0xFFF8000000000000u, "-1.#IND"},
      // The same payload without the sign is an ordinary NaN.
      {0x7FF8000000000000u, " 1.#NAN"},
      {0xFFF8000000000001u, "-1.#NAN"},
      {0x7FF0000000000001u, " 1.#NAN"},  // signalling
      {0xFFFFFFFFFFFFFFFFu, "-1.#NAN"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FormatReal(FromBits(c.bits)), c.text) << std::hex << c.bits;
  }
}

// Every power of ten that scales a value is the nearest working-precision
// number to the exact power.
TEST(FormatRealFactors, AreNearestToExactPowers) {
  const int place_values[3] = {1, 8, 64};
  for (int position = 0; position < 3; ++position) {
    for (int digit = 1; digit <= 7; ++digit) {
      for (bool reciprocal : {false, true}) {
        const int power = digit * place_values[position] * (reciprocal ? -1 : 1);
        const format_real_model::Dyadic exact = format_real_model::WorkingPowerOfTen(power);
        const WorkingPowerOfTen factor = ScalingFactor(position, digit, reciprocal);
        EXPECT_EQ(factor.significand, exact.mantissa.ToUint64()) << "10^" << power;
        EXPECT_EQ(factor.exponent, exact.exponent) << "10^" << power;
      }
    }
  }
}

// The model itself on a few values whose digits are known exactly, so that
// agreement with it means something.
TEST(FormatRealModel, KnownValues) {
  EXPECT_EQ(ModelFormatReal(1.0 / 30.0), " 3.333333333333333D-02");
  EXPECT_EQ(ModelFormatReal(1e23), " 9.999999999999999D+22");
  EXPECT_EQ(ModelFormatReal(0x1p50 + 1.5), " 1125899906842625");
  EXPECT_EQ(ModelFormatReal(DBL_MAX), " 1.797693134862316D+308");
  EXPECT_EQ(ModelFormatReal(-0.5), "-.5");
  EXPECT_EQ(ModelFormatReal(FromBits(0xFFF8000000000000u)), "-1.#IND");
}

TEST(FormatRealModel, RandomBitPatterns) {
  std::mt19937_64 random(20240611);
  for (int i = 0; i < 100000; ++i) {
    if (!MatchesModel(FromBits(random()))) break;
  }
}

// Short decimals such as a user types or a quotient prints: a random digit
// string with a random decimal exponent, converted by the C library.
TEST(FormatRealModel, RandomDecimals) {
  std::mt19937_64 random(7);
  std::uniform_int_distribution<int> length(1, 17);
  std::uniform_int_distribution<int> digit(0, 9);
  std::uniform_int_distribution<int> power(-330, 310);
  for (int i = 0; i < 50000; ++i) {
    std::string text = i % 2 == 0 ? "" : "-";
    const int n = length(random);
    for (int k = 0; k < n; ++k) text += static_cast<char>('0' + digit(random));
    text += 'e';
    text += std::to_string(power(random));
    if (!MatchesModel(std::strtod(text.c_str(), nullptr))) break;
  }
}

TEST(FormatRealModel, RandomWholeNumbersAndQuotients) {
  std::mt19937_64 random(549);
  for (int i = 0; i < 50000; ++i) {
    const int bits = static_cast<int>(random() % 54);
    const auto whole = static_cast<double>(random() >> (64 - std::max(bits, 1)));
    if (!MatchesModel(whole)) break;
    const auto divisor = static_cast<double>(random() % 1000000 + 1);
    if (!MatchesModel(whole / divisor)) break;
  }
}

// The decimal exponent estimate depends only on the binary exponent and the
// top eight significand bits, and scaling is monotonic; so the smallest and
// largest double of every such class bound all the others. Checking them
// all shows that the scaled value always lands where the digit loop needs
// it (no leading 0, no digit above 9) for every finite double. The
// sanitizer build checks the subnormals, the smallest and the largest
// exponent whole, and of the classes between every 17th (so every top
// byte with many exponents).
TEST(FormatRealModel, EveryExponentAndLeadingByte) {
  const std::uint64_t stride = testing::kSanitizerBuild ? 17 : 1;
  for (std::uint64_t exponent = 0; exponent < 0x7FF; ++exponent) {
    for (std::uint64_t top = 0; top < 128; ++top) {
      const bool whole = exponent <= 1 || exponent == 0x7FE;
      if (!whole && (exponent * 128 + top) % stride != 0) continue;
      std::vector<std::uint64_t> patterns;
      if (exponent != 0) {
        const std::uint64_t base = (exponent << 52) | (top << 45);
        patterns = {base, base | ((std::uint64_t{1} << 45) - 1)};
      } else {
        // Subnormals: a leading one at fraction bit `lead`, the next seven
        // bits (as many as exist) from `top`, the rest all 0 or all 1.
        for (int lead = 0; lead < 52; ++lead) {
          const int following = std::min(lead, 7);
          if (top >= (std::uint64_t{1} << following)) continue;
          const std::uint64_t base = (std::uint64_t{1} << lead) | (top << (lead - following));
          patterns.push_back(base);
          patterns.push_back(base | ((std::uint64_t{1} << (lead - following)) - 1));
        }
      }
      for (std::uint64_t bits : patterns) {
        if (!MatchesModel(FromBits(bits))) return;
      }
    }
  }
}

// Values whose last scaling product falls exactly half-way between two
// working-precision numbers, where rounding ties to even decides. For a
// decimal exponent -k with k <= 27 every factor is exact (a power of five
// times a power of two), so a significand m makes the product m x 5^k; when
// that has exactly 65 significant bits, its last bit is the half dropped.
// The model counts the products that tie, so the test knows it met some.
TEST(FormatRealModel, ScalingProductsThatTie) {
  int ties = 0;
  std::mt19937_64 random(22);
  std::uniform_real_distribution<double> within_decade(0.05, 0.95);
  for (int k = 5; k <= 27; ++k) {
    unsigned __int128 five_power = 1;
    for (int i = 0; i < k; ++i) five_power *= 5;
    int five_bits = 0;
    for (unsigned __int128 rest = five_power; rest != 0; rest >>= 1) ++five_bits;
    for (int length : {65 - five_bits, 66 - five_bits}) {
      if (length < 2 || length > 53) continue;
      for (int i = 0; i < 3000; ++i) {
        const std::uint64_t m = (random() >> (64 - length)) | (std::uint64_t{1} << (length - 1)) | 1;
        const unsigned __int128 product = five_power * m;
        if (product >> 64 != 1) continue;  // not exactly 65 bits
        const double decade = -k - within_decade(random);  // log10 of the value
        const int shift = static_cast<int>(std::floor(decade * std::log2(10.0) -
                                                      std::log2(static_cast<double>(m))));
        int value_ties = 0;
        if (!MatchesModel(std::ldexp(static_cast<double>(m), shift), &value_ties)) return;
        ties += value_ties;
      }
    }
  }
  EXPECT_GT(ties, 0);
}

// Around every power of ten in range, where the exponent estimate and the
// ceiling test decide.
TEST(FormatRealModel, NeighboursOfPowersOfTen) {
  for (int k = -323; k <= 308; ++k) {
    const double power = std::strtod(("1e" + std::to_string(k)).c_str(), nullptr);
    double below = power;
    double above = power;
    for (int step = 0; step < 4; ++step) {
      if (!MatchesModel(below) || !MatchesModel(above)) return;
      below = std::nextafter(below, 0.0);
      above = std::nextafter(above, DBL_MAX);
    }
  }
}

// Digits and decimal exponent of a text, for comparing numbers whatever
// their layout: "0.d1...dn x 10^exponent" with no trailing zeros.
struct Decimal {
  std::string digits;
  int exponent = 0;
  bool operator==(const Decimal&) const = default;
};

Decimal ParseText(const std::string& text) {
  Decimal result;
  std::string body = text.substr(1);
  int shift = 0;
  if (const auto letter = body.find('D'); letter != std::string::npos) {
    shift = std::atoi(body.c_str() + letter + 1) + 1;
    body.resize(letter);
    const auto point = body.find('.');
    if (point != std::string::npos) body.erase(point, 1);
    result.digits = body;
    result.exponent = shift;
  } else {
    const auto point = body.find('.');
    std::string all = body;
    if (point != std::string::npos) all.erase(point, 1);
    const int before_point = point == std::string::npos ? static_cast<int>(body.size())
                                                        : static_cast<int>(point);
    const auto first = all.find_first_not_of('0');
    result.digits = all.substr(first);
    result.exponent = before_point - static_cast<int>(first);
  }
  while (result.digits.size() > 1 && result.digits.back() == '0') result.digits.pop_back();
  return result;
}

// Against the exact decimal expansion from the C library: the 16 digits are
// the correctly rounded ones, except when the part after the 16th digit is
// within a few thousandths of one half (where the addend just under one
// half and the rounding of the scaling decide).
TEST(FormatRealModel, AgreesWithCorrectRoundingAwayFromHalves) {
  std::mt19937_64 random(1);
  for (int i = 0; i < 20000; ++i) {
    double value = FromBits(random() & 0x7FFFFFFFFFFFFFFFu);
    if (!std::isfinite(value) || value == 0) continue;
    char rounded[40];
    char exact[60];
    std::snprintf(rounded, sizeof rounded, "%.15e", value);
    std::snprintf(exact, sizeof exact, "%.25e", value);
    Decimal expected;
    expected.digits = std::string(1, rounded[0]) + std::string(rounded + 2, 15);
    expected.exponent = std::atoi(std::strchr(rounded, 'e') + 1) + 1;
    while (expected.digits.size() > 1 && expected.digits.back() == '0') expected.digits.pop_back();
    const Decimal got = ParseText(FormatReal(value));
    if (got == expected) continue;
    // Digits 17 to 22 of the exact expansion, as a fraction of a unit.
    const int beyond = std::atoi(std::string(exact + 17, 6).c_str());
    EXPECT_LT(std::abs(beyond - 500000), 5000)
        << FormatReal(value) << " against " << rounded << " for " << exact;
  }
}

TEST(FormatRealSingle, KnownValues) {
  struct Case {
    float value;
    const char* text;
  };
  const Case cases[] = {
      {0.0f, " 0"},
      {-0.0f, " 0"},
      {1.0f, " 1"},
      {-0.5f, "-.5"},
      {549.0f, " 549"},
      {1.0f / 3.0f, " .3333333"},
      {2.0f / 3.0f, " .6666667"},  // the 8th digit rounds
      {0.1f, " .1"},
      {1234567.0f, " 1234567"},
      {12345678.0f, " 1.234568E+07"},
      {9999999.0f, " 9999999"},
      {0.99999994f, " .9999999"},  // 0.999999940...: an 8th digit 4 stays
      {1.3f, " 1.3"},              // 1.29999995...: an 8th digit 5 carries through the 9s
      {1e-7f, " .0000001"},
      {1.5e-7f, " 1.5E-07"},
      {FLT_MAX, " 3.402823E+38"},
      {std::numeric_limits<float>::denorm_min(), " 1.401298E-45"},
      {std::numeric_limits<float>::infinity(), " 1.#INF"},
      {FromBits32(0xFFC00000u), "-1.#IND"},
      {FromBits32(0x7FC00000u), " 1.#NAN"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FormatSingle(c.value), c.text) << c.value;
  }
}

TEST(FormatRealSingle, RandomBitPatterns) {
  std::mt19937 random(3989);
  for (int i = 0; i < 50000; ++i) {
    const float value = FromBits32(static_cast<std::uint32_t>(random()));
    const std::string text = FormatSingle(value);
    ASSERT_EQ(text, ModelFormatSingle(value)) << std::bit_cast<std::uint32_t>(value);
    ASSERT_LE(text.size(), kLongestText);
  }
}

}  // namespace
}  // namespace classno
