// The power of two of a whole number and the factorisation of odd numbers.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "calculator/calculator.h"
#include "calculator/calculator_fixture.h"

namespace classno::testing {
namespace {

using Factor = CalculatorTest;

TEST_F(Factor, SplitPowerOfTwo) {
  struct Case { Real x, k, m; };
  // x = 2^K * M with M odd, and the sign stays with M: -8 gives K = 3 and M = -1. An odd x comes
  // back whole with K = 0.
  const Case cases[] = {
      {24, 3, 3}, {23, 0, 23}, {4, 2, 1}, {1, 0, 1}, {2, 1, 1},
      {999424, 14, 61}, {1000000, 6, 15625}, {-8, 3, -1}, {-5, 0, -5},
  };
  for (const Case& c : cases) {
    calc_.SplitPowerOfTwo(c.x);
    EXPECT_EQ(calc_.K, c.k) << c.x;
    EXPECT_EQ(calc_.M, c.m) << c.x;
  }
}

TEST_F(Factor, FactorOdd) {
  struct Case {
    Real x;
    std::vector<Real> factors, exponents;
  };
  // 1 and the negative inputs have no prime to list and come back as a single factor, themselves,
  // with exponent 1, so the count is at least 1 in these cases.
  const Case cases[] = {
      {1, {1}, {1}},
      {23, {23}, {1}},
      {9, {3}, {2}},
      {75, {3, 5}, {1, 2}},
      {135, {3, 5}, {3, 1}},
      {105, {3, 5, 7}, {1, 1, 1}},
      {-5, {-5}, {1}},
      {-1, {-1}, {1}},
      {999983, {999983}, {1}},
      {999999, {3, 7, 11, 13, 37}, {3, 1, 1, 1, 1}},
      {255255, {3, 5, 7, 11, 13, 17}, {1, 1, 1, 1, 1, 1}},
      {3 * 997 * 997.0, {3, 997}, {1, 2}},  // the last prime twice
      {3 * 3 * 999983.0, {3, 999983}, {2, 1}},
      {177147, {3}, {11}},  // 3^11
  };
  for (const Case& c : cases) {
    calc_.FactorOdd(c.x);
    // The count has to match before the lists are compared, as it tells how many of their entries
    // belong to this x.
    ASSERT_EQ(calc_.FactorCount, static_cast<Real>(c.factors.size())) << c.x;
    for (std::size_t i = 0; i < c.factors.size(); ++i) {
      // The calculator's lists start at index 1, the expected vectors at 0.
      EXPECT_EQ(calc_.FactorList[i + 1], c.factors[i]) << c.x << " factor " << i + 1;
      EXPECT_EQ(calc_.ExponentList[i + 1], c.exponents[i]) << c.x << " factor " << i + 1;
    }
  }
}

// Every odd number up to 200,000 against plain trial division.
TEST_F(Factor, FactorOddMatchesTheFactorisation) {
  const std::vector<std::int32_t> spf = SmallestPrimeFactors(200001);
  for (std::int32_t x = 3; x <= 200000; x += 2) {
    std::vector<Real> factors, exponents;
    // Dividing by the smallest prime factor yields the primes in ascending order, so equal ones
    // are neighbours and looking at the last entry is enough: 75 gives 3, 5, 5, hence factors 3, 5
    // and exponents 1, 2.
    for (std::int32_t y = x; y > 1; y /= spf[y]) {
      if (!factors.empty() && factors.back() == spf[y]) {
        exponents.back() += 1;
      } else {
        factors.push_back(spf[y]);
        exponents.push_back(1);
      }
    }
    calc_.FactorOdd(x);
    bool same = calc_.FactorCount == static_cast<Real>(factors.size());
    // A wrong count or the first differing entry ends the comparison, since same is part of the
    // loop condition.
    for (std::size_t i = 0; same && i < factors.size(); ++i) {
      same = calc_.FactorList[i + 1] == factors[i] && calc_.ExponentList[i + 1] == exponents[i];
    }
    if (!same) {
      ADD_FAILURE() << "FactorOdd(" << x << ")";
      // One wrong number is enough; going on could repeat the failure for thousands of x.
      break;
    }
  }
}

}  // namespace
}  // namespace classno::testing
