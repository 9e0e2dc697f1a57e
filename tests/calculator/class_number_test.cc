// The class number and its line.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "calculator/calculator.h"
#include "calculator/calculator_fixture.h"
#include "program/expected_texts.h"

namespace classno::testing {
namespace {

using ClassNumber = CalculatorTest;

TEST_F(ClassNumber, LineForSmallDiscriminants) {
  struct Case {
    std::vector<Real> n;
    std::string value;
  };
  const Case cases[] = {
      // D = -3 and D = -4 have 6 and 4 units.
      {{3, 4}, "1"},
      {{7, 8, 11, 19, 43, 67, 163}, "1"},
      {{15, 20, 24, 35, 40, 51, 52, 88}, "2"},
      {{23, 31, 59, 83}, "3"},
      {{39, 55, 56, 68, 84}, "4"},
      {{47, 79, 103, 127}, "5"},
      {{71, 151, 223, 251}, "7"},
  };
  for (const Case& c : cases) {
    for (Real n : c.n) {
      ASSERT_EQ(Find(n), n);
      calc_.ReportDiscriminant();
      output_.Clear();
      calc_.ClassNumber();
      EXPECT_EQ(output_.Data(), kClassNumberLabel + " " + c.value + " \r\n\r\n") << n;
    }
  }
}

// The class number counts the reduced primitive forms of discriminant -N:
// every accepted N up to 20,000, and a seeded sample up to 1,000,000.
class ClassNumberForms : public CalculatorTest {
 protected:
  bool AgreesWithTheReducedForms(Real n) {
    const Real h = ClassNumberOf(n);
    const std::int64_t forms = ReducedFormCount(-static_cast<std::int64_t>(n));
    if (h == static_cast<Real>(forms)) return true;
    ADD_FAILURE() << "h(-" << n << ") = " << h << ", reduced forms " << forms;
    return false;
  }
};

TEST_F(ClassNumberForms, EveryAcceptedNumberUpTo20000) {
  int count = 0;
  for (Real n = 1; Find(n) != -1 && calc_.N <= 20000; n = calc_.N + 1) {
    ++count;
    if (!AgreesWithTheReducedForms(calc_.N)) return;
  }
  EXPECT_EQ(count, 6079);  // about 3/pi^2 of all numbers
}

TEST_F(ClassNumberForms, SampleUpToAMillion) {
  std::mt19937_64 random(19960401);
  std::uniform_int_distribution<std::int64_t> start(20000, 1000000);
  for (int sample = 0; sample < 30; ++sample) {
    if (Find(static_cast<Real>(start(random))) == -1) continue;
    if (!AgreesWithTheReducedForms(calc_.N)) return;
  }
}

// The sum from the shorter range and multiplicativity against the sum term
// by term. The term-by-term sums of all accepted N up to 20,000 take some 30
// million terms, so the range is cut into pieces of equal work; a sanitizer
// build checks every 4th N of each piece.
#if defined(__SANITIZE_ADDRESS__)
constexpr int kStride = 4;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr int kStride = 4;
#else
constexpr int kStride = 1;
#endif
#else
constexpr int kStride = 1;
#endif

class FastSum : public CalculatorTest {
 protected:
  bool SumsAgree(Real n) {
    calc_.N = n;
    calc_.ReportDiscriminant();
    output_.Clear();
    calc_.SetUpChi2();
    const Real fast = calc_.ClassNumberSum();
    const Real literal = calc_.ClassNumberSumLiteral();
    if (fast == literal) return true;
    ADD_FAILURE() << "N = " << n << ": sum " << fast << ", term by term " << literal;
    return false;
  }
};

class ClassNumberFastSumUpTo20000 : public FastSum,
                                    public ::testing::WithParamInterface<int> {};

constexpr int kPieces = 16;

TEST_P(ClassNumberFastSumUpTo20000, EqualsTheTermByTermSum) {
  // The work grows as N^2: piece i holds 20,000 * sqrt(i/16) < N <= ... .
  const int piece = GetParam();
  const Real low = std::floor(20000 * std::sqrt(piece / Real{kPieces}));
  const Real high = std::floor(20000 * std::sqrt((piece + 1) / Real{kPieces}));
  int count = 0;
  for (Real n = std::max<Real>(low + 1, 5); Find(n) != -1 && calc_.N <= high; n = calc_.N + 1) {
    if (count++ % kStride != 0) continue;
    if (!SumsAgree(calc_.N)) return;
  }
  EXPECT_GT(count, 0);
}

INSTANTIATE_TEST_SUITE_P(ClassNumber, ClassNumberFastSumUpTo20000, ::testing::Range(0, kPieces));

// Near 1,000,000: the largest N of each kind of shorter range ((D/2) = -1
// with 3 | N; (D/2) = 0 with (D/3) = -1; the rest), and seeded samples.
class ClassNumberFastSumNearAMillion : public FastSum,
                                       public ::testing::WithParamInterface<int> {};

TEST_P(ClassNumberFastSumNearAMillion, EqualsTheTermByTermSum) {
  const int sample = GetParam();
  Real n = -1;
  if (sample < 3) {
    auto kind = [](std::int64_t m) {
      const std::int64_t d3 = (3 - m % 3) % 3;  // -m mod 3
      if (m % 8 == 3 && d3 == 0) return 0;
      if (m % 4 == 0 && d3 == 2) return 1;
      return 2;
    };
    for (std::int64_t m = 1000000; n == -1 && m > 900000; --m) {
      if (kind(m) == sample && Find(static_cast<Real>(m)) == static_cast<Real>(m)) n = calc_.N;
    }
  } else {
    std::mt19937_64 random(19960402 + static_cast<std::uint64_t>(sample));
    std::uniform_int_distribution<std::int64_t> start(20000, 999000);
    n = Find(static_cast<Real>(start(random)));
  }
  ASSERT_NE(n, -1);
  SumsAgree(n);
}

INSTANTIATE_TEST_SUITE_P(ClassNumber, ClassNumberFastSumNearAMillion, ::testing::Range(0, 5));

// The two discriminants with more than two units: the term for a = 2 that
// the term-by-term sum always adds is not part of the class number.
TEST_F(ClassNumber, SumForThreeAndFour) {
  struct Case { Real n, sum, literal_sum, h; };
  const Case cases[] = {{3, 1, 0, 1}, {4, 1, 1, 1}};
  for (const Case& c : cases) {
    calc_.N = c.n;
    calc_.ReportDiscriminant();
    calc_.SetUpChi2();
    EXPECT_EQ(calc_.ClassNumberSum(), c.sum) << c.n;
    EXPECT_EQ(calc_.ClassNumberSumLiteral(), c.literal_sum) << c.n;
    EXPECT_EQ(ClassNumberOf(c.n), c.h) << c.n;
  }
}

}  // namespace
}  // namespace classno::testing
