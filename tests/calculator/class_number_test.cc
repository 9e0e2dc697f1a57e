// The class number and its line.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "calculator/calculator.h"
#include "calculator/calculator_fixture.h"

namespace classno::testing {
namespace {

using ClassNumber = CalculatorTest;

// 類数 = (seven blanks before, one blank after)
const std::string kLabel = "       \x97\xde\x90\x94 = ";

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
      EXPECT_EQ(output_.Data(), kLabel + " " + c.value + " \r\n\r\n") << n;
    }
  }
}

// The class number counts the reduced primitive forms of discriminant -N:
// every accepted N up to 20,000, and a seeded sample up to 1,000,000.
TEST_F(ClassNumber, CountsTheReducedForms) {
  std::vector<Real> numbers;
  for (Real n = 1; Find(n) != -1 && calc_.N <= 20000; n = calc_.N + 1) numbers.push_back(calc_.N);
  std::mt19937_64 random(19960401);
  std::uniform_int_distribution<std::int64_t> start(20000, 1000000);
  for (int sample = 0; sample < 30; ++sample) {
    if (Find(static_cast<Real>(start(random))) != -1) numbers.push_back(calc_.N);
  }
  ASSERT_GT(numbers.size(), 6000u);
  for (Real n : numbers) {
    const Real h = ClassNumberOf(n);
    const std::int64_t forms = ReducedFormCount(-static_cast<std::int64_t>(n));
    if (h != static_cast<Real>(forms)) {
      ADD_FAILURE() << "h(-" << n << ") = " << h << ", reduced forms " << forms;
      break;
    }
  }
}

// The sum from the shorter range and multiplicativity equals the sum term by
// term for every accepted N from 5 to 20,000, and at samples up to
// 1,000,000: the largest N of each kind of shorter range and a seeded few.
TEST_F(ClassNumber, FastSumEqualsTheTermByTermSum) {
  auto sums_agree = [this](Real n) {
    calc_.N = n;
    calc_.ReportDiscriminant();
    output_.Clear();
    calc_.SetUpChi2();
    const Real fast = calc_.ClassNumberSum();
    const Real literal = calc_.ClassNumberSumLiteral();
    if (fast != literal) {
      ADD_FAILURE() << "N = " << n << ": sum " << fast << ", term by term " << literal;
      return false;
    }
    return true;
  };
  for (Real n = 5; Find(n) != -1 && calc_.N <= 20000; n = calc_.N + 1) {
    if (!sums_agree(calc_.N)) return;
  }

  // The kind of range: (D/2) = -1 with 3 | N, (D/2) = 0 with (D/3) = -1,
  // and the rest.
  auto kind = [](std::int64_t n) {
    const std::int64_t d3 = (3 - n % 3) % 3;  // -n mod 3
    if (n % 8 == 3 && d3 == 0) return 0;
    if (n % 4 == 0 && d3 == 2) return 1;
    return 2;
  };
  std::vector<Real> samples;
  bool kind_seen[3] = {false, false, false};
  for (std::int64_t n = 1000000; n > 900000; --n) {
    if (kind_seen[kind(n)] || Find(static_cast<Real>(n)) != static_cast<Real>(n)) continue;
    kind_seen[kind(n)] = true;
    samples.push_back(static_cast<Real>(n));
  }
  ASSERT_EQ(samples.size(), 3u);
  std::mt19937_64 random(19960402);
  std::uniform_int_distribution<std::int64_t> start(20000, 1000000);
  for (int sample = 0; sample < 2; ++sample) {
    if (Find(static_cast<Real>(start(random))) != -1) samples.push_back(calc_.N);
  }
  for (Real n : samples) {
    if (!sums_agree(n)) return;
  }
}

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
